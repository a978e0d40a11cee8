#pragma once

#include "PictureSet.h"

// The resource manager window's pictures, part of the shell's set: a row's status
// ("resource-status/<good|error>-<selected|unselected>") and the preview box's picture for a row without one
// ("resource-preview-empty"), each at 1x and @2x.
void AppendResourceManagerPictures(sPictureSet& set);
