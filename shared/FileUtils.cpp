#include "FileUtils.h"

#include "Exceptions.h"
#include "ZipEntryReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace {

// The largest QByteArray Qt 5 can hold: 2 GiB less its header and terminator.
constexpr qint64 MaxFileBytes = std::numeric_limits<int>::max() - 64;

QByteArray ReadPlainFile(const QString& path, qint64 maxBytes)
{
    // Checked before opening: opening a FIFO blocks until a writer comes, and a device may never end.
    const QFileInfo info(path);
    if (!info.isFile())
        throw FileException(path, QStringLiteral("Can't open the file"));
    if (info.size() > maxBytes)
        throw FileException(path, QStringLiteral("File is too large"));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileException(path, QStringLiteral("Can't open the file"));
    if (maxBytes >= MaxFileBytes) {
        QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw FileException(path, QStringLiteral("Can't read the data"));
        return data;
    }
    // Read by pieces: the file may have grown since its size was taken, or report none (a kernel file).
    QByteArray data;
    data.reserve(int(info.size()));
    char piece[64 * 1024];
    for (;;) {
        const qint64 pieceBytes = file.read(piece, qint64(sizeof piece));
        if (pieceBytes < 0)
            throw FileException(path, QStringLiteral("Can't read the data"));
        if (pieceBytes == 0)
            return data;
        if (data.size() + pieceBytes > maxBytes)
            throw FileException(path, QStringLiteral("File is too large"));
        data.append(piece, int(pieceBytes));
    }
}

} // namespace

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
    return true;
}

QByteArray ReadAllFile(const QString& path, qint64 maxBytes)
{
    const qint64 limit = maxBytes >= 0 ? std::min(maxBytes, MaxFileBytes) : MaxFileBytes;
    QString archivePath;
    QString entryName;
    if (SplitArchiveEntryPath(path, archivePath, entryName)) {
        std::optional<QByteArray> data =
            ReadZipEntry(archivePath, entryName.replace(QLatin1Char('\\'), QLatin1Char('/')), limit);
        if (!data)
            throw FileException(path, QStringLiteral("File is too large"));
        return std::move(*data);
    }
    return ReadPlainFile(path, limit);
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
