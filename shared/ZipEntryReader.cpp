#include "ZipEntryReader.h"

#include "Loggers.h"
#include "ZipLibrary.h"

#include <QFile>

#include <zip.h>

#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include <sys/stat.h>

namespace {

// libzip's functions, once ReadZipEntry has found the library loaded.
const sZipFunctions& Zip()
{
    return ZipLibrary().functions;
}

// Above this an entry is taken for a decompression bomb rather than a texture.
constexpr zip_uint64_t MaxEntryBytes = zip_uint64_t(1) << 30;

struct ArchiveDiscarder
{
    void operator()(zip_t* archive) const { Zip().discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscarder>;

struct EntryCloser
{
    void operator()(zip_file_t* entry) const { Zip().fclose(entry); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

QString ZipErrorText(int code)
{
    zip_error_t error;
    Zip().errorInitWithCode(&error, code);
    const QString text = QString::fromUtf8(Zip().errorStrerror(&error));
    Zip().errorFini(&error);
    return text;
}

// Reads the entry into data. Gives what went wrong, or "" when the entry was read or is simply not there; sets
// tooLarge, reading nothing, when the entry declares more than maxBytes.
QString ReadEntry(zip_t* archive, const QString& entryName, qint64 maxBytes, QByteArray& data, bool& tooLarge)
{
    const QByteArray name = entryName.toUtf8();
    if (name.contains('\0'))
        return QString();
    const zip_int64_t index = Zip().nameLocate(archive, name.constData(), 0);
    if (index < 0)
        return QString();

    zip_stat_t status;
    Zip().statInit(&status);
    if (Zip().statIndex(archive, zip_uint64_t(index), 0, &status) != 0 || !(status.valid & ZIP_STAT_SIZE))
        return QString::fromUtf8(Zip().strerror(archive));
    if ((status.valid & ZIP_STAT_ENCRYPTION_METHOD) && status.encryption_method != ZIP_EM_NONE)
        return QStringLiteral("the entry is encrypted");
    if (status.size > MaxEntryBytes)
        return QStringLiteral("the entry declares %1 bytes, more than 1 GiB").arg(status.size);
    if (status.size > zip_uint64_t(maxBytes)) {
        tooLarge = true;
        return QString();
    }

    const EntryPtr entry(Zip().fopenIndex(archive, zip_uint64_t(index), 0));
    if (!entry)
        return QString::fromUtf8(Zip().strerror(archive));

    // The declared size bounds the buffer; the stream has to fill it exactly.
    QByteArray bytes;
    try {
        bytes = QByteArray(int(status.size), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("not enough memory for %1 bytes").arg(status.size);
    }
    zip_uint64_t readBytes = 0;
    while (readBytes < status.size) {
        const zip_int64_t chunkBytes = Zip().fread(entry.get(), bytes.data() + readBytes, status.size - readBytes);
        if (chunkBytes < 0)
            return QString::fromUtf8(Zip().fileStrerror(entry.get()));
        if (chunkBytes == 0)
            return QStringLiteral("the entry ends before its declared size");
        readBytes += zip_uint64_t(chunkBytes);
    }
    // One more read has to meet the end of the stream, which is also where libzip checks the CRC.
    char extra = 0;
    const zip_int64_t extraBytes = Zip().fread(entry.get(), &extra, 1);
    if (extraBytes < 0)
        return QString::fromUtf8(Zip().fileStrerror(entry.get()));
    if (extraBytes > 0)
        return QStringLiteral("the entry holds more than its declared size");

    data = std::move(bytes);
    return QString();
}

// Tells one version of an archive file from another: a rewrite changes the size or the times, a replacement
// the inode. The change time cannot be set back by hand.
struct sArchiveKey
{
    QByteArray path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t sizeBytes = 0;
    timespec modified{};
    timespec changed{};
};

bool operator==(const timespec& left, const timespec& right)
{
    return left.tv_sec == right.tv_sec && left.tv_nsec == right.tv_nsec;
}

bool operator==(const sArchiveKey& left, const sArchiveKey& right)
{
    return left.path == right.path && left.device == right.device && left.inode == right.inode &&
           left.sizeBytes == right.sizeBytes && left.modified == right.modified && left.changed == right.changed;
}

// The last archive read, kept open with its parsed central directory: a document reads many entries of one
// archive in a row, and opening it with the consistency checks costs far more than reading a small entry.
// A reader takes the archive out while it reads and gives it back afterwards, so no two threads ever share a
// zip_t; a reader that finds it taken opens its own.
class LastArchive
{
public:
    // The kept archive when it is the version the key describes, else null.
    ArchivePtr Take(const sArchiveKey& key)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pArchive || !(m_key == key))
            return nullptr;
        return std::move(m_pArchive);
    }

    // Keeps the archive for the next reader, unless another reader has put back the same one meanwhile.
    void Give(const sArchiveKey& key, ArchivePtr archive)
    {
        ArchivePtr dropped; // discarded once the lock is released
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pArchive && m_key == key) {
            dropped = std::move(archive);
            return;
        }
        dropped = std::move(m_pArchive);
        m_key = key;
        m_pArchive = std::move(archive);
    }

private:
    std::mutex m_mutex;
    sArchiveKey m_key;
    ArchivePtr m_pArchive;
};

LastArchive& TheLastArchive()
{
    static LastArchive lastArchive;
    return lastArchive;
}

void WarnUnreadable(const QString& archivePath, const QString& entryName, const QString& problem)
{
    LogWarning()
        << QStringLiteral("Can't read '%1' from the archive %2: %3").arg(entryName).arg(archivePath).arg(problem);
}

} // namespace

std::optional<QByteArray> ReadZipEntry(const QString& archivePath, const QString& entryName, qint64 maxBytes)
{
    const QByteArray nativePath = QFile::encodeName(archivePath);
    struct stat status;
    if (::stat(nativePath.constData(), &status) != 0)
        return QByteArray(); // a missing archive is missing data, not a fault
    // Never opened unless regular: a FIFO would block.
    if (!S_ISREG(status.st_mode)) {
        WarnUnreadable(archivePath, entryName, QStringLiteral("not a file"));
        return QByteArray();
    }

    const QString& libraryError = ZipLibrary().errorText;
    if (!libraryError.isEmpty()) {
        WarnUnreadable(archivePath, entryName, libraryError);
        return QByteArray();
    }

    const sArchiveKey key{nativePath, status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
    ArchivePtr archive = TheLastArchive().Take(key);
    if (!archive) {
        int errorCode = 0;
        archive.reset(Zip().open(nativePath.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &errorCode));
        if (!archive) {
            WarnUnreadable(archivePath, entryName, ZipErrorText(errorCode));
            return QByteArray();
        }
    }

    QByteArray data;
    bool tooLarge = false;
    const QString problem = ReadEntry(archive.get(), entryName, maxBytes, data, tooLarge);
    if (!problem.isEmpty()) {
        // Not kept: after a failed read the archive's state is not worth trusting.
        WarnUnreadable(archivePath, entryName, problem);
        return QByteArray();
    }
    TheLastArchive().Give(key, std::move(archive));
    if (tooLarge)
        return std::nullopt;
    return data;
}
