/*
 * Encodes pictures as PNG and decodes them through the image manager, treating an oversized one as
 * absent so that loading can go on.
 */
#include "app/scenefile/chunks/PictureChunks.h"

#include "IImage.h"
#include "IImageLoader.h"
#include "IImageManager.h"
#include "IImageSaver.h"
#include "Loggers.h"

namespace {

constexpr int PictureQuality = 90;

} // namespace

QByteArray EncodePngPicture(IImageManager& images, std::shared_ptr<IImage> picture)
{
    return images.CreateImageSaver(QStringLiteral("image/png"))->Save(std::move(picture), &images, PictureQuality);
}

std::shared_ptr<IImage> DecodePngPicture(IImageManager& images, const QByteArray& bytes, int maxSide, bool placeholder,
                                         const char* tooLargeText)
{
    if (bytes.isEmpty())
        return nullptr;
    try {
        // Only the size exception becomes null here; any other one reaches the caller.
        return images.LoadImageFromMemory(bytes, placeholder, maxSide);
    } catch (const ImageTooLargeException&) {
        LogWarning() << QString::fromLatin1(tooLargeText);
    }
    return nullptr;
}
