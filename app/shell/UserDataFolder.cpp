/*
 * Sets up the user's data folder and fills its templates by a recursive copy from the program's
 * resources. PrepareUserDataFolder gives up silently at the first folder it cannot make.
 * CopyFolder handles sub-folders before files, and its false result travels up the recursion, each
 * level removing the folder it had just made.
 */
#include "UserDataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void PrepareUserDataFolder(const QString& folder)
{
    // QDir takes an empty path as the current folder, which would then be filled instead.
    if (folder.isEmpty())
        return;
    QDir data(folder);
    if (!data.exists() && !data.mkpath(QStringLiteral(".")))
        return;
    if (!data.exists(QStringLiteral("Materials")))
        data.mkdir(QStringLiteral("Materials"));

    const QString templates = data.absoluteFilePath(QStringLiteral("Templates"));
    if (!data.exists(QStringLiteral("Templates")) && !data.mkdir(QStringLiteral("Templates")))
        return;
    const QFileInfo templatesInfo(templates);
    // The exists test above also accepts a plain file of that name, hence isDir; a folder needs
    // the execute permission to be entered.
    if (templatesInfo.isDir() && templatesInfo.isExecutable())
        CopyFolder(templates, QStringLiteral(":/templates"));
}

bool CopyFolder(const QString& destination, const QString& source)
{
    const QDir sourceFolder(source);
    if (!sourceFolder.exists())
        return false;

    // Without the Hidden flag entryList leaves out names that start with a dot, and a template
    // would be copied incompletely.
    const QDir::Filters hiddenToo = QDir::NoDotAndDotDot | QDir::Hidden;
    for (const QString& name : sourceFolder.entryList(QDir::Dirs | hiddenToo)) {
        const QString target = QDir::toNativeSeparators(destination + QLatin1Char('/') + name);
        // A template the user already has may hold the user's changes.
        if (QFileInfo::exists(target))
            continue;
        if (!QDir(destination).mkdir(name))
            return false;
        if (!CopyFolder(target, source + QLatin1Char('/') + name)) {
            // Half a template would count as present at every later start and never be completed.
            QDir(target).removeRecursively();
            return false;
        }
    }
    for (const QString& name : sourceFolder.entryList(QDir::Files | hiddenToo)) {
        const QString copy = destination + QLatin1Char('/') + name;
        // QFile::copy refuses an existing target, so a file already in the destination ends the
        // copy here with the remaining files not copied.
        if (!QFile::copy(source + QLatin1Char('/') + name, copy))
            return false;
        // Resources are read-only; the user's copy must be editable.
        QFile::setPermissions(copy, QFile::ReadUser | QFile::WriteUser);
    }
    return true;
}
