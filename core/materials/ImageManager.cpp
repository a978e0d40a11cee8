#include "materials/ImageManager.h"

#include "materials/ImageConversion.h"
#include "materials/ImageImpl.h"
#include "materials/ImageResampling.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "IImageLoader.h"
#include "IImageSaver.h"
#include "ILog.h"
#include "IObjectsFactory.h"
#include "ThreadCalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>

namespace {

// How long a changed file must stay unchanged before it is reloaded.
constexpr int QuietPeriodMs = 1000;

bool IsQtResource(const QString& path)
{
    return path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String(":\\"));
}

// Without a running application (tools, tests) there is no resources folder: only Qt resources are internal and
// every path is already full.
bool IsInternalResource(const QString& path)
{
    if (IApplicationContext* context = RunningApplicationContext())
        return context->IsInternalResource(path);
    return IsQtResource(path);
}

QString FullResourcePath(const QString& path)
{
    if (IApplicationContext* context = RunningApplicationContext())
        return context->GetFullResourcePath(path);
    return path;
}

QString CacheKey(const QString& path)
{
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QObject* CreateObject(IObjectsFactory* factory, const QString& classKey)
{
    // Factory-made objects have QObject as their first base.
    return static_cast<QObject*>(factory->Create(classKey));
}

// Slots end here: nothing thrown may reach Qt's event loop.
template <typename Body>
void Guarded(ILog* log, Body body)
{
    try {
        body();
    } catch (const Exception& error) {
        log->WriteError(error.GetErrorText());
    } catch (const std::exception& error) {
        log->WriteError(QString::fromLocal8Bit(error.what()));
    }
}

} // namespace

ImageManager::ImageManager(IObjectsFactory* factory, ILog* log, bool monitorImagesOnDiskForChanges)
    : m_pFactory(factory), m_pLog(log), m_pWatcher(new QFileSystemWatcher(this)), m_pTimer(new QTimer(this)),
      m_bMonitoring(monitorImagesOnDiskForChanges)
{
    if (m_bMonitoring) {
        connect(m_pWatcher, &QFileSystemWatcher::fileChanged, this, &ImageManager::onFileChanged);
        // Queued and in this order: the file is watched again before its picture is reloaded.
        connect(this, &ImageManager::fileChanged, this, &ImageManager::onImageAdd, Qt::QueuedConnection);
        connect(this, &ImageManager::fileChanged, this, &ImageManager::reloadImage, Qt::QueuedConnection);
    }
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &ImageManager::onProcessWaitFiles);
}

// Pictures still held elsewhere outlive the manager; their destroyed connections go with it.
ImageManager::~ImageManager() = default;

void ImageManager::RegisterSaver(const QString& classKey, const sImageSaverInfo& info)
{
    m_aSavers.append({classKey, info});
}

void ImageManager::RegisterLoader(const QString& classKey, const sImageLoaderInfo& info)
{
    m_aLoaders.append({classKey, info});
}

QList<sImageSaverInfo> ImageManager::GetSaverInfos()
{
    QList<sImageSaverInfo> infos;
    for (const sSaverEntry& saver : m_aSavers)
        infos.append(saver.info);
    return infos;
}

QList<sImageLoaderInfo> ImageManager::GetLoaderInfos()
{
    QList<sImageLoaderInfo> infos;
    for (const sLoaderEntry& loader : m_aLoaders)
        infos.append(loader.info);
    return infos;
}

std::shared_ptr<IImageSaver> ImageManager::CreateImageSaver(const QString& mimeType)
{
    for (const sSaverEntry& saver : m_aSavers) {
        if (saver.info.mimeType != mimeType)
            continue;
        std::unique_ptr<QObject> object(CreateObject(m_pFactory, saver.classKey));
        if (IImageSaver* imageSaver = qobject_cast<IImageSaver*>(object.get())) {
            object.release();
            return std::shared_ptr<IImageSaver>(imageSaver);
        }
        // A key that makes something else is as good as no encoder: callers never get null.
        break;
    }
    ThrowLogged(QStringLiteral("Can't find saving plugin for MIME type '%1'").arg(mimeType));
}

std::shared_ptr<IImage> ImageManager::CreateImage(int width, int height, IImage::eFormat format, IImage::eDataType type)
{
    if (type != IImage::Byte && type != IImage::Float)
        ThrowLogged(QStringLiteral("Image format %1 is not supported").arg(int(type)));
    return std::make_shared<ImageImpl>(width, height, format, type);
}

