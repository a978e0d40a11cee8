#include "ZipEntryReader.h"

#include "Loggers.h"

#include <QFile>

#include <zip.h>

#include <memory>

#include <sys/stat.h>

namespace {

// Above this an entry is taken for a decompression bomb rather than a texture.
constexpr zip_uint64_t MaxEntryBytes = zip_uint64_t(1) << 30;

struct ArchiveDiscarder
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscarder>;

struct EntryCloser
{
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

QString ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Reads the entry into data. Gives what went wrong, or "" when the entry was read or is simply not there.
QString ReadEntry(zip_t* archive, const QString& entryName, QByteArray& data)
{
    const QByteArray name = entryName.toUtf8();
    if (name.contains('\0'))
        return QString();
    const zip_int64_t index = zip_name_locate(archive, name.constData(), 0);
    if (index < 0)
        return QString();

    zip_stat_t status;
    zip_stat_init(&status);
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &status) != 0 || !(status.valid & ZIP_STAT_SIZE))
        return QString::fromUtf8(zip_strerror(archive));
    if ((status.valid & ZIP_STAT_ENCRYPTION_METHOD) && status.encryption_method != ZIP_EM_NONE)
        return QStringLiteral("the entry is encrypted");
    if (status.size > MaxEntryBytes)
        return QStringLiteral("the entry declares %1 bytes, more than 1 GiB").arg(status.size);

    const EntryPtr entry(zip_fopen_index(archive, zip_uint64_t(index), 0));
    if (!entry)
        return QString::fromUtf8(zip_strerror(archive));

    // The declared size bounds the buffer; the stream has to fill it exactly.
    QByteArray bytes(int(status.size), Qt::Uninitialized);
    zip_uint64_t readBytes = 0;
    while (readBytes < status.size) {
        const zip_int64_t chunkBytes = zip_fread(entry.get(), bytes.data() + readBytes, status.size - readBytes);
        if (chunkBytes < 0)
            return QString::fromUtf8(zip_file_strerror(entry.get()));
        if (chunkBytes == 0)
            return QStringLiteral("the entry ends before its declared size");
        readBytes += zip_uint64_t(chunkBytes);
    }
    // One more read has to meet the end of the stream, which is also where libzip checks the CRC.
    char extra = 0;
    const zip_int64_t extraBytes = zip_fread(entry.get(), &extra, 1);
    if (extraBytes < 0)
        return QString::fromUtf8(zip_file_strerror(entry.get()));
    if (extraBytes > 0)
        return QStringLiteral("the entry holds more than its declared size");

    data = bytes;
    return QString();
}

void WarnUnreadable(const QString& archivePath, const QString& entryName, const QString& problem)
{
    LogWarning() << QStringLiteral("Can't read '%1' from the archive %2: %3").arg(entryName).arg(archivePath).arg(problem);
}

} // namespace

QByteArray ReadZipEntry(const QString& archivePath, const QString& entryName)
{
    const QByteArray nativePath = QFile::encodeName(archivePath);
    struct stat status;
    if (archivePath.isEmpty() || ::stat(nativePath.constData(), &status) != 0)
        return QByteArray();
    // Never opened unless regular: a FIFO would block.
    if (!S_ISREG(status.st_mode)) {
        WarnUnreadable(archivePath, entryName, QStringLiteral("not a file"));
        return QByteArray();
    }

    int errorCode = 0;
    const ArchivePtr archive(zip_open(nativePath.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &errorCode));
    if (!archive) {
        WarnUnreadable(archivePath, entryName, ZipErrorText(errorCode));
        return QByteArray();
    }

    QByteArray data;
    const QString problem = ReadEntry(archive.get(), entryName, data);
    if (!problem.isEmpty())
        WarnUnreadable(archivePath, entryName, problem);
    return data;
}
