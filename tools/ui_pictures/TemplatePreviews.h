#pragma once

#include "PictureSet.h"

// The shipped page templates' previews, embedded in the program's resources at ":/templates/<folder>/_preview.png"
// beside each template's page: 400 x 300 schematics of the page's layout (viewport, panels, buttons, loading
// indicator), opaque, with no text.
sPictureSet TemplatePreviews();
