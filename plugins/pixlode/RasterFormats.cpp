/*
 * Connects the image manager's loader and saver interfaces to FreeImage. A loader tests the
 * signature in CanLoad, and its Load only names the format and flags before BaseLoader does the
 * decoding. A saver settles on a pixel layout, has the manager convert the picture to it, and
 * gives the result to the BaseSaver routine for that layout. The layout asked of ConvertImage and
 * the DoSave routine must therefore change together.
 */
#include "RasterFormats.h"

#include "Signatures.h"

#include "IImage.h"
#include "IImageManager.h"

namespace {

// The source's format, whatever its data type; a missing picture is left to the manager's conversion to refuse.
IImage::eFormat SourceFormat(const std::shared_ptr<IImage>& image)
{
    // The RGB given for a missing picture only picks a branch: PNG and JPG then take their 24-bit
    // path, where ConvertImage receives the null pointer.
    return image ? image->GetFormat() : IImage::RGB;
}

// The manager's conversion may fail for memory too; only our exceptions leave a saver.
template <typename Work>
QByteArray SaveGuarded(const std::shared_ptr<IImage>& image, Work&& work)
{
    // The size is read before the manager has seen the picture, so a null one has to be caught
    // here and counts as 0 by 0.
    return BaseLoader::RunGuarded(image ? image->GetWidth() : 0, image ? image->GetHeight() : 0, work);
}

} // namespace

bool FormatBMP_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsBmp(data);
}

std::shared_ptr<IImage> FormatBMP_Loader::Load(const QByteArray& data, IImageManager* manager, int maxSide)
{
    return DoLoad(FIF_BMP, BMP_DEFAULT, data, manager, maxSide);
}

// Always 24 bits: BMP keeps no alpha.
QByteArray FormatBMP_Saver::Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality)
{
    return SaveGuarded(image, [&] {
        return DoSave24(FIF_BMP, manager->ConvertImage(image, IImage::RGB, IImage::Byte), quality);
    });
}

bool FormatPNG_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsPng(data);
}

std::shared_ptr<IImage> FormatPNG_Loader::Load(const QByteArray& data, IImageManager* manager, int maxSide)
{
    return DoLoad(FIF_PNG, PNG_DEFAULT, data, manager, maxSide);
}

QByteArray FormatPNG_Saver::Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality)
{
    return SaveGuarded(image, [&] {
        // The channels of the source are kept but not its depth: a float RGBA picture is still
        // written with 8 bits a channel, 32 a pixel.
        switch (SourceFormat(image)) {
        case IImage::Gray:
            return DoSave8(FIF_PNG, manager->ConvertImage(image, IImage::Gray, IImage::Byte), quality);
        case IImage::RGBA:
            return DoSave32(FIF_PNG, manager->ConvertImage(image, IImage::RGBA, IImage::Byte), quality);
        default:
            return DoSave24(FIF_PNG, manager->ConvertImage(image, IImage::RGB, IImage::Byte), quality);
        }
    });
}

bool FormatJPG_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsJpeg(data);
}

// CMYK arrives unconverted, for the press profile to convert.
std::shared_ptr<IImage> FormatJPG_Loader::Load(const QByteArray& data, IImageManager* manager, int maxSide)
{
    return DoLoad(FIF_JPEG, JPEG_ACCURATE | JPEG_CMYK, data, manager, maxSide);
}

// JPEG has no alpha: RGBA is written as RGB.
QByteArray FormatJPG_Saver::Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality)
{
    return SaveGuarded(image, [&] {
        // Grey keeps its single channel; RGB and RGBA both go on to the 24-bit path below.
        if (SourceFormat(image) == IImage::Gray)
            return DoSave8(FIF_JPEG, manager->ConvertImage(image, IImage::Gray, IImage::Byte), quality);
        return DoSave24(FIF_JPEG, manager->ConvertImage(image, IImage::RGB, IImage::Byte), quality);
    });
}

bool FormatTIFF_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsTiff(data);
}

std::shared_ptr<IImage> FormatTIFF_Loader::Load(const QByteArray& data, IImageManager* manager, int maxSide)
{
    // TIFF_CMYK makes FreeImage hand over CMYK pixels as they are instead of turning them into
    // RGB, as JPEG_CMYK does for JPEG.
    return DoLoad(FIF_TIFF, TIFF_CMYK, data, manager, maxSide);
}

// Always four channels.
QByteArray FormatTIFF_Saver::Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality)
{
    return SaveGuarded(image, [&] {
        // Grey and RGB sources are widened to RGBA too, so the encoder sees one layout whatever
        // the source was.
        return DoSave32(FIF_TIFF, manager->ConvertImage(image, IImage::RGBA, IImage::Byte), quality);
    });
}

bool FormatHDR_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsHdr(data);
}

std::shared_ptr<IImage> FormatHDR_Loader::Load(const QByteArray& data, IImageManager* manager, int maxSide)
{
    // The float path has no flags argument, unlike DoLoad.
    return DoLoadFloat(FIF_HDR, data, manager, maxSide);
}

QByteArray FormatHDR_Saver::Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality)
{
    return SaveGuarded(image, [&] {
        // Asking for Float spares the values a trip through 8 bits; a byte picture is converted to
        // float as well.
        return DoSaveFloat(FIF_HDR, manager->ConvertImage(image, IImage::RGB, IImage::Float), quality);
    });
}

bool FormatEXR_Loader::CanLoad(const QByteArray& data)
{
    return Signatures::IsExr(data);
}

std::shared_ptr<IImage> FormatEXR_Loader::Load(const QByteArray& data, IImageManager* manager, int maxSide)
{
    return DoLoadFloat(FIF_EXR, data, manager, maxSide);
}

QByteArray FormatEXR_Saver::Save(std::shared_ptr<IImage> image, IImageManager* manager, int quality)
{
    return SaveGuarded(image, [&] {
        // Three channels, as for HDR, so the alpha of an RGBA source is not written.
        return DoSaveFloat(FIF_EXR, manager->ConvertImage(image, IImage::RGB, IImage::Float), quality);
    });
}
