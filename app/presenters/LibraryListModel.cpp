#include "LibraryListModel.h"

#include "DroppedMaterial.h"

#include "CatchExceptions.h"
#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "IImageManager.h"
#include "Loggers.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

constexpr int LoadDelayMs = 10;
// The longer side of a picture's own thumbnail, the size the library's cells show.
constexpr int ThumbnailSize = 160;

const QString PngPrefix = QStringLiteral("data:image/png;base64,");
const QString JpgPrefix = QStringLiteral("data:image/jpg;base64,");

// Runs a read whose failure must cost only that one thumbnail: the error goes to the log with the path.
template <typename Read>
QString ReadGuarded(const QString& path, Read&& read)
{
    QString failure;
    try {
        return read();
    } catch (const Exception& error) {
        failure = error.GetErrorText();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    LogError() << QStringLiteral("Can't read the library thumbnail of %1: %2").arg(path, failure);
    return QString();
}

// The whole file, or nothing (with a warning) when it is larger than the cap.
bool ReadCapped(const QString& path, qint64 maxBytes, QByteArray& bytes)
{
    const QFileInfo file(path);
    if (file.isFile() && file.size() > maxBytes) {
        LogWarning() << QStringLiteral("Library file too large, not read: %1").arg(path);
        return false;
    }
    bytes = ReadAllFile(path, maxBytes);
    return true;
}

QString SideFileThumbnail(const QString& prefix, const QString& sidePath)
{
    return ReadGuarded(sidePath, [&] {
        QByteArray bytes;
        if (!ReadCapped(sidePath, LibraryListModel::MaxSideFileBytes, bytes))
            return QString();
        return prefix + QString::fromLatin1(bytes.toBase64());
    });
}

// The material file stores its thumbnail as Base64 text between the tags; a byte search, not an XML parse, since
// the file is read only for this.
QString ReadMaterialThumbnail(const QString& path)
{
    return ReadGuarded(path, [&] {
        QByteArray bytes;
        if (!ReadCapped(path, MaxDroppedMaterialBytes, bytes))
            return QString();
        static const QByteArray Open = QByteArrayLiteral("<thumbnail>");
        static const QByteArray Close = QByteArrayLiteral("</thumbnail>");
        const int open = bytes.indexOf(Open);
        if (open < 0)
            return QString();
        const int start = open + Open.size();
        const int close = bytes.indexOf(Close, start);
        if (close <= start)
            return QString();
        return PngPrefix + QString::fromUtf8(bytes.constData() + start, close - start);
    });
}

QString PictureThumbnail(const QString& path)
{
    IImageManager* images = RunningImageManager();
    if (!images)
        return QString();
    return ReadGuarded(path, [&] { return images->GetImageDataUrl(path, ThumbnailSize, ThumbnailSize); });
}

QString Thumbnail(const QString& path)
{
    const QString thumbnailSide = path + QStringLiteral(".thumbnail");
    if (QFileInfo::exists(thumbnailSide))
        return SideFileThumbnail(PngPrefix, thumbnailSide);
    const QString jpgSide = path + QStringLiteral(".jpg");
    if (QFileInfo::exists(jpgSide))
        return SideFileThumbnail(JpgPrefix, jpgSide);
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("mivoMaterial"), Qt::CaseInsensitive) == 0)
        return ReadMaterialThumbnail(path);
    for (const char* picture : {"jpg", "png", "exr", "hdr"}) {
        if (suffix.compare(QLatin1String(picture), Qt::CaseInsensitive) == 0)
            return PictureThumbnail(path);
    }
    return QString();
}

} // namespace

LibraryListModel::LibraryListModel(const QString& folder, const QStringList& nameFilters)
    : m_sFolder(folder), m_nameFilters(nameFilters)
{
    // On the GUI thread's event loop; the load reads library files only, no document, so it takes no scene hold.
    QTimer::singleShot(LoadDelayMs, this, [this] {
        CatchExceptions(
            [this] { Load(); },
            [this](const QString& text) {
                LogError() << QStringLiteral("Can't load the library collection %1: %2").arg(m_sFolder, text);
            });
    });
}

void LibraryListModel::Load()
{
    LogInformation() << "Load library collection" << m_sFolder;
    QStringList paths;
    // Folders linked into the library are not followed, so a link back up cannot make the walk endless.
    QDirIterator files(m_sFolder, m_nameFilters, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        paths.append(files.next());
    std::sort(paths.begin(), paths.end());

    std::vector<QStringList> items;
    items.reserve(size_t(paths.size()));
    for (const QString& path : paths) {
        QString localPath = path.mid(m_sFolder.size() + 1);
        const int dot = localPath.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            localPath.truncate(dot);
        items.push_back({QFileInfo(path).completeBaseName(), Thumbnail(path), path, localPath});
    }
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

int LibraryListModel::rowCount(const QModelIndex&) const
{
    return int(m_items.size());
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_items.size() || unsigned(role) > LocalPathRole)
        return QVariant();
    return m_items[size_t(index.row())].at(role);
}

QHash<int, QByteArray> LibraryListModel::roleNames() const
{
    return {{NameRole, "name"}, {ThumbnailRole, "thumbnail"}, {PathRole, "path"}, {LocalPathRole, "localPath"}};
}
