/*
 * Converts between encoded PNG or JPEG bytes and IImage pictures by way of QImage. The two base
 * classes do the work, and the small subclasses supply just the Qt format name, signature and
 * pixel format. RegisterTestImageCodecs ties them to class keys and hands those keys to the
 * manager. Loaders share one process-wide decode counter.
 */
#include "TestImageCodecs.h"

#include "ClassKeys.h"
#include "Exceptions.h"
#include "IImageManager.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <atomic>
#include <cmath>
#include <cstring>

namespace {
// Atomic so that loaders on different threads can count together. It is never reset, so compare
// values taken before and after an action.
std::atomic<int> s_decodeCount{0};
} // namespace

// The format name is kept as a pointer, not copied, so it must outlive the loader; the subclasses
// pass string literals.
QtTestImageLoader::QtTestImageLoader(const char* qtFormat, const QByteArray& signature, IImage::eFormat pictureFormat)
    : m_pQtFormat(qtFormat), m_aSignature(signature), m_ePictureFormat(pictureFormat)
{
}

// Looks at the leading bytes alone, so a truncated file is accepted here and fails later in Load.
bool QtTestImageLoader::CanLoad(const QByteArray& data)
{
    return data.startsWith(m_aSignature);
}

std::shared_ptr<IImage> QtTestImageLoader::Load(const QByteArray& data, IImageManager* manager, int maxSide)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // Reads the size without decoding pixels. If the header gives no size, Qt returns -1 x -1,
    // which passes the limit, and the damaged data is then reported by the decode below.
    const QSize size = QImageReader(&buffer, m_pQtFormat).size();
    if (size.width() > maxSide || size.height() > maxSide)
        throw ImageTooLargeException(
            QStringLiteral("Image size %1x%2 is too large").arg(size.width()).arg(size.height()));
    // Counted before the decode, so damaged data counts as an attempt while an oversized image
    // does not.
    ++s_decodeCount;
    QImage decoded = QImage::fromData(data, m_pQtFormat);
    if (decoded.isNull())
        throw ImageFormatException(QStringLiteral("Damaged %1 data").arg(QString::fromLatin1(m_pQtFormat)));
    const bool withAlpha = m_ePictureFormat == IImage::RGBA;
    decoded = decoded.convertToFormat(withAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    std::shared_ptr<IImage> picture =
        manager->CreateImage(decoded.width(), decoded.height(), m_ePictureFormat, IImage::Byte);
    // QImage pads its rows to 4 bytes; the picture does not.
    const int rowBytes = decoded.width() * (withAlpha ? 4 : 3);
    // A 5-pixel RGB row holds 15 bytes, but QImage starts its next row at byte 16. One copy of the
    // whole buffer would therefore shift the rows, so they are copied one at a time.
    auto* pixels = static_cast<uchar*>(picture->GetData());
    for (int y = 0; y < decoded.height(); ++y)
        std::memcpy(pixels + y * rowBytes, decoded.constScanLine(y), size_t(rowBytes));
    return picture;
}

int QtTestImageLoader::GetDecodeCount()
{
    return s_decodeCount;
}

QtTestImageSaver::QtTestImageSaver(const char* qtFormat) : m_pQtFormat(qtFormat) {}

QByteArray QtTestImageSaver::Save(std::shared_ptr<IImage> image, IImageManager*, int quality)
{
    // Rounds first, then clamps: 0.5 becomes 127.5 and then 128, while 1.2 becomes 306 and is cut
    // to 255 instead of wrapping.
    const auto toByte = [](float value) { return qBound(0, int(std::lround(value * 255.0f)), 255); };
    // This format is not premultiplied, so colour under a transparent pixel survives in formats
    // that store alpha.
    QImage encoded(image->GetWidth(), image->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < image->GetHeight(); ++y) {
        for (int x = 0; x < image->GetWidth(); ++x) {
            const glm::vec4 colour = image->GetPixel(x, y);
            encoded.setPixel(x, y, qRgba(toByte(colour.r), toByte(colour.g), toByte(colour.b), toByte(colour.a)));
        }
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, m_pQtFormat);
    writer.setQuality(quality);
    if (!writer.write(encoded))
        throw ImageFormatException(writer.errorString());
    return data;
}

PngTestLoader::PngTestLoader() : QtTestImageLoader("PNG", QByteArray("\x89PNG\r\n\x1a\n", 8), IImage::RGBA) {}
JpgTestLoader::JpgTestLoader() : QtTestImageLoader("JPG", QByteArray("\xff\xd8\xff", 3), IImage::RGB) {}
PngTestSaver::PngTestSaver() : QtTestImageSaver("PNG") {}
JpgTestSaver::JpgTestSaver() : QtTestImageSaver("JPG") {}

// Class keys come first, so each key already names a class when the manager is given it.
void RegisterTestImageCodecs(IImageManager& manager)
{
    RegisterClassKey<PngTestSaver>("images.saving.png");
    RegisterClassKey<PngTestLoader>("images.loading.png");
    RegisterClassKey<JpgTestSaver>("images.saving.jpg");
    RegisterClassKey<JpgTestLoader>("images.loading.jpg");
    manager.RegisterSaver("images.saving.png", {"image/png", "PNG files", "png", IImage::Byte});
    manager.RegisterLoader("images.loading.png", {"image/png", "PNG files", {"png"}});
    manager.RegisterSaver("images.saving.jpg", {"image/jpeg", "JPG files", "jpg", IImage::Byte});
    manager.RegisterLoader("images.loading.jpg", {"image/jpeg", "JPG files", {"jpg", "jpeg"}});
}
