#include "materials/ImageManager.h"

#include "materials/ImageImpl.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "IImageLoader.h"
#include "IImageSaver.h"
#include "ILog.h"
#include "IObjectsFactory.h"

#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutexLocker>
#include <QThread>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>

namespace {

IApplicationContext* ApplicationContext()
{
    return qobject_cast<IApplicationContext*>(QCoreApplication::instance());
}

bool IsQtResource(const QString& path)
{
    return path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String(":\\"));
}

// Without a running application (tools, tests) there is no resources folder: only Qt resources are internal and
// every path is already full.
bool IsInternalResource(const QString& path)
{
    if (IApplicationContext* context = ApplicationContext())
        return context->IsInternalResource(path);
    return IsQtResource(path);
}

QString FullResourcePath(const QString& path)
{
    if (IApplicationContext* context = ApplicationContext())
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

QString NotAvailableYet()
{
    return QStringLiteral("Not available yet");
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

std::shared_ptr<IImage> ImageManager::LoadImageFromMemory(const QByteArray& data, bool placeholderOnError)
{
    try {
        return LoadFromBytes(data, QString());
    } catch (const Exception& error) {
        m_pLog->WriteError(QStringLiteral("Unable to load image from memory: %1").arg(error.GetErrorText()));
    }
    return placeholderOnError ? CreatePlaceholder() : nullptr;
}

std::shared_ptr<IImage> ImageManager::GetImage(const QString& path, bool placeholderOnError)
{
    // Held across the decoding: two threads asking for one file get one picture.
    QMutexLocker locker(&m_mutex);
    const QString key = CacheKey(path);
    const auto found = m_cache.constFind(key);
    if (found != m_cache.constEnd()) {
        if (std::shared_ptr<IImage> cached = found->lock())
            return cached;
    }

    std::shared_ptr<IImage> image = LoadImageFile(key, placeholderOnError);
    m_cache.insert(key, image);
    // Failed loads are watched too, so that fixing the file on disk reloads it.
    onImageAdd(key);
    if (image)
        connect(image.get(), &QObject::destroyed, this, &ImageManager::onImageDelete);
    return image;
}

std::shared_ptr<IImage> ImageManager::LoadImageFile(const QString& path, bool placeholderOnError)
{
    if (!IsQtResource(path))
        m_pLog->WriteInformation(QStringLiteral("Loading image: %1").arg(path));
    try {
        const QByteArray data = ReadAllFile(FullResourcePath(path));
        return LoadFromBytes(data, QFileInfo(path).suffix().toLower());
    } catch (const Exception& error) {
        // One arg call, so that a "%2" in the path is not filled with the error.
        m_pLog->WriteWarning(QStringLiteral("Error loading image '%1': %2").arg(path, error.GetErrorText()));
    }
    return placeholderOnError ? CreatePlaceholder() : nullptr;
}

std::shared_ptr<IImage> ImageManager::LoadFromBytes(const QByteArray& data, const QString& suffix)
{
    if (!suffix.isEmpty()) {
        for (const sLoaderEntry& loader : m_aLoaders) {
            if (!loader.info.extensions.contains(suffix, Qt::CaseInsensitive))
                continue;
            if (std::shared_ptr<IImage> image = TryLoader(loader, data))
                return image;
        }
    }
    // Files often carry the wrong suffix: every decoder gets its chance.
    for (const sLoaderEntry& loader : m_aLoaders) {
        if (std::shared_ptr<IImage> image = TryLoader(loader, data))
            return image;
    }
    throw ImageFormatException(QStringLiteral("The format is unknown, can't find a parser for it."));
}

std::shared_ptr<IImage> ImageManager::TryLoader(const sLoaderEntry& loader, const QByteArray& data)
{
    // A fresh decoder per attempt, deleted when the attempt ends, whatever it throws.
    const std::unique_ptr<QObject> object(CreateObject(m_pFactory, loader.classKey));
    IImageLoader* imageLoader = qobject_cast<IImageLoader*>(object.get());
    if (!imageLoader || !imageLoader->CanLoad(data))
        return nullptr;
    return imageLoader->Load(data, this);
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
        QMetaObject::invokeMethod(
            this, [this, path]() { Guarded(m_pLog, [&]() { WatchFile(path); }); }, Qt::QueuedConnection);
    });
}

void ImageManager::WatchFile(const QString& path)
{
    m_pLog->WriteInformation(QStringLiteral("Image loaded and added to the list: %1").arg(path));
    m_pWatcher->addPath(path);
}

void ImageManager::onImageDelete(QObject*)
{
    if (!m_bMonitoring)
        return;
    Guarded(m_pLog, [&]() {
        QMutexLocker locker(&m_mutex);
        for (auto entry = m_cache.begin(); entry != m_cache.end(); ++entry) {
            if (!entry->expired())
                continue;
            const QString key = entry.key();
            if (!key.isEmpty() && !IsInternalResource(key)) {
                m_pLog->WriteInformation(QStringLiteral("Image unloaded and removed from the list: %1").arg(key));
                m_pWatcher->removePath(key);
            }
            m_cache.erase(entry);
            return;
        }
    });
}

