#pragma once

#include <QString>
#include <QStringList>

// The scenes the material preview can show: the base names of the "*.mivoScene" files of the resources folder's
// "Preview" folder, sorted case-sensitively. Without that folder the resources folder itself is listed.
QStringList ListPreviewScenes(const QString& resourcesFolder);
// The stored name when it is listed (case-sensitive), else "Ball".
QString ChoosePreviewScene(const QStringList& scenes, const QString& storedName);
