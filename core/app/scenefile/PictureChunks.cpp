/*
 * Saves pictures as PNG bytes and loads them back under a limit on each side, using the image
 * manager for both.
 */
#include "app/scenefile/PictureChunks.h"

#include "IImage.h"
#include "IImageManager.h"
#include "IImageSaver.h"
#include "Loggers.h"

#include <QBuffer>
#include <QImageReader>
#include <QSize>

namespace {

constexpr int PictureQuality = 90;

bool IsTooLarge(const QSize& size, int maxSide)
{
    return size.width() > maxSide || size.height() > maxSide;
}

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
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader header(&buffer);
    std::shared_ptr<IImage> picture;
    // The header gives the size without decoding the pixels, so a huge picture is refused early.
    // An unreadable header gives -1 x -1, which passes, so the decoded picture is measured again.
    // With maxSide 4096, 4096 x 10 is accepted and 4097 x 10 refused.
    if (!IsTooLarge(header.size(), maxSide)) {
        picture = images.LoadImageFromMemory(bytes, placeholder);
        if (!picture || !IsTooLarge(QSize(picture->GetWidth(), picture->GetHeight()), maxSide))
            return picture;
    }
    LogWarning() << QString::fromLatin1(tooLargeText);
    return nullptr;
}
