#include "PreviewScenes.h"

#include <QDir>
#include <QFileInfo>

QStringList ListPreviewScenes(const QString& resourcesFolder)
{
    QDir folder(resourcesFolder);
    folder.cd(QStringLiteral("Preview"));
    // The preview loads "<name>.mivoScene", so a name is listed only when that gives back its file: the suffix
    // matches exactly and the name keeps every dot before it.
    QStringList scenes;
    for (const QFileInfo& entry :
         folder.entryInfoList({QStringLiteral("*.mivoScene")}, QDir::Files | QDir::CaseSensitive))
        scenes << entry.completeBaseName();
    scenes.sort(Qt::CaseSensitive);
    return scenes;
}

QString ChoosePreviewScene(const QStringList& scenes, const QString& storedName)
{
    return scenes.contains(storedName, Qt::CaseSensitive) ? storedName : QStringLiteral("Ball");
}
