#pragma once

#include "ScrimoGlobal.h"

// Registers the library's QML files under ":/qml-shared/". Loading the library registers them already; a program
// calls this so that the linker keeps the library it otherwise names nothing of. Calling it again changes nothing.
SCRIMO_EXPORT void dummyScrimo();
