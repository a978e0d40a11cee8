#pragma once

#include "IImageManager.h"

// The image manager of the fuzz targets: it makes pictures in memory and nothing else. A decoder that asks for a
// picture beyond the plug-in's caps, or for any other service, aborts the run, so the fuzzer reports it with its
// input instead of a silent refusal hiding it.
class FuzzImageManager : public IImageManager
{
public:
    FuzzImageManager();
    ~FuzzImageManager() override;

    // As the application's manager: Byte and Float only (else ImageFormatException), OutOfMemoryException when
    // the memory cannot be had.
    std::shared_ptr<IImage> CreateImage(int width, int height, IImage::eFormat format, IImage::eDataType type) override;
    // Copies all width x height x channels components, so a decoder's short buffer shows under AddressSanitizer.
    std::shared_ptr<IImage> CreateImageFromData(int width, int height, const void* pixels, IImage::eFormat format,
                                                IImage::eDataType type) override;

    // Abort.
    void RegisterSaver(const QString& classKey, const sImageSaverInfo& info) override;
    void RegisterLoader(const QString& classKey, const sImageLoaderInfo& info) override;
    QList<sImageSaverInfo> GetSaverInfos() override;
    QList<sImageLoaderInfo> GetLoaderInfos() override;
    std::shared_ptr<IImageSaver> CreateImageSaver(const QString& mimeType) override;
    bool IsSupportedImageFile(const QString& path) override;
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
};