// TODO: watching changed files and reloading them in place come with the reload work; until then these do nothing.
void ImageManager::onFileChanged(const QString&) {}

void ImageManager::onProcessWaitFiles() {}

void ImageManager::reloadImage(const QString&) {}

void ImageManager::ReloadAllImages() {}

void ImageManager::PauseReloading(bool) {}

namespace {

const QString ConvertMethod = QStringLiteral("ImageManager::ConvertImage()");

constexpr int MaxConversionChunks = 50;

// Checked before anything is made, so that a refused type is not logged by CreateImage as well.
void CheckConvertibleType(IImage::eDataType type)
{
    if (type == IImage::Byte || type == IImage::Float)
        return;
    if (type == IImage::Word)
        throw InvalidParameterException(ConvertMethod, QStringLiteral("type"),
                                        QStringLiteral("Type 'word' is not yet supported"));
    throw InvalidParameterException(ConvertMethod, QStringLiteral("type"),
                                    QStringLiteral("Unsupported type: %1").arg(int(type)));
}

// The float-to-byte store of the pixel routines after the clamp of alpha processing none, one flat loop over the
// components instead of two calls per pixel: NaN gives 0 as it does there.
void StoreClampedBytes(const float* source, uint8_t* target, size_t componentCount)
{
    for (size_t index = 0; index < componentCount; ++index)
        target[index] = uint8_t(std::min(std::max(0.0f, source[index]), 1.0f) * 255.0f);
}

void ConvertRows(IImage* destination, const IImage* source, IImageManager::eAlphaProcessing alpha, int firstRow,
                 int lastRow)
{
    const int width = destination->GetWidth();
    const bool clamp = source->GetDataType() == IImage::Float && destination->GetDataType() == IImage::Byte;
    const IImage::eFormat format = source->GetFormat();
    // Gray is left to the pixel routines: a gray target stores luminance even from a gray source.
    if (alpha == IImageManager::None && clamp && format == destination->GetFormat() && format != IImage::Gray) {
        const size_t rowComponents = size_t(width) * size_t(ImageImpl::GetNumChannels(format));
        // GetData has no const form; the source is only read.
        const float* in = static_cast<const float*>(const_cast<IImage*>(source)->GetData());
        uint8_t* out = static_cast<uint8_t*>(destination->GetData());
        const size_t first = size_t(firstRow) * rowComponents;
        StoreClampedBytes(in + first, out + first, size_t(lastRow - firstRow) * rowComponents);
        return;
    }
    for (int y = firstRow; y < lastRow; ++y) {
        for (int x = 0; x < width; ++x) {
            glm::vec4 colour = source->GetPixel(x, y);
            switch (alpha) {
            case IImageManager::Divide:
                // 1/0 would leave infinite or undefined colour: a fully transparent pixel keeps what it has.
                if (colour.a != 0.0f && !std::isnan(colour.a)) {
                    const float inverse = 1.0f / colour.a;
                    colour.r *= inverse;
                    colour.g *= inverse;
                    colour.b *= inverse;
                }
                break;
            case IImageManager::Multiply:
                colour.r *= colour.a;
                colour.g *= colour.a;
                colour.b *= colour.a;
                break;
            case IImageManager::None:
                // Before a gray target forms its luminance, so that bright colours clip channel by channel.
                if (clamp) {
                    for (int channel = 0; channel < 4; ++channel) {
                        if (colour[channel] <= 0.0f)
                            colour[channel] = 0.0f;
                        else if (colour[channel] >= 1.0f)
                            colour[channel] = 1.0f;
                    }
                }
                break;
            }
            destination->SetPixel(x, y, colour);
        }
    }
}

// Runs work on every chunk, on the calling thread and on the threads of the global pool that are free right now,
// and returns when all are done. Qt 5's QtConcurrent::blockingMap queues its tasks and waits for them: conversions
// run on pool threads too (loads, savers, texture rebuilds), and with every pool thread waiting so, none would end.
// Helpers never queue, so the caller only waits for threads that are already running chunks.
template <typename Work>
void RunSharingThePool(const std::vector<ImageManager::sRowChunk>& chunks, Work work)
{
    struct sProgress
    {
        std::atomic<size_t> nextChunk{0};
        QSemaphore finishedHelpers;
    };
    // Shared, so that a helper's last release never touches a semaphore its caller has already left behind.
    const auto progress = std::make_shared<sProgress>();
    const auto runChunks = [&chunks, &work, progress]() {
        for (size_t chunk = progress->nextChunk++; chunk < chunks.size(); chunk = progress->nextChunk++)
            work(chunks[chunk]);
    };
    int helperCount = 0;
    QThreadPool* pool = QThreadPool::globalInstance();
    for (size_t chunk = 1; chunk < chunks.size(); ++chunk) {
        const bool started = pool->tryStart([runChunks, progress]() {
            runChunks();
            progress->finishedHelpers.release();
        });
        if (!started)
            break;
        ++helperCount;
    }
    runChunks();
    progress->finishedHelpers.acquire(helperCount);
}

// Components outside [0, 1] would make an invalid QColor, which setPixelColor skips; NaN gives 0.
qreal UnitComponent(float value)
{
    return value > 0.0f ? qreal(std::min(value, 1.0f)) : 0.0;
}

} // namespace

