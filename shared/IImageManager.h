#pragma once

#include "SharedGlobal.h"

// The imageUpdated argument's meta-type must be declared wherever the signal is.
#include "IImage.h"
#include "IImageLoader.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class IImageSaver;

// A registered decoder, fields in this order.
struct sImageLoaderInfo
{
    QString mimeType;       // "image/bmp"
    QString description;    // "BMP files"; texture file filters are built from it and the extensions
    QStringList extensions; // without the dot, lower case: "bmp"
};

// A registered encoder, fields in this order.
struct sImageSaverInfo
{
    QString mimeType;
    QString description;
    QString extension; // without the dot
    // What the format stores: Byte for BMP, PNG, JPEG and TIFF, Float for HDR and EXR.
    IImage::eDataType dataType = IImage::Byte;
};

// The application's single picture service, owned by the application and reached through
// IApplicationContext::GetImageManager. Decoders and encoders are registered by class key ("images.loading.bmp",
// "images.saving.bmp") and made through the application's object factory.
// Pictures are made, loaded, converted and encoded on worker threads as well as on the GUI thread. GetImage holds the
// manager's lock from the cache lookup to the end of the load, so two threads asking for one file get one picture.
// Registration happens when the image plug-in is activated, before any picture is asked for.
class SHARED_EXPORT IImageManager : public QObject
{
    Q_OBJECT

public:
    // The kernel of ResizeImage; |x| is the distance in source pixels, the kernel is zero beyond its support.
    enum eResizeFilter
    {
        Point = 0,       // 1 for -0.5 <= x < 0.5; support 0
        Box = 1,         // as Point; support 0.5
        Triangle = 2,    // 1 - |x|; support 1
        Cubic = 3,       // 2|x|^3 - 3x^2 + 1; support 1
        Hann = 4,        // 0.5 + 0.5 cos(pi x); support 1
        Hamming = 5,     // 0.54 + 0.46 cos(pi x); support 1
        Blackman = 6,    // 0.42 + 0.5 cos(pi x) + 0.08 cos(2 pi x); support 1
        Gaussian = 7,    // sqrt(2/pi) e^(-2x^2); support 1.25
        Quadratic = 8,   // support 1.5
        BSpline = 9,     // support 2
        CatmullRom = 10, // support 2
        Mitchell = 11,   // support 2
        Lanczos3 = 12,   // sinc(x) sinc(x/3); support 3
        Sinc = 13        // sinc(x); support 4
    };

    // What a conversion does with alpha, per pixel.
    enum eAlphaProcessing
    {
        None = 0,    // colour copied; a Float source written into a Byte picture is clamped to 0..1 first
        Divide = 1,  // red, green and blue divided by alpha
        Multiply = 2 // red, green and blue multiplied by alpha
    };

    IImageManager();

