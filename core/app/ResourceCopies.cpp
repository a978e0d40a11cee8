/*
 * Chooses names for resource files collected in a folder and copies them there without replacing
 * anything. ChooseResourceNames and CopyResourceFile both rely on IsCopyOf, so a file accepted as
 * an existing copy when names are chosen is accepted again when copying, provided neither file
 * changes in between.
 */
#include "app/ResourceCopies.h"

#include "scene/parameters/ValueConversions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QMap<QString, QString> ChooseResourceNames(const QSet<QString>& paths, const QString& folder,
                                           const std::function<QString(const QString& path)>& sourceOf)
{
    // Names are compared case-folded, so "Wood.PNG" in the folder also blocks "wood.png", which
    // would be the same file on a case-insensitive file system.
    QSet<QString> namesInFolder;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
        namesInFolder.insert(name.toCaseFolded());
    const QDir folderDir(folder);
    // The source is looked up and compared only when the name is taken.
    return MakeUniqueFileNames(paths, [&](const QString& path, const QString& name) {
        return !namesInFolder.contains(name.toCaseFolded()) || IsCopyOf(folderDir.filePath(name), sourceOf(path));
    });
}

bool IsCopyOf(const QString& target, const QString& source)
{
    const QFileInfo targetInfo(target);
    const QFileInfo sourceInfo(source);
    // Missing files have empty canonical paths, which would compare equal below without this
    // check.
    if (!targetInfo.isFile() || !sourceInfo.isFile())
        return false;
    if (targetInfo.canonicalFilePath() == sourceInfo.canonicalFilePath())
        return true;
    // Different sizes settle the question without reading either file.
    if (targetInfo.size() != sourceInfo.size())
        return false;
    QFile first(target);
    QFile second(source);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 BlockBytes = qint64(1) << 20;
    while (!first.atEnd()) {
        const QByteArray block = first.read(BlockBytes);
        // An empty block before the end means a failed read; it counts as a difference and also
        // keeps the loop from running forever.
        if (block.isEmpty() || block != second.read(BlockBytes))
            return false;
    }
    // Two empty files skip the loop and count as equal.
    return second.atEnd();
}

QString CopyResourceFile(const QString& source, const QString& target)
{
    if (!QFileInfo::exists(source))
        return QStringLiteral("Source file '%1' does not exist, so cannot be copied. Use Tools->Resource Manager in "
                              "the main menu to fix that.")
            .arg(source);
    // A file already there is the user's: it is never removed. The names were chosen so that only the resource
    // itself or a file of the same bytes is found.
    if (QFileInfo::exists(target)) {
        if (IsCopyOf(target, source))
            return QString();
        return QStringLiteral("File '%1' already exists.").arg(target);
    }
    // QFile::copy also refuses an existing target, so a file that appears after the check above is
    // not overwritten.
    if (!QFile::copy(source, target))
        return QStringLiteral("Unable to copy file '%1' to '%2'.").arg(source, target);
    return QString();
}
