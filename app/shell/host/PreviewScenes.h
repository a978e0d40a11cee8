#pragma once

#include <QString>
#include <QStringList>

// The scenes the material preview can show: the names of the "*.mivoScene" files (suffix matched exactly) of the
// resources folder's "Preview" folder, each without that suffix only, sorted case-sensitively. Without that folder
// the resources folder itself is listed.
QStringList ListPreviewScenes(const QString& resourcesFolder);
// The stored name when it is listed (case-sensitive), else "Ball".
QString ChoosePreviewScene(const QStringList& scenes, const QString& storedName);
