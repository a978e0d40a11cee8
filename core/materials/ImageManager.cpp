#include "materials/ImageManager.h"

#include "materials/ImageImpl.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "IImageLoader.h"
#include "IImageSaver.h"
#include "ILog.h"
#include "IObjectsFactory.h"
#include "PoolTasks.h"
#include "ThreadCalls.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <type_traits>

namespace {

// Formats of eight straight bits a channel, whose conversion to RGBA8888 is exactly what pixelColor and SetPixel
// give. Premultiplied ones are not: Qt unpremultiplies them in eight bits there and in sixteen in pixelColor, and the
// two round apart.
bool IsEightBitColourFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGB888:
        return true;
    default:
        return false;
    }
}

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
    // Held across the decoding: two threads asking for one file get one picture.
    const std::lock_guard<std::recursive_mutex> lock(m_mutex);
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
        return LoadFromBytes(data, QFileInfo(path).suffix().toLower(), IImageLoader::DecoderCapsOnly);
    } catch (const Exception& error) {
        // One arg call, so that a "%2" in the path is not filled with the error.
        m_pLog->WriteWarning(QStringLiteral("Error loading image '%1': %2").arg(path, error.GetErrorText()));
    }
    return placeholderOnError ? CreatePlaceholder() : nullptr;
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