std::shared_ptr<IImage> ImageManager::CreateImageForOverwrite(int width, int height, IImage::eFormat format,
                                                              IImage::eDataType type)
{
    if (type != IImage::Byte && type != IImage::Float)
        ThrowLogged(QStringLiteral("Image format %1 is not supported").arg(int(type)));
    return std::make_shared<ImageImpl>(width, height, format, type, ImageImpl::ForOverwrite);
}

std::shared_ptr<IImage> ImageManager::CreateImageFromData(int width, int height, const void* pixels,
                                                          IImage::eFormat format, IImage::eDataType type)
{
    if (type != IImage::Byte && type != IImage::Float)
        ThrowLogged(QStringLiteral("Image format %1 is not supported").arg(int(type)));
    if (!pixels)
        throw InvalidParameterException(QStringLiteral("ImageManager::CreateImageFromData()"), QStringLiteral("pixels"),
                                        QStringLiteral("Pixels are null"));
    if (type == IImage::Float)
        return std::make_shared<ImageImpl>(width, height, format, static_cast<const float*>(pixels));
    return std::make_shared<ImageImpl>(width, height, format, static_cast<const uint8_t*>(pixels));
}

bool ImageManager::IsSupportedImageFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    for (const sLoaderEntry& loader : m_aLoaders) {
        if (loader.info.extensions.contains(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

std::shared_ptr<IImage> ImageManager::LoadImageFromMemory(const QByteArray& data, bool placeholderOnError, int maxSide)
{
    try {
        return LoadFromBytes(data, QString(), maxSide);
    } catch (const Exception& error) {
        // The refusal of the caller's own limit is the caller's to report.
        if (maxSide != IImageLoader::DecoderCapsOnly && dynamic_cast<const ImageTooLargeException*>(&error))
            throw;
        m_pLog->WriteError(QStringLiteral("Unable to load image from memory: %1").arg(error.GetErrorText()));
    }
    return placeholderOnError ? CreatePlaceholder() : nullptr;
}

std::shared_ptr<IImage> ImageManager::GetImage(const QString& path, bool placeholderOnError)
{
    return CachedImage(path, placeholderOnError, false);
}

std::shared_ptr<IImage> ImageManager::GetImageOrThrow(const QString& path)
{
    return CachedImage(path, false, true);
}

std::shared_ptr<IImage> ImageManager::CachedImage(const QString& path, bool placeholderOnError, bool throwRefusal)
{
    // Held across the decoding: two threads asking for one file get one picture.
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const QString key = CacheKey(path);
    const auto found = m_cache.constFind(key);
    if (found != m_cache.constEnd()) {
        if (std::shared_ptr<IImage> cached = found->lock())
            return cached;
    }

    std::shared_ptr<IImage> image;
    std::exception_ptr refusal;
    try {
        image = ReadImageFile(key);
    } catch (const Exception& error) {
        // One arg call, so that a "%2" in the path is not filled with the error.
        m_pLog->WriteWarning(QStringLiteral("Error loading image '%1': %2").arg(key, error.GetErrorText()));
        if (throwRefusal)
            refusal = std::current_exception();
        else if (placeholderOnError)
            image = CreatePlaceholder();
    }
    m_cache.insert(key, image);
    // Failed loads are watched too, so that fixing the file on disk reloads it.
    onImageAdd(key);
    if (image)
        connect(image.get(), &QObject::destroyed, this, &ImageManager::onImageDelete);
    if (refusal)
        std::rethrow_exception(refusal);
    return image;
}

std::shared_ptr<IImage> ImageManager::LoadImageFile(const QString& path, bool placeholderOnError)
{
    try {
        return ReadImageFile(path);
    } catch (const Exception& error) {
        m_pLog->WriteWarning(QStringLiteral("Error loading image '%1': %2").arg(path, error.GetErrorText()));
    }
    return placeholderOnError ? CreatePlaceholder() : nullptr;
}

std::shared_ptr<IImage> ImageManager::ReadImageFile(const QString& path)
{
    if (!IsQtResource(path))
        m_pLog->WriteInformation(QStringLiteral("Loading image: %1").arg(path));
    const QByteArray data = ReadAllFile(FullResourcePath(path));
    return LoadFromBytes(data, QFileInfo(path).suffix().toLower(), IImageLoader::DecoderCapsOnly);
}

std::shared_ptr<IImage> ImageManager::LoadFromBytes(const QByteArray& data, const QString& suffix, int maxSide)
{
    if (!suffix.isEmpty()) {
        for (const sLoaderEntry& loader : m_aLoaders) {
            if (!loader.info.extensions.contains(suffix, Qt::CaseInsensitive))
                continue;
            if (std::shared_ptr<IImage> image = TryLoader(loader, data, maxSide))
                return image;
        }
    }
    // Files often carry the wrong suffix: every decoder gets its chance.
    for (const sLoaderEntry& loader : m_aLoaders) {
        if (std::shared_ptr<IImage> image = TryLoader(loader, data, maxSide))
            return image;
    }
    throw ImageFormatException(QStringLiteral("The format is unknown, can't find a parser for it."));
}

std::shared_ptr<IImage> ImageManager::TryLoader(const sLoaderEntry& loader, const QByteArray& data, int maxSide)
{
    // A fresh decoder per attempt, deleted when the attempt ends, whatever it throws.
    const std::unique_ptr<QObject> object(CreateObject(m_pFactory, loader.classKey));
    IImageLoader* imageLoader = qobject_cast<IImageLoader*>(object.get());
    if (!imageLoader || !imageLoader->CanLoad(data))
        return nullptr;
    std::shared_ptr<IImage> image = imageLoader->Load(data, this, maxSide);
    // Late, but the caller still never holds more than it asked for.
    if (image && (image->GetWidth() > maxSide || image->GetHeight() > maxSide))
        throw ImageTooLargeException(
            QStringLiteral("Image size %1x%2 is too large").arg(image->GetWidth()).arg(image->GetHeight()));
    return image;
}

std::shared_ptr<IImage> ImageManager::CreatePlaceholder()
{
    return CreateImage(1, 1, IImage::RGBA, IImage::Byte);
}

void ImageManager::ThrowLogged(const QString& text) const
{
    m_pLog->WriteError(text);
    throw ImageFormatException(text);
}

void ImageManager::onImageAdd(const QString& path)
{
    Guarded(m_pLog, [&]() {
        if (!m_bMonitoring || path.isEmpty() || IsInternalResource(path))
            return;
        if (QThread::currentThread() == thread()) {
            WatchFile(path);
            return;
        }
        // The watcher belongs to the manager's thread; a load on a worker hands the watching over.
        PostToThreadOf(this, [this, path]() { Guarded(m_pLog, [&]() { WatchFile(path); }); });
    });
}

void ImageManager::WatchFile(const QString& path)
{
    m_pLog->WriteInformation(QStringLiteral("Image loaded and added to the list: %1").arg(path));
    // A missing file or one watched already is refused too; only a refusal of a file we could watch (the
    // system's watch limit) is worth a warning.
    if (!m_pWatcher->addPath(path) && QFileInfo::exists(path) && !m_pWatcher->files().contains(path))
        m_pLog->WriteWarning(QStringLiteral("Unable to watch the file: %1").arg(path));
}

void ImageManager::onImageDelete(QObject*)
{
    if (!m_bMonitoring)
        return;
    if (QThread::currentThread() != thread()) {
        // The watch list belongs to the manager's thread.
        PostToThreadOf(this, [this]() { onImageDelete(); });
        return;
    }
    Guarded(m_pLog, [&]() {
        QStringList deadKeys;
        {
            const std::lock_guard<std::recursive_mutex> lock(m_mutex);
            // Every dead entry: failed loads are cached dead from the start, so the first one in key order is not
            // necessarily the picture that just died.
            for (auto entry = m_cache.begin(); entry != m_cache.end();) {
                if (entry->expired()) {
                    deadKeys.append(entry.key());
                    entry = m_cache.erase(entry);
                } else {
                    ++entry;
                }
            }
        }
        for (const QString& key : deadKeys) {
            if (key.isEmpty() || IsInternalResource(key))
                continue;
            if (m_pWatcher->removePath(key))
                m_pLog->WriteInformation(QStringLiteral("Image unloaded and removed from the list: %1").arg(key));
        }
    });
}

void ImageManager::onFileChanged(const QString& path)
{
    const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!m_aWaitingFiles.contains(absolute))
        m_aWaitingFiles.append(absolute);
    // Restarted by every change: a file still being written keeps postponing its reload.
    m_pTimer->start(QuietPeriodMs);
}

void ImageManager::onProcessWaitFiles()
{
    while (!m_aWaitingFiles.isEmpty()) {
        const QString path = m_aWaitingFiles.takeFirst();
        m_pLog->WriteInformation(QStringLiteral("File changed, stop watching: %1").arg(path));
        m_pWatcher->removePath(path);
        emit fileChanged(path);
    }
}

void ImageManager::reloadImage(const QString& strFullPath)
{
    Guarded(m_pLog, [&]() {
        if (m_bPaused) {
            m_pendingReloads.insert(strFullPath);
            return;
        }
        std::shared_ptr<IImage> fresh = LoadImageFile(strFullPath, true);
        std::shared_ptr<IImage> cached;
        {
            const std::lock_guard<std::recursive_mutex> lock(m_mutex);
            const QString key = CacheKey(strFullPath);
            const auto found = m_cache.constFind(key);
            if (found == m_cache.constEnd()) {
                // Nobody holds fresh: the entry is dead once this slot ends, and the next load decodes again.
                m_cache.insert(key, fresh);
                return;
            }
            cached = found->lock();
        }
        ImageImpl* target = dynamic_cast<ImageImpl*>(cached.get());
        ImageImpl* source = dynamic_cast<ImageImpl*>(fresh.get());
        if (!target || !source)
            return;
        // The signals go out without the lock: a document locks itself on the first, and its load worker may
        // hold that lock while it waits for the cache.
        emit beforeImageUpdate(strFullPath);
        {
            const std::lock_guard<std::recursive_mutex> lock(m_mutex);
            target->Swap(*source);
        }
        emit imageUpdated(cached.get());
        emit afterImageUpdate(strFullPath);
    });
}

void ImageManager::ReloadAllImages()
{
    QStringList keys;
    {
        const std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (auto entry = m_cache.constBegin(); entry != m_cache.constEnd(); ++entry) {
            if (!entry->expired())
                keys.append(entry.key());
        }
    }
    for (const QString& key : keys)
        reloadImage(key);
}

void ImageManager::PauseReloading(bool pause)
{
    if (pause == m_bPaused)
        return;
    m_bPaused = pause;
    if (pause)
        return;
    const QSet<QString> pending = std::move(m_pendingReloads);
    m_pendingReloads.clear();
    for (const QString& path : pending)
        reloadImage(path);
}

std::vector<ImageManager::sRowChunk> ImageManager::CutRows(int rowCount)
{
    return CutConversionRows(rowCount);
}

void ImageManager::ConvertImage(IImage* destination, const IImage* source, IImageManager::eAlphaProcessing alpha) const
{
    ConvertImagePixels(destination, source, alpha);
}

std::shared_ptr<IImage> ImageManager::ConvertImage(std::shared_ptr<IImage> image, IImage::eFormat format,
                                                   IImage::eDataType type)
{
    return ConvertImageTo(*this, std::move(image), format, type);
}

std::shared_ptr<IImage> ImageManager::ResizeImage(std::shared_ptr<IImage> source, int width, int height,
                                                  IImage::eFormat format, IImage::eDataType type,
                                                  IImageManager::eResizeFilter filter)
{
    return ResizeImageWithFilter(*this, std::move(source), width, height, format, type, filter);
}

void ImageManager::ResampleRows(IImage* source, IImage* target, double scale, IImageManager::eResizeFilter filter,
                                sContributionTable& contributions)
{
    ResampleImageRows(source, target, scale, filter, contributions);
}

void ImageManager::ResampleColumns(IImage* source, IImage* target, double scale, IImageManager::eResizeFilter filter,
                                   sContributionTable& contributions)
{
    ResampleImageColumns(source, target, scale, filter, contributions);
}

QImage ImageManager::ConvertToQImage(std::shared_ptr<IImage> image)
{
    return ImageToQImage(image.get());
}

std::shared_ptr<IImage> ImageManager::CreateImageFromQImage(const QImage& image, IImage::eFormat format,
                                                            IImage::eDataType type)
{
    return ImageFromQImage(*this, image, format, type);
}

QString ImageManager::GetImageDataUrl(const QString& path, int maxSize, int minSize)
{
    // Tested first so that a missing file, an everyday case for stale references, is not logged as a failed load.
    if (path.isEmpty() || !QFileInfo::exists(FullResourcePath(CacheKey(path))))
        return QString();
    const std::shared_ptr<IImage> picture = GetImage(path, false);
    if (!picture)
        return QString();

    const int width = picture->GetWidth();
    const int height = picture->GetHeight();
    const int longerSide = std::max(width, height);
    const qint64 side = longerSide <= minSize ? minSize : std::min(longerSide, maxSize);
    // A picture far longer than high would otherwise ask for a side of 0.
    const int targetWidth = int(std::max<qint64>(1, side * width / longerSide));
    const int targetHeight = int(std::max<qint64>(1, side * height / longerSide));
    const std::shared_ptr<IImage> small =
        ResizeImage(picture, targetWidth, targetHeight, IImage::RGBA, IImage::Byte, Triangle);
    const QByteArray png = CreateImageSaver(QStringLiteral("image/png"))->Save(small, this, 90);
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}
