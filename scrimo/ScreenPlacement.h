#pragma once

#include "ScrimoGlobal.h"

#include <QRect>
#include <QString>

// rect where more than 2,500 of its pixels lie on one screen, else moved onto the primary screen's centre: a
// window stored on a screen that is gone reopens where it can be seen.
SCRIMO_EXPORT QRect KeepOnScreen(QRect rect);

// The settings key under which the last folder of a list of formats is remembered: "path/" and the first five
// digits of the list text's hash. The main window's file dialogs and the QML dialogs share it.
SCRIMO_EXPORT QString FolderSettingsKey(const QString& filters);

// A path on a network share ("//" or two backslashes): never remembered, since a share that is gone at the next start
// would make every dialog wait for the network.
SCRIMO_EXPORT bool IsNetworkPath(const QString& path);
