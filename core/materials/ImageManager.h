#pragma once

#include "materials/ImageConversion.h"
#include "materials/ImageResampling.h"

#include "IImageManagerExtended.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <mutex>
#include <vector>

class IObjectsFactory;
class ILog;
class QFileSystemWatcher;
class QTimer;

// See IImageManager.h. The application object makes the one instance and owns it.
//
// Cache: keys are the paths as callers pass them with every "\" turned into "/", nothing else normalised, so a
// relative and an absolute spelling of one file are two entries. An entry holds a weak reference: the cache never
// keeps a picture alive. A failed load is cached too (null or placeholder). The cache lock is recursive, so a
// decoder or a handler that reaches GetImage on the thread holding it does not deadlock; loads stay serialised.
//
// Monitoring (the constructor's flag): each load through the cache watches its file on the manager's thread (a load
// on another thread hands the watching over, queued), and the death of a cached picture removes every dead entry
// and its watch. With monitoring off, dead entries stay until their key is loaded again. A watched file that
// changes is reloaded once it has been quiet for a second, into the picture object its holders already have.
//
// reloadImage decodes without the cache lock and emits its three signals without it too, taking it only around
// the exchange of contents: a handler that locks a document must not wait for a load worker that holds that
// document and waits for the cache.
class ImageManager : public IImageManagerExtended
{
    Q_OBJECT

public:
    // Neither pointer is owned; both must outlive the manager. The manager belongs to the calling thread.
    ImageManager(IObjectsFactory* factory, ILog* log, bool monitorImagesOnDiskForChanges);
    ~ImageManager() override;

    void RegisterSaver(const QString& classKey, const sImageSaverInfo& info) override;
    void RegisterLoader(const QString& classKey, const sImageLoaderInfo& info) override;
    QList<sImageSaverInfo> GetSaverInfos() override;
    QList<sImageLoaderInfo> GetLoaderInfos() override;
    std::shared_ptr<IImageSaver> CreateImageSaver(const QString& mimeType) override;
    std::shared_ptr<IImage> CreateImage(int width, int height, IImage::eFormat format, IImage::eDataType type) override;
    std::shared_ptr<IImage> CreateImageForOverwrite(int width, int height, IImage::eFormat format,
                                                    IImage::eDataType type) override;
    std::shared_ptr<IImage> CreateImageFromData(int width, int height, const void* pixels, IImage::eFormat format,
                                                IImage::eDataType type) override;
    bool IsSupportedImageFile(const QString& path) override;
    using IImageManager::LoadImageFromMemory;
    std::shared_ptr<IImage> LoadImageFromMemory(const QByteArray& data, bool placeholderOnError, int maxSide) override;
    std::shared_ptr<IImage> GetImage(const QString& path, bool placeholderOnError) override;
    std::shared_ptr<IImage> GetImageOrThrow(const QString& path) override;
    QString GetImageDataUrl(const QString& path, int maxSize, int minSize) override;
    void ConvertImage(IImage* destination, const IImage* source, IImageManager::eAlphaProcessing alpha) const override;
    std::shared_ptr<IImage> ConvertImage(std::shared_ptr<IImage> image, IImage::eFormat format,
                                         IImage::eDataType type) override;
    std::shared_ptr<IImage> ResizeImage(std::shared_ptr<IImage> source, int width, int height, IImage::eFormat format,
                                        IImage::eDataType type, IImageManager::eResizeFilter filter) override;
    QImage ConvertToQImage(std::shared_ptr<IImage> image) override;
    std::shared_ptr<IImage> CreateImageFromQImage(const QImage& image, IImage::eFormat format,
                                                  IImage::eDataType type) override;
    void ReloadAllImages() override;

    void PauseReloading(bool pause) override;

    // Implementation only

    // See ImageConversion.h.
    using sRowChunk = ::sRowChunk;
    static std::vector<sRowChunk> CutRows(int rowCount);

    // See ImageResampling.h (ResampleImageRows, ResampleImageColumns).
    using sContribution = ::sContribution;
    using sContributionTable = ::sContributionTable;
    static void ResampleRows(IImage* source, IImage* target, double scale, IImageManager::eResizeFilter filter,
                             sContributionTable& contributions);
    static void ResampleColumns(IImage* source, IImage* target, double scale, IImageManager::eResizeFilter filter,
                                sContributionTable& contributions);

    // Reads and decodes one file, bypassing the cache. Logs "Loading image: %1" (not for Qt resources); a failure
    // is logged as a warning and gives the 1x1 white placeholder with placeholderOnError, else null.
    std::shared_ptr<IImage> LoadImageFile(const QString& path, bool placeholderOnError);
    // LoadImageFile that throws the failure instead of logging it.
    std::shared_ptr<IImage> ReadImageFile(const QString& path);
    // GetImage, which with throwRefusal throws the failure after caching and watching the file as GetImage does.
    std::shared_ptr<IImage> CachedImage(const QString& path, bool placeholderOnError, bool throwRefusal);
    // The decoders whose extensions hold the suffix (ignoring case), in registration order, then every decoder in
    // registration order, each handed maxSide; the first picture wins. Throws ImageFormatException when none gives
    // one; a decoder's own exception ends the search. Takes no lock.
    std::shared_ptr<IImage> LoadFromBytes(const QByteArray& data, const QString& suffix, int maxSide);

signals:
    // A watched file has been quiet for the quiet period after changing.
    void fileChanged(const QString& path);

public slots:
    void onFileChanged(const QString& path);
    // Starts watching a file loaded through the cache; any thread.
    void onImageAdd(const QString& path);
    // Removes every dead cache entry and the watches of their files; the argument is ignored, since the signal may
    // arrive queued after the picture is gone. Runs on the manager's thread (called elsewhere, it hands over).
    void onImageDelete(QObject* object = nullptr);
    // Decodes the file again (the placeholder when it fails) and exchanges the cached picture's contents, between
    // beforeImageUpdate and afterImageUpdate; with no entry for the path it caches the fresh picture, dead at once.
    // While paused it only remembers the path.
    void reloadImage(const QString& strFullPath);
    // Announces each waiting file, in the order of its first change, with fileChanged.
    void onProcessWaitFiles();

private:
    struct sLoaderEntry
    {
        QString classKey;
        sImageLoaderInfo info;
    };

    struct sSaverEntry
    {
        QString classKey;
        sImageSaverInfo info;
    };

    // Null when the decoder does not recognise the data or the key does not make an IImageLoader. A picture with a
    // side beyond maxSide, from a decoder that did not refuse it itself, throws ImageTooLargeException.
    std::shared_ptr<IImage> TryLoader(const sLoaderEntry& loader, const QByteArray& data, int maxSide);
    std::shared_ptr<IImage> CreatePlaceholder();
    // Manager's thread only.
    void WatchFile(const QString& path);
    [[noreturn]] void ThrowLogged(const QString& text) const;

    QVector<sSaverEntry> m_aSavers;
    // Also the order in which decoders are tried.
    QVector<sLoaderEntry> m_aLoaders;
    QMap<QString, std::weak_ptr<IImage>> m_cache;
    IObjectsFactory* m_pFactory;
    ILog* m_pLog;
    QFileSystemWatcher* m_pWatcher;
    // Held from the cache lookup to the end of the load.
    std::recursive_mutex m_mutex;
    QTimer* m_pTimer;
    // Absolute native paths of changed files, in order of their first change; manager's thread only.
    QStringList m_aWaitingFiles;
    // Reloads held back by a pause; manager's thread only.
    QSet<QString> m_pendingReloads;
    bool m_bMonitoring;
    bool m_bPaused = false;
};
