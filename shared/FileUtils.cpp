#include "FileUtils.h"

#include "Exceptions.h"
#include "ZipEntryReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <limits>

namespace {

// The largest QByteArray Qt 5 can hold: 2 GiB less its header and terminator.
constexpr qint64 MaxFileBytes = std::numeric_limits<int>::max() - 64;

// "<archive>[<entry>]" with exactly one "[", past the first character.
bool SplitArchiveEntryPath(const QString& path, QString& archivePath, QString& entryName)
{
    if (!path.endsWith(QLatin1Char(']')) || path.indexOf(QLatin1Char('['), 1) < 0)
        return false;
    const QStringList parts = path.split(QLatin1Char('['));
    if (parts.size() != 2)
        return false;
    archivePath = parts.at(0);
    entryName = parts.at(1);
    entryName.chop(1);
    entryName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return true;
}

QByteArray ReadPlainFile(const QString& path)
{
    // Checked before opening: opening a FIFO blocks until a writer comes, and a device may never end.
    const QFileInfo info(path);
    if (!info.isFile())
        throw FileException(path, QStringLiteral("Can't open the file"));
    if (info.size() > MaxFileBytes)
        throw FileException(path, QStringLiteral("File is too large"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileException(path, QStringLiteral("Can't open the file"));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileException(path, QStringLiteral("Can't read the data"));
    return data;
}

} // namespace

QByteArray ReadAllFile(const QString& path)
{
    QString archivePath;
    QString entryName;
    if (SplitArchiveEntryPath(path, archivePath, entryName))
        return ReadZipEntry(archivePath, entryName);
    return ReadPlainFile(path);
}

void SaveDataToFile(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileException(path, QStringLiteral("Can't open the file"));
    // Flushed by hand: commit() overlooks a failure of its own final flush and would put the short temporary
    // file in place. An uncommitted QSaveFile removes its temporary file, leaving the old file as it was.
    if (file.write(data) != data.size() || !file.flush() || !file.commit())
        throw FileException(path, QStringLiteral("Can't write the data"));
}

void TrySaveDataToFile(const QString& path, const QByteArray& data)
{
    const QDir folder = QFileInfo(path).absoluteDir();
    if (!folder.exists())
        QDir().mkpath(folder.absolutePath());
    SaveDataToFile(path, data);
}
