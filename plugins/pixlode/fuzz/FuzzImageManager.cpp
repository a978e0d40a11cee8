/*
 * Hands decoders in-memory pictures and ends the process when they ask for other services. Both
 * creating methods go through CheckPicture before a FuzzImage is allocated, so a size beyond
 * PixlodeLimits stops the run before its memory is taken. The other overrides of the interface end
 * in Refuse, which names the call on stderr. The manager keeps no list of the pictures it makes:
 * the returned shared pointer is their owner.
 */
#include "FuzzImageManager.h"

#include "FuzzImage.h"
#include "PixlodeLimits.h"

#include "Exceptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The noreturn attribute lets overrides with a return type end in this call without a return
// statement.
[[noreturn]] void Refuse(const char* method)
{
    std::fprintf(stderr, "FuzzImageManager: a decoder called %s, which the fuzz targets do not provide\n", method);
    // An exception here could be caught on the way up and pass for an ordinary refusal of the
    // input; an abort cannot.
    std::abort();
}

// The size is tested first, so a request with both a bad size and a bad type aborts instead of
// throwing.
void CheckPicture(int width, int height, IImage::eDataType type)
{
    // The decoders must refuse such a size from the file's header, before any pixel memory is asked for.
    if (!PixlodeLimits::IsAcceptedSize(width, height)) {
        std::fprintf(stderr, "FuzzImageManager: a decoder asked for a %dx%d picture, beyond the caps\n", width, height);
        std::abort();
    }
    if (type != IImage::Byte && type != IImage::Float)
        throw ImageFormatException(QStringLiteral("Image format %1 is not supported").arg(int(type)));
}
} // namespace

FuzzImageManager::FuzzImageManager() = default;
FuzzImageManager::~FuzzImageManager() = default;

std::shared_ptr<IImage> FuzzImageManager::CreateImage(int width, int height, IImage::eFormat format,
                                                      IImage::eDataType type)
{
    CheckPicture(width, height, type);
    return std::make_shared<FuzzImage>(width, height, format, type);
}

std::shared_ptr<IImage> FuzzImageManager::CreateImageFromData(int width, int height, const void* pixels,
                                                              IImage::eFormat format, IImage::eDataType type)
{
    CheckPicture(width, height, type);
    // Tested before the picture is allocated, and memcpy below must not get a null source.
    if (!pixels)
        throw InvalidParameterException(QStringLiteral("FuzzImageManager::CreateImageFromData()"),
                                        QStringLiteral("pixels"), QStringLiteral("Pixels are null"));
    auto image = std::make_shared<FuzzImage>(width, height, format, type);
    // The length comes from the new picture, not from the caller, who must supply tightly packed
    // rows of that size. A 7 x 3 picture of four channels takes 84 bytes as Byte and 336 as Float.
    std::memcpy(image->GetData(), pixels, image->GetDataBytes());
    return image;
}

void FuzzImageManager::RegisterSaver(const QString&, const sImageSaverInfo&)
{
    Refuse("RegisterSaver");
}

void FuzzImageManager::RegisterLoader(const QString&, const sImageLoaderInfo&)
{
    Refuse("RegisterLoader");
}

QList<sImageSaverInfo> FuzzImageManager::GetSaverInfos()
{
    Refuse("GetSaverInfos");
}

QList<sImageLoaderInfo> FuzzImageManager::GetLoaderInfos()
{
    Refuse("GetLoaderInfos");
}

std::shared_ptr<IImageSaver> FuzzImageManager::CreateImageSaver(const QString&)
{
    Refuse("CreateImageSaver");
}

bool FuzzImageManager::IsSupportedImageFile(const QString&)
{
    Refuse("IsSupportedImageFile");
}

std::shared_ptr<IImage> FuzzImageManager::LoadImageFromMemory(const QByteArray&, bool, int)
{
    Refuse("LoadImageFromMemory");
}

std::shared_ptr<IImage> FuzzImageManager::GetImage(const QString&, bool)
{
    Refuse("GetImage");
}

std::shared_ptr<IImage> FuzzImageManager::GetImageOrThrow(const QString&)
{
    Refuse("GetImageOrThrow");
}

QString FuzzImageManager::GetImageDataUrl(const QString&, int, int)
{
    Refuse("GetImageDataUrl");
}

void FuzzImageManager::ConvertImage(IImage*, const IImage*, IImageManager::eAlphaProcessing) const
{
    // The other overload reports the same name, so only the call stack tells the two apart.
    Refuse("ConvertImage");
}

std::shared_ptr<IImage> FuzzImageManager::ConvertImage(std::shared_ptr<IImage>, IImage::eFormat, IImage::eDataType)
{
    Refuse("ConvertImage");
}

std::shared_ptr<IImage> FuzzImageManager::ResizeImage(std::shared_ptr<IImage>, int, int, IImage::eFormat,
                                                      IImage::eDataType, IImageManager::eResizeFilter)
{
    Refuse("ResizeImage");
}

QImage FuzzImageManager::ConvertToQImage(std::shared_ptr<IImage>)
{
    Refuse("ConvertToQImage");
}

std::shared_ptr<IImage> FuzzImageManager::CreateImageFromQImage(const QImage&, IImage::eFormat, IImage::eDataType)
{
    Refuse("CreateImageFromQImage");
}

void FuzzImageManager::ReloadAllImages()
{
    Refuse("ReloadAllImages");
}
