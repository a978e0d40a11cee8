#include "materials/ImageManager.h"

#include "materials/ImageImpl.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "IImageLoader.h"
#include "IImageSaver.h"
#include "ILog.h"
#include "IObjectsFactory.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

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

// TODO: conversion, resampling, the QImage exchange and data URLs come with the conversion work.
QString ImageManager::GetImageDataUrl(const QString&, int, int)
{
    throw LogicException(NotAvailableYet());
}

void ImageManager::ConvertImage(IImage*, const IImage*, IImageManager::eAlphaProcessing) const
{
    throw LogicException(NotAvailableYet());
}

std::shared_ptr<IImage> ImageManager::ConvertImage(std::shared_ptr<IImage>, IImage::eFormat, IImage::eDataType)
{
    throw LogicException(NotAvailableYet());
}

std::shared_ptr<IImage> ImageManager::ResizeImage(std::shared_ptr<IImage>, int, int, IImage::eFormat, IImage::eDataType,
                                                  IImageManager::eResizeFilter)
{
    throw LogicException(NotAvailableYet());
}

QImage ImageManager::ConvertToQImage(std::shared_ptr<IImage>)
{
    throw LogicException(NotAvailableYet());
}

std::shared_ptr<IImage> ImageManager::CreateImageFromQImage(const QImage&, IImage::eFormat, IImage::eDataType)
{
    throw LogicException(NotAvailableYet());
}