std::vector<ImageManager::sRowChunk> ImageManager::CutRows(int rowCount)
{
    std::vector<sRowChunk> chunks;
    if (rowCount < 1)
        return chunks;
    const int step = int(std::ceil(double(rowCount) / double(MaxConversionChunks)));
    chunks.reserve(size_t((rowCount + step - 1) / step));
    for (int first = 0; first < rowCount; first += step)
        chunks.push_back({first, std::min(first + step, rowCount)});
    return chunks;
}

void ImageManager::ConvertImage(IImage* destination, const IImage* source, IImageManager::eAlphaProcessing alpha) const
{
    if (!source)
        throw InvalidParameterException(ConvertMethod, QStringLiteral("src"), QStringLiteral("Source image is empty"));
    if (!destination)
        throw InvalidParameterException(ConvertMethod, QStringLiteral("dst"),
                                        QStringLiteral("Destination image is empty"));
    if (source->GetWidth() != destination->GetWidth() || source->GetHeight() != destination->GetHeight())
        throw InvalidParameterException(ConvertMethod, QStringLiteral("src"),
                                        QString::asprintf("Invalid source image size: %dx%d (must be %dx%d)",
                                                          source->GetWidth(), source->GetHeight(),
                                                          destination->GetWidth(), destination->GetHeight()));
    if (alpha != None && alpha != Divide && alpha != Multiply)
        throw InvalidParameterException(ConvertMethod, QStringLiteral("alpha"),
                                        QStringLiteral("Unsupported alpha processing: %1").arg(int(alpha)));

    const std::vector<sRowChunk> chunks = CutRows(destination->GetHeight());
    RunSharingThePool(chunks, [destination, source, alpha](const sRowChunk& chunk) {
        ConvertRows(destination, source, alpha, chunk.first, chunk.last);
    });
}

std::shared_ptr<IImage> ImageManager::ConvertImage(std::shared_ptr<IImage> image, IImage::eFormat format,
                                                   IImage::eDataType type)
{
    if (!image)
        throw InvalidParameterException(ConvertMethod, QStringLiteral("src"), QStringLiteral("Source image is empty"));
    CheckConvertibleType(type);
    if (image->GetFormat() == format && image->GetDataType() == type)
        return image;
    std::shared_ptr<IImage> converted = CreateImage(image->GetWidth(), image->GetHeight(), format, type);
    ConvertImage(converted.get(), image.get(), None);
    return converted;
}

// TODO: resampling and data URLs come with the resampling work.
std::shared_ptr<IImage> ImageManager::ResizeImage(std::shared_ptr<IImage>, int, int, IImage::eFormat, IImage::eDataType,
                                                  IImageManager::eResizeFilter)
{
    throw LogicException(NotAvailableYet());
}

QImage ImageManager::ConvertToQImage(std::shared_ptr<IImage> image)
{
    if (!image)
        throw InvalidParameterException(QStringLiteral("ImageManager::ConvertToQImage()"), QStringLiteral("image"),
                                        QStringLiteral("Image is null"));
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    QImage converted(width, height, QImage::Format_ARGB32);
    if (converted.isNull())
        throw OutOfMemoryException(QStringLiteral("Unable to allocate %1x%2x4 bytes of memory").arg(width).arg(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const glm::vec4 colour = image->GetPixel(x, y);
            converted.setPixelColor(x, y,
                                    QColor::fromRgbF(UnitComponent(colour.r), UnitComponent(colour.g),
                                                     UnitComponent(colour.b), UnitComponent(colour.a)));
        }
    }
    return converted;
}

std::shared_ptr<IImage> ImageManager::CreateImageFromQImage(const QImage& image, IImage::eFormat format,
                                                            IImage::eDataType type)
{
    if (image.isNull())
        throw InvalidParameterException(QStringLiteral("ImageManager::CreateImageFromQImage()"),
                                        QStringLiteral("image"), QStringLiteral("Image is null"));
    std::shared_ptr<IImage> picture = CreateImage(image.width(), image.height(), format, type);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // pixelColor reads every QImage format, and straight alpha whatever the format stores.
            const QColor colour = image.pixelColor(x, y);
            picture->SetPixel(x, y,
                              glm::vec4(float(colour.redF()), float(colour.greenF()), float(colour.blueF()),
                                        float(colour.alphaF())));
        }
    }
    return picture;
}

QString ImageManager::GetImageDataUrl(const QString&, int, int)
{
    throw LogicException(NotAvailableYet());
}