    // Appends an encoder entry; nothing is checked or replaced (the image plug-in calls it on activation).
    virtual void RegisterSaver(const QString& classKey, const sImageSaverInfo& info) = 0;
    // Appends a decoder entry, likewise.
    virtual void RegisterLoader(const QString& classKey, const sImageLoaderInfo& info) = 0;
    // In registration order.
    virtual QList<sImageSaverInfo> GetSaverInfos() = 0;
    virtual QList<sImageLoaderInfo> GetLoaderInfos() = 0;
    // A new encoder of the first entry with that MIME type. None: logs and throws ImageFormatException
    // "Can't find saving plugin for MIME type '%1'".
    virtual std::shared_ptr<IImageSaver> CreateImageSaver(const QString& mimeType) = 0;
    // A new picture. A type other than Byte and Float logs and throws ImageFormatException
    // "Image format %1 is not supported"; memory that cannot be had throws OutOfMemoryException.
    virtual std::shared_ptr<IImage> CreateImage(int width, int height, IImage::eFormat format,
                                                IImage::eDataType type) = 0;
    // As CreateImage, for a writer that sets every component itself (a decoder): the pixels are left as the memory
    // came, so that none is written twice. This default makes the picture through CreateImage.
    virtual std::shared_ptr<IImage> CreateImageForOverwrite(int width, int height, IImage::eFormat format,
                                                            IImage::eDataType type);
    // A new picture holding a copy of the pixels (laid out as IImage stores them); fails as CreateImage.
    virtual std::shared_ptr<IImage> CreateImageFromData(int width, int height, const void* pixels,
                                                        IImage::eFormat format, IImage::eDataType type) = 0;
    // Whether the file's suffix is among the registered decoders' extensions, in any case.
    virtual bool IsSupportedImageFile(const QString& path) = 0;
    // Decoded by the first decoder, in registration order, that accepts the data and gives a picture, each handed
    // maxSide (>= 1; IImageLoader::DecoderCapsOnly when the caller has no limit of its own). A picture with a side
    // longer than the caller's maxSide is refused from its header (after decoding from a decoder that does not honour
    // it) with ImageTooLargeException, which passes to the caller unlogged: the caller says what it refused. Never
    // throws otherwise for bad data: the failure ("The format is unknown, can't find a parser for it." when no
    // decoder took it) is logged as "Unable to load image from memory: %1" and the result is a 1x1 RGBA Byte picture
    // with placeholderOnError, else null.
    virtual std::shared_ptr<IImage> LoadImageFromMemory(const QByteArray& data, bool placeholderOnError,
                                                        int maxSide) = 0;
    // With the decoders' own caps only.
    std::shared_ptr<IImage> LoadImageFromMemory(const QByteArray& data, bool placeholderOnError)
    {
        return LoadImageFromMemory(data, placeholderOnError, IImageLoader::DecoderCapsOnly);
    }
    // The picture of a file or resource. A file already in memory (same canonical path) is not loaded again; a
    // loaded file is watched on disk. Failures as for LoadImageFromMemory.
    virtual std::shared_ptr<IImage> GetImage(const QString& path, bool placeholderOnError) = 0;
    // GetImage without a placeholder that throws the failure it logs (the file's read error, or the decoders' refusal:
    // ImageFormatException, ImageTooLargeException), for callers that tell the user why a picture cannot be used.
    virtual std::shared_ptr<IImage> GetImageOrThrow(const QString& path) = 0;
    // "data:image/png;base64," and the PNG of the file's picture, resized (RGBA, Byte, Triangle) so that its longer
    // side is minSize when it was shorter, at most maxSize otherwise; no side below 1. Empty when the file does not
    // exist (nothing logged) or does not decode (logged by the load). Without a PNG encoder it throws as
    // CreateImageSaver does.
    virtual QString GetImageDataUrl(const QString& path, int maxSize, int minSize) = 0;
    // Writes the source into the destination pixel by pixel, converting layout and data type, rows spread over the
    // global thread pool, the calling thread included; returns when all are done. Any thread, pool threads too.
    // Divide leaves the colour of a pixel with alpha 0 or NaN as it is. Throws InvalidParameterException (method
    // "ImageManager::ConvertImage()") before writing anything: sizes that differ ("src", "Invalid source image size:
    // %dx%d (must be %dx%d)"), a null source ("src", "Source image is empty") or destination ("dst", "Destination
    // image is empty"), an unknown alpha processing ("alpha", "Unsupported alpha processing: %1").
    virtual void ConvertImage(IImage* destination, const IImage* source,
                              IImageManager::eAlphaProcessing alpha) const = 0;
    // The image itself when it already has that format and type, else a new converted picture (alpha None).
    // Word throws InvalidParameterException ("type", "Type 'word' is not yet supported"), any other unknown type
    // the same with "Unsupported type: %1", a null image ("src", "Source image is empty"); nothing is made or
    // logged first.
    virtual std::shared_ptr<IImage> ConvertImage(std::shared_ptr<IImage> image, IImage::eFormat format,
                                                 IImage::eDataType type) = 0;
    // Resampled with the filter in two separable passes (the kernel widened where the picture shrinks), then
    // converted as by the second ConvertImage; a source of that size already is only converted. Runs on the calling
    // thread. Before any work, throws InvalidParameterException (method "ImageManager::ResizeImage()") for a null
    // or empty source ("src", "Source image is empty"), a width or height below 1 ("width" or "height",
    // "Invalid size: %1x%2") or an unknown filter ("filter", "Unsupported filter: %1"), and refuses the type as
    // the second ConvertImage does. Sizes beyond the picture limits throw OutOfMemoryException.
    virtual std::shared_ptr<IImage> ResizeImage(std::shared_ptr<IImage> source, int width, int height,
                                                IImage::eFormat format, IImage::eDataType type,
                                                IImageManager::eResizeFilter filter) = 0;
    // A 32-bit ARGB QImage (straight alpha) of the same size, row 0 on top; each component is clamped to [0, 1]
    // first, NaN giving 0. A null image throws InvalidParameterException ("ImageManager::ConvertToQImage()",
    // "image", "Image is null").
    virtual QImage ConvertToQImage(std::shared_ptr<IImage> image) = 0;
    // A new picture from the QImage's colours (any QImage format, straight alpha), row 0 on top. A null QImage
    // throws InvalidParameterException ("ImageManager::CreateImageFromQImage()", "image", "Image is null"); other
    // refusals as CreateImage.
    virtual std::shared_ptr<IImage> CreateImageFromQImage(const QImage& image, IImage::eFormat format,
                                                          IImage::eDataType type) = 0;
    // Reloads every file whose picture is still in memory, once per file.
    virtual void ReloadAllImages() = 0;

signals:
    // A picture in memory is about to take the content of its changed file.
    void beforeImageUpdate(const QString& path);
    // Its pixels were just replaced; the object stays the same, so every holder sees the new content.
    void imageUpdated(const IImage* image);
    // Follows imageUpdated.
    void afterImageUpdate(const QString& path);

protected:
    // The application owns the manager.
    ~IImageManager() override;
};
