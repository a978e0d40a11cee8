#pragma once

#include "SharedGlobal.h"

#include <QString>

// Shows the path in the desktop's file manager: a file (or anything that is not an existing folder) selected
// in its folder, a folder opened. Asks the file manager over D-Bus (org.freedesktop.FileManager1); when no
// such service is there, opens the folder (for a file, its folder) through QDesktopServices. Never starts a
// process. Reports nothing: when neither way works, or the path is empty, nothing happens.
// Call it on the GUI thread.
SHARED_EXPORT void RevealPath(const QString& path);
