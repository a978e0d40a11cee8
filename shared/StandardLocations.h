#pragma once

#include "SharedGlobal.h"

#include <QString>

// The three standard folders, as QStandardPaths::writableLocation gives them (may be empty; nothing is created).

SHARED_EXPORT QString StandartDataLocation();    // AppDataLocation
SHARED_EXPORT QString StandartDesktopLocation(); // DesktopLocation
SHARED_EXPORT QString StandartTempLocation();    // TempLocation
