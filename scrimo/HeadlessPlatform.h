#pragma once

#include "ScrimoGlobal.h"

// The running application draws on no screen (the offscreen or the minimal platform), so nothing it shows
// can be seen. False without a GUI application.
SCRIMO_EXPORT bool IsHeadlessPlatform();