namespace {

const QString ConvertMethod = QStringLiteral("ImageManager::ConvertImage()");
const QString ResizeMethod = QStringLiteral("ImageManager::ResizeImage()");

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

bool IsEmpty(const IImage* image)
{
    return !image || image->GetWidth() < 1 || image->GetHeight() < 1;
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

// Components outside [0, 1] would make an invalid QColor, which setPixelColor skips; NaN gives 0.
qreal UnitComponent(float value)
{
    return value > 0.0f ? qreal(std::min(value, 1.0f)) : 0.0;
}

// Resampling kernels, all in double precision; |x| is the distance in source pixels.

constexpr double Pi = 3.14159265358979323846;

double Sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    return std::sin(Pi * x) / (Pi * x);
}

double PointKernel(double x)
{
    return x >= -0.5 && x < 0.5 ? 1.0 : 0.0;
}

double TriangleKernel(double x)
{
    const double t = std::fabs(x);
    return t < 1.0 ? 1.0 - t : 0.0;
}

double CubicKernel(double x)
{
    const double t = std::fabs(x);
    return t < 1.0 ? 2.0 * t * t * t - 3.0 * t * t + 1.0 : 0.0;
}

double HannKernel(double x)
{
    return 0.5 + 0.5 * std::cos(Pi * x);
}

double HammingKernel(double x)
{
    return 0.54 + 0.46 * std::cos(Pi * x);
}

double BlackmanKernel(double x)
{
    return 0.42 + 0.5 * std::cos(Pi * x) + 0.08 * std::cos(2.0 * Pi * x);
}

double GaussianKernel(double x)
{
    return 0.7978845608028654 * std::exp(-2.0 * x * x);
}

double QuadraticKernel(double x)
{
    const double t = std::fabs(x);
    if (t < 0.5)
        return 0.75 - t * t;
    if (t < 1.5)
        return 0.5 * (t - 1.5) * (t - 1.5);
    return 0.0;
}

double BSplineKernel(double x)
{
    const double t = std::fabs(x);
    if (t < 1.0)
        return 0.5 * t * t * t - t * t + 2.0 / 3.0;
    if (t < 2.0)
        return (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0;
    return 0.0;
}

double CatmullRomKernel(double x)
{
    const double t = std::fabs(x);
    if (t < 1.0)
        return 1.5 * t * t * t - 2.5 * t * t + 1.0;
    if (t < 2.0)
        return -0.5 * t * t * t + 2.5 * t * t - 4.0 * t + 2.0;
    return 0.0;
}

// B = C = 1/3.
double MitchellKernel(double x)
{
    const double t = std::fabs(x);
    if (t < 1.0)
        return (7.0 * t * t * t - 12.0 * t * t + 16.0 / 3.0) / 6.0;
    if (t < 2.0)
        return (-(7.0 / 3.0) * t * t * t + 12.0 * t * t - 20.0 * t + 32.0 / 3.0) / 6.0;
    return 0.0;
}

double Lanczos3Kernel(double x)
{
    return std::fabs(x) < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

struct sKernel
{
    double (*function)(double x);
    double support;
};

// Indexed by eResizeFilter. Hann, Hamming, Blackman, Gaussian and Sinc are not cut off at their support: they are
// evaluated wherever the window reaches.
const sKernel Kernels[] = {
    {&PointKernel, 0.0},      // Point
    {&PointKernel, 0.5},      // Box
    {&TriangleKernel, 1.0},   // Triangle
    {&CubicKernel, 1.0},      // Cubic
    {&HannKernel, 1.0},       // Hann
    {&HammingKernel, 1.0},    // Hamming
    {&BlackmanKernel, 1.0},   // Blackman
    {&GaussianKernel, 1.25},  // Gaussian
    {&QuadraticKernel, 1.5},  // Quadratic
    {&BSplineKernel, 2.0},    // BSpline
    {&CatmullRomKernel, 2.0}, // CatmullRom
    {&MitchellKernel, 2.0},   // Mitchell
    {&Lanczos3Kernel, 3.0},   // Lanczos3
    {&Sinc, 4.0},             // Sinc
};

constexpr int FilterCount = int(sizeof(Kernels) / sizeof(Kernels[0]));
static_assert(FilterCount == IImageManager::Sinc + 1, "one kernel per filter");

// The reach of the kernel along one pass: the stretch e (the kernel widens where the picture shrinks) and the
// window radius r in source pixels.
struct sReach
{
    double stretch;
    double radius;
};

sReach ReachOf(const sKernel& kernel, double scale)
{
    double stretch = std::max(1.0, 1.0 / scale);
    double radius = std::max(0.5, stretch * kernel.support);
    if (radius <= 0.5) {
        radius = 0.5;
        stretch = 1.0;
    }
    // Keeps a sample that sits exactly on the edge of the window inside it.
    return {stretch, radius + 0.0000001};
}

// A window [int(c - r + 0.5), int(c + r + 0.5)) holds at most int(2r) + 1 samples; one more spares the bound any
// doubt about rounding.
int TapCapacity(const sKernel& kernel, double scale)
{
    return int(2.0 * ReachOf(kernel, scale).radius) + 2;
}

// Every window of one pass, each computed once. The start mirrors the stop bound: one sample further left would get
// the weight of the pixel itself from the cosine kernels at scale 1, shifting the picture.
void MakeWindows(int sourceLength, int targetLength, double scale, const sKernel& kernel, int offsetStep,
                 ImageManager::sContributionTable& table)
{
    const sReach reach = ReachOf(kernel, scale);
    const int capacity = TapCapacity(kernel, scale);
    table.tapCapacity = capacity;
    table.taps.resize(size_t(targetLength) * size_t(capacity));
    table.tapCounts.resize(size_t(targetLength));
    for (int target = 0; target < targetLength; ++target) {
        const double centre = (target + 0.5) / scale;
        const int start = std::max(0, int(centre - reach.radius + 0.5));
        const int stop = std::min(sourceLength, int(centre + reach.radius + 0.5));
        ImageManager::sContribution* taps = table.taps.data() + size_t(target) * size_t(capacity);
        int count = 0;
        double sum = 0.0;
        for (int index = start; index < stop && count < capacity; ++index) {
            const double weight = kernel.function((index - centre + 0.5) / reach.stretch) / reach.stretch;
            taps[count++] = {index * offsetStep, weight};
            sum += weight;
        }
        if (sum != 0.0 && sum != 1.0) {
            for (int tap = 0; tap < count; ++tap)
                taps[tap].weight /= sum;
        }
        table.tapCounts[size_t(target)] = count;
    }
}

void StoreResampled(double sum, uint8_t& component)
{
    component = uint8_t(int(std::min(std::max(sum + 0.5, 0.0), 255.0)));
}

void StoreResampled(double sum, float& component)
{
    component = float(sum);
}

// The same component of two rows. GCC and Clang compile its arithmetic to packed instructions that round lane by
// lane exactly as the scalar code would, so two rows filter at once with each pixel's sum unchanged.
typedef double DoublePair __attribute__((vector_size(16)));

// Two rows of the rows pass (the same row twice for one). Each source row is read once and widened into line, the
// two rows' components interleaved; written as plain doubles, the widening vectorises. Then every window is walked
// along line.
template <typename Component, int ChannelCount>
void ResampleRowPair(const Component* in0, const Component* in1, Component* out0, Component* out1, int sourceWidth,
                     int targetWidth, double* line, const ImageManager::sContributionTable& table)
{
    for (size_t component = 0; component < size_t(sourceWidth) * ChannelCount; ++component) {
        line[2 * component] = double(in0[component]);
        line[2 * component + 1] = double(in1[component]);
    }
    for (int column = 0; column < targetWidth; ++column) {
        const ImageManager::sContribution* taps = table.taps.data() + size_t(column) * size_t(table.tapCapacity);
        const int count = table.tapCounts[size_t(column)];
        DoublePair sums[ChannelCount] = {};
        for (int tap = 0; tap < count; ++tap) {
            const double* pixel = line + 2 * size_t(taps[tap].offset);
            const double weight = taps[tap].weight;
            for (int channel = 0; channel < ChannelCount; ++channel) {
                DoublePair components;
                std::memcpy(&components, pixel + 2 * channel, sizeof(components));
                sums[channel] += weight * components;
            }
        }
        for (int channel = 0; channel < ChannelCount; ++channel) {
            const size_t index = size_t(column) * ChannelCount + size_t(channel);
            StoreResampled(sums[channel][0], out0[index]);
            StoreResampled(sums[channel][1], out1[index]);
        }
    }
}

// Rows [first, last) of the rows pass, two at a time.
template <typename Component, int ChannelCount, typename RowAt>
void ResampleRowRange(const Component* in, RowAt targetRowAt, int first, int last, int sourceWidth, int targetWidth,
                      double* line, const ImageManager::sContributionTable& table)
{
    const size_t sourceRowComponents = size_t(sourceWidth) * ChannelCount;
    for (int row = first; row < last; row += 2) {
        const int second = row + 1 < last ? row + 1 : row;
        ResampleRowPair<Component, ChannelCount>(in + size_t(row) * sourceRowComponents,
                                                 in + size_t(second) * sourceRowComponents, targetRowAt(row),
                                                 targetRowAt(second), sourceWidth, targetWidth, line, table);
    }
}

// One row of the columns pass, from the source rows of one window (rowAt maps a tap's offset to its row): one row of
// accumulators fed row by row, so that memory is walked line by line.
template <typename Component, typename RowAt>
void ResampleColumnsRow(RowAt rowAt, const ImageManager::sContribution* taps, int count, double* sums,
                        size_t rowComponents, Component* out)
{
    std::fill(sums, sums + rowComponents, 0.0);
    for (int tap = 0; tap < count; ++tap) {
        const Component* in = rowAt(taps[tap].offset);
        const double weight = taps[tap].weight;
        for (size_t component = 0; component < rowComponents; ++component)
            sums[component] += weight * double(in[component]);
    }
    for (size_t component = 0; component < rowComponents; ++component)
        StoreResampled(sums[component], out[component]);
}

// Calls visit(Component(), std::integral_constant<int, channels>()) for the stored layout.
template <typename Component, typename Visit>
void VisitChannels(int channelCount, Visit visit)
{
    switch (channelCount) {
    case 1:
        visit(Component(), std::integral_constant<int, 1>());
        break;
    case 3:
        visit(Component(), std::integral_constant<int, 3>());
        break;
    default:
        visit(Component(), std::integral_constant<int, 4>());
        break;
    }
}

template <typename Visit>
void VisitLayout(IImage::eDataType type, int channelCount, Visit visit)
{
    if (type == IImage::Float)
        VisitChannels<float>(channelCount, visit);
    else
        VisitChannels<uint8_t>(channelCount, visit);
}

template <typename Component>
Component* ComponentsOf(IImage* image)
{
    return static_cast<Component*>(image->GetData());
}

// Both passes take the kernel of a filter already checked.
bool PassArgumentsAreSound(IImage* source, IImage* target, double scale, IImageManager::eResizeFilter filter)
{
    return !IsEmpty(source) && !IsEmpty(target) && source->GetFormat() == target->GetFormat() &&
           source->GetDataType() == target->GetDataType() && scale > 0.0 && filter >= 0 && filter < FilterCount;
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
    BlockingPoolMap(chunks.size(), [&chunks, destination, source, alpha](size_t index) {
        ConvertRows(destination, source, alpha, chunks[index].first, chunks[index].last);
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

std::shared_ptr<IImage> ImageManager::ResizeImage(std::shared_ptr<IImage> source, int width, int height,
                                                  IImage::eFormat format, IImage::eDataType type,
                                                  IImageManager::eResizeFilter filter)
{
    // Everything is checked before any work: sizes below 1 would divide by zero in the scale factors.
    if (IsEmpty(source.get()))
        throw InvalidParameterException(ResizeMethod, QStringLiteral("src"), QStringLiteral("Source image is empty"));
    if (width < 1 || height < 1)
        throw InvalidParameterException(ResizeMethod, width < 1 ? QStringLiteral("width") : QStringLiteral("height"),
                                        QStringLiteral("Invalid size: %1x%2").arg(width).arg(height));
    if (filter < 0 || filter >= FilterCount)
        throw InvalidParameterException(ResizeMethod, QStringLiteral("filter"),
                                        QStringLiteral("Unsupported filter: %1").arg(int(filter)));
    CheckConvertibleType(type);
    // Throws for an unknown format.
    ImageImpl::GetNumChannels(format);

    if (width == source->GetWidth() && height == source->GetHeight())
        return ConvertImage(source, format, type);

    const IImage::eFormat sourceFormat = source->GetFormat();
    const IImage::eDataType sourceType = source->GetDataType();
    const int sourceWidth = source->GetWidth();
    const int sourceHeight = source->GetHeight();
    std::shared_ptr<IImage> resized = CreateImage(width, height, sourceFormat, sourceType);
    const double scaleX = double(width) / double(sourceWidth);
    const double scaleY = double(height) / double(sourceHeight);
    const int channelCount = ImageImpl::GetNumChannels(sourceFormat);
    const sKernel& kernel = Kernels[filter];

    // Both passes run target row by target row, so that the intermediate picture is only ever a few rows: a whole
    // one (a quarter of the source when both sides shrink 4x) costs more in fresh pages than the filtering itself.
    // Every intermediate row is still computed once and stored in the source's type, as a whole picture holds it.
    sContributionTable rowWindows;
    sContributionTable columnWindows;
    MakeWindows(sourceWidth, width, scaleX, kernel, channelCount, rowWindows);
    // Two rows' components interleaved.
    std::vector<double> line(2 * size_t(sourceWidth) * size_t(channelCount));
    const size_t targetRowComponents = size_t(width) * size_t(channelCount);
    // The pass with the larger scale first (rows when equal): shrinking last keeps the intermediate small.
    if (scaleX >= scaleY) {
        // Row indices: the intermediate rows live in a ring as long as the windows that need them.
        MakeWindows(sourceHeight, height, scaleY, kernel, 1, columnWindows);
        const int ringRows = std::min(columnWindows.tapCapacity, sourceHeight);
        const std::shared_ptr<IImage> ring = CreateImage(width, ringRows, sourceFormat, sourceType);
        std::vector<double> sums(targetRowComponents);
        VisitLayout(sourceType, channelCount, [&](auto component, auto channels) {
            using Component = decltype(component);
            constexpr int ChannelCount = decltype(channels)::value;
            const Component* in = ComponentsOf<Component>(source.get());
            Component* between = ComponentsOf<Component>(ring.get());
            Component* out = ComponentsOf<Component>(resized.get());
            const auto ringRowAt = [between, ringRows, targetRowComponents](int row) {
                return between + size_t(row % ringRows) * targetRowComponents;
            };
            int madeRows = 0;
            for (int row = 0; row < height; ++row) {
                const sContribution* taps = columnWindows.taps.data() + size_t(row) * size_t(columnWindows.tapCapacity);
                const int count = columnWindows.tapCounts[size_t(row)];
                // Windows only move down, so each intermediate row is made once, when a window first reaches it.
                const int windowEnd = count > 0 ? taps[count - 1].offset + 1 : madeRows;
                if (windowEnd > madeRows) {
                    ResampleRowRange<Component, ChannelCount>(in, ringRowAt, madeRows, windowEnd, sourceWidth, width,
                                                              line.data(), rowWindows);
                    madeRows = windowEnd;
                }
                ResampleColumnsRow(ringRowAt, taps, count, sums.data(), targetRowComponents,
                                   out + size_t(row) * targetRowComponents);
            }
        });
    } else {
        // Each intermediate row serves one target row only; two are made at a time for the rows pass.
        const size_t sourceRowComponents = size_t(sourceWidth) * size_t(channelCount);
        MakeWindows(sourceHeight, height, scaleY, kernel, int(sourceRowComponents), columnWindows);
        const std::shared_ptr<IImage> pair = CreateImage(sourceWidth, 2, sourceFormat, sourceType);
        std::vector<double> sums(sourceRowComponents);
        VisitLayout(sourceType, channelCount, [&](auto component, auto channels) {
            using Component = decltype(component);
            constexpr int ChannelCount = decltype(channels)::value;
            const Component* in = ComponentsOf<Component>(source.get());
            Component* between = ComponentsOf<Component>(pair.get());
            Component* out = ComponentsOf<Component>(resized.get());
            const auto sourceRowAt = [in](int offset) { return in + offset; };
            for (int row = 0; row < height; row += 2) {
                const int second = row + 1 < height ? row + 1 : row;
                for (int made = 0; made < 2; ++made) {
                    const int target = made == 0 ? row : second;
                    ResampleColumnsRow(sourceRowAt,
                                       columnWindows.taps.data() + size_t(target) * size_t(columnWindows.tapCapacity),
                                       columnWindows.tapCounts[size_t(target)], sums.data(), sourceRowComponents,
                                       between + size_t(made) * sourceRowComponents);
                }
                ResampleRowPair<Component, ChannelCount>(between, between + sourceRowComponents,
                                                         out + size_t(row) * targetRowComponents,
                                                         out + size_t(second) * targetRowComponents, sourceWidth, width,
                                                         line.data(), rowWindows);
            }
        });
    }
    return ConvertImage(resized, format, type);
}

void ImageManager::ResampleRows(IImage* source, IImage* target, double scale, IImageManager::eResizeFilter filter,
                                sContributionTable& contributions)
{
    Q_ASSERT(PassArgumentsAreSound(source, target, scale, filter) && source->GetHeight() == target->GetHeight());
    const int channelCount = ImageImpl::GetNumChannels(source->GetFormat());
    const int sourceWidth = source->GetWidth();
    const int targetWidth = target->GetWidth();
    MakeWindows(sourceWidth, targetWidth, scale, Kernels[filter], channelCount, contributions);
    // Two rows' components interleaved.
    std::vector<double> line(2 * size_t(sourceWidth) * size_t(channelCount));
    VisitLayout(source->GetDataType(), channelCount, [&](auto component, auto channels) {
        using Component = decltype(component);
        constexpr int ChannelCount = decltype(channels)::value;
        Component* out = ComponentsOf<Component>(target);
        const auto targetRowAt = [out, targetWidth](int row) {
            return out + size_t(row) * size_t(targetWidth) * ChannelCount;
        };
        ResampleRowRange<Component, ChannelCount>(ComponentsOf<Component>(source), targetRowAt, 0, source->GetHeight(),
                                                  sourceWidth, targetWidth, line.data(), contributions);
    });
}

void ImageManager::ResampleColumns(IImage* source, IImage* target, double scale, IImageManager::eResizeFilter filter,
                                   sContributionTable& contributions)
{
    Q_ASSERT(PassArgumentsAreSound(source, target, scale, filter) && source->GetWidth() == target->GetWidth());
    const int channelCount = ImageImpl::GetNumChannels(source->GetFormat());
    const size_t rowComponents = size_t(source->GetWidth()) * size_t(channelCount);
    const int targetHeight = target->GetHeight();
    // Offsets stay inside int: the picture caps keep width x height x 4 below 2^31.
    MakeWindows(source->GetHeight(), targetHeight, scale, Kernels[filter], int(rowComponents), contributions);
    std::vector<double> sums(rowComponents);
    VisitLayout(source->GetDataType(), channelCount, [&](auto component, auto) {
        using Component = decltype(component);
        const Component* in = ComponentsOf<Component>(source);
        Component* out = ComponentsOf<Component>(target);
        const auto rowAt = [in](int offset) { return in + offset; };
        for (int row = 0; row < targetHeight; ++row) {
            ResampleColumnsRow(rowAt, contributions.taps.data() + size_t(row) * size_t(contributions.tapCapacity),
                               contributions.tapCounts[size_t(row)], sums.data(), rowComponents,
                               out + size_t(row) * rowComponents);
        }
    });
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
    if (format == IImage::RGBA && type == IImage::Byte && IsEightBitColourFormat(image.format())) {
        // Qt's conversion gives straight alpha in the picture's byte order; whole rows copy as they are.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        auto* data = static_cast<uchar*>(picture->GetData());
        const size_t rowBytes = size_t(image.width()) * 4;
        for (int y = 0; y < rgba.height(); ++y)
            std::memcpy(data + size_t(y) * rowBytes, rgba.constScanLine(y), rowBytes);
        return picture;
    }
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
