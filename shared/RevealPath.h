#pragma once

#include "SharedGlobal.h"

#include <QString>

// Shows the path in the desktop's file manager: a file (or anything that is not an existing folder) selected
// in its folder, a folder opened. Asks the file manager over D-Bus (org.freedesktop.FileManager1); when no
// such service is there, opens the folder (for a file, its folder) through QDesktopServices. The D-Bus call lives
// in the module RevealPathDBus beside the program, loaded at the first reveal; without the module the folder is
// opened, with one warning in the log. Never starts a process. Reports nothing else: when neither way works, or
// the path is empty, nothing happens.
// Call it on the GUI thread.
SHARED_EXPORT void RevealPath(const QString& path);
