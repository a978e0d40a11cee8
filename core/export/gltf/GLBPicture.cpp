/*
 * Prepares one picture for the glTF export and picks its encoding. EncodeGlbPicture brings the
 * size and data type into line first, then tries the grey conversion, which needs byte pixels, and
 * encodes last, so both savers see the same final picture.
 */
#include "export/gltf/GLBPicture.h"

#include "export/web/WebTexturePixels.h"
#include "render/PowerOfTwo.h"

#include "Exceptions.h"
#include "IImageManager.h"
#include "IImageSaver.h"

#include <algorithm>

namespace {

constexpr int PictureQuality = 90;

int GlbSide(int side, int shift, int limit)
{
    // A rounded side of 1024 with shift 2 gives 256, and a limit of 128 cuts that to 128. A
    // rounded 4 with shift 3 gives 0, raised to 1. The limit comes last and is not rounded itself.
    int result = NearestPowerOfTwo(side) >> shift;
    if (result < 2)
        result = 1;
    return std::min(result, limit);
}

QString EncodeFailure(const IImage& picture)
{
    return QStringLiteral("Unable to encode texture '%1'").arg(picture.GetFileName());
}

} // namespace

QSize GlbPictureSize(int width, int height, int shift, int limit)
{
    return QSize(GlbSide(width, shift, limit), GlbSide(height, shift, limit));
}

sGlbPicture EncodeGlbPicture(std::shared_ptr<IImage> picture, const sGlbPictureOptions& options, IImageManager& images,
                             IImageSaver& png, IImageSaver& jpeg)
{
    if (!picture)
        throw ImageFormatException(QStringLiteral("Unable to encode texture ''"));
    if (picture->GetWidth() < 1 || picture->GetHeight() < 1)
        throw ImageFormatException(EncodeFailure(*picture));
    // Read before picture is replaced, so the name can be put on each replacement; the failure
    // text below needs it.
    const QString fileName = picture->GetFileName();
    const int limit = WebTextureSizeLimit(fileName, options.textureWhiteList, options.maxTextureSize);
    const QSize size = GlbPictureSize(picture->GetWidth(), picture->GetHeight(), options.textureSizeShift, limit);
    if (size.width() != picture->GetWidth() || size.height() != picture->GetHeight() ||
        picture->GetDataType() != IImage::Byte) {
        picture = images.ResizeImage(picture, size.width(), size.height(), picture->GetFormat(), IImage::Byte,
                                     IImageManager::Triangle);
        picture->SetFileName(fileName);
    }
    // The format is tested first because the pixels are read as raw RGB bytes. The sides are
    // widened before multiplying, so the product is not computed in int.
    if (picture->GetFormat() == IImage::RGB &&
        IsNearlyGrey(static_cast<const uint8_t*>(picture->GetData()),
                     size_t(picture->GetWidth()) * size_t(picture->GetHeight()))) {
        picture = images.ConvertImage(picture, IImage::Gray, IImage::Byte);
        picture->SetFileName(fileName);
    }

    sGlbPicture result;
    result.image = picture;
    // The PNG is made in every case, as its size decides whether a JPEG is tried and whether it
    // wins: against 20000 bytes, 15000 win and 16000 do not.
    result.bytes = png.Save(picture, &images, PictureQuality);
    // A view of no bytes is no picture: the export cannot go on without it.
    if (result.bytes.isEmpty())
        throw ImageFormatException(EncodeFailure(*picture));
    if (ShouldTryJpeg(result.bytes.size(), picture->GetFormat(), true)) {
        QByteArray jpegBytes = jpeg.Save(picture, &images, PictureQuality);
        if (JpegWins(jpegBytes.size(), result.bytes.size())) {
            result.bytes = std::move(jpegBytes);
            result.jpeg = true;
        }
    }
    return result;
}
