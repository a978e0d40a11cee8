#pragma once

#include "SharedGlobal.h"

#include <QString>

// The calling user's own folder under the temporary folder, "<StandartTempLocation()>/mivo-<uid>", where the log
// and crash records go. A missing folder is created with mode 0700; an existing one that belongs to the user is
// narrowed to 0700. Returns an empty string, having created nothing through the path, when the path is a symbolic
// link, is not a folder, belongs to another user or cannot be created, or when the temporary folder itself does
// not exist; the caller then writes nothing. Any thread.
SHARED_EXPORT QString UserTempFolder();
