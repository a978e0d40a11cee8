#include "PreviewScenes.h"

#include <QDir>
#include <QFileInfo>

QStringList ListPreviewScenes(const QString& resourcesFolder)
{
    QDir folder(resourcesFolder);
    folder.cd(QStringLiteral("Preview"));
    QStringList scenes;
    for (const QFileInfo& entry : folder.entryInfoList({QStringLiteral("*.mivoScene")}, QDir::Files))
        scenes << entry.baseName();
    scenes.sort(Qt::CaseSensitive);
    return scenes;
}

QString ChoosePreviewScene(const QStringList& scenes, const QString& storedName)
{
    return scenes.contains(storedName, Qt::CaseSensitive) ? storedName : QStringLiteral("Ball");
}
