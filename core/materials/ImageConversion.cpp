#include "materials/ImageConversion.h"

#include "materials/ImageImpl.h"

#include "Exceptions.h"
#include "PoolTasks.h"

#include <QColor>
#include <QRgba64>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const QString ConvertMethod = QStringLiteral("ImageManager::ConvertImage()");

constexpr int MaxConversionChunks = 50;

// Formats of eight straight bits a channel, whose conversion to RGBA8888 is exactly what pixelColor and SetPixel
// give. Premultiplied ones are not: Qt unpremultiplies them in eight bits there and in sixteen in pixelColor, and the
// two round apart.
bool IsEightBitColourFormat(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGB888:
        return true;
    default:
        return false;
    }
}

bool IsEightBitPremultipliedFormat(QImage::Format format)
{
    return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGBA8888_Premultiplied;
}

// A sixteen-bit component as QColor's F getters give it, stored as the picture's truncating store does.
uint8_t SixteenBitsToByte(quint16 component)
{
    const float unit = float(component / qreal(USHRT_MAX));
    return unit > 0.0f ? uint8_t(std::min(unit, 1.0f) * 255.0f) : 0;
}

// What pixelColor and SetPixel store for a premultiplied pixel: Qt widens it to sixteen bits and unpremultiplies it
// there. A row repeats pixels (the plate, the transparent margin), so each run is worked out once.
void StoreUnpremultipliedRow(const QRgb* words, int width, uint8_t* target)
{
    QRgb last = 0;
    uint8_t stored[4] = {0, 0, 0, 0};
    for (int x = 0; x < width; ++x, target += 4) {
        if (words[x] != last) {
            last = words[x];
            const QRgba64 colour = QRgba64::fromArgb32(last).unpremultiplied();
            stored[0] = SixteenBitsToByte(colour.red());
            stored[1] = SixteenBitsToByte(colour.green());
            stored[2] = SixteenBitsToByte(colour.blue());
            stored[3] = SixteenBitsToByte(colour.alpha());
        }
        std::memcpy(target, stored, 4);
    }
}

// The float-to-byte store of the pixel routines after the clamp of alpha processing none, one flat loop over the
// components instead of two calls per pixel: NaN gives 0 as it does there.
void StoreClampedBytes(const float* source, uint8_t* target, size_t componentCount)
{
    for (size_t index = 0; index < componentCount; ++index)
        target[index] = uint8_t(std::min(std::max(0.0f, source[index]), 1.0f) * 255.0f);
}

void ConvertRows(IImage* destination, const IImage* source, IImageManager::eAlphaProcessing alpha, int firstRow,
                 int lastRow)
{
    const int width = destination->GetWidth();
    const bool clamp = source->GetDataType() == IImage::Float && destination->GetDataType() == IImage::Byte;
    const IImage::eFormat format = source->GetFormat();
    // Gray is left to the pixel routines: a gray target stores luminance even from a gray source.
    if (alpha == IImageManager::None && clamp && format == destination->GetFormat() && format != IImage::Gray) {
        const size_t rowComponents = size_t(width) * size_t(ImageImpl::GetNumChannels(format));
        // GetData has no const form; the source is only read.
        const float* in = static_cast<const float*>(const_cast<IImage*>(source)->GetData());
        uint8_t* out = static_cast<uint8_t*>(destination->GetData());
        const size_t first = size_t(firstRow) * rowComponents;
        StoreClampedBytes(in + first, out + first, size_t(lastRow - firstRow) * rowComponents);
        return;
    }
    for (int y = firstRow; y < lastRow; ++y) {
        for (int x = 0; x < width; ++x) {
            glm::vec4 colour = source->GetPixel(x, y);
            switch (alpha) {
            case IImageManager::Divide:
                // 1/0 would leave infinite or undefined colour: a fully transparent pixel keeps what it has.
                if (colour.a != 0.0f && !std::isnan(colour.a)) {
                    const float inverse = 1.0f / colour.a;
                    colour.r *= inverse;
                    colour.g *= inverse;
                    colour.b *= inverse;
                }
                break;
            case IImageManager::Multiply:
                colour.r *= colour.a;
                colour.g *= colour.a;
                colour.b *= colour.a;
                break;
            case IImageManager::None:
                // Before a gray target forms its luminance, so that bright colours clip channel by channel.
                if (clamp) {
                    for (int channel = 0; channel < 4; ++channel) {
                        if (colour[channel] <= 0.0f)
                            colour[channel] = 0.0f;
                        else if (colour[channel] >= 1.0f)
                            colour[channel] = 1.0f;
                    }
                }
                break;
            }
            destination->SetPixel(x, y, colour);
        }
    }
}

// Components outside [0, 1] would make an invalid QColor, which setPixelColor skips; NaN gives 0.
qreal UnitComponent(float value)
{
    return value > 0.0f ? qreal(std::min(value, 1.0f)) : 0.0;
}

} // namespace

std::vector<sRowChunk> CutConversionRows(int rowCount)
{
    std::vector<sRowChunk> chunks;
    if (rowCount < 1)
        return chunks;
    const int step = int(std::ceil(double(rowCount) / double(MaxConversionChunks)));
    chunks.reserve(size_t((rowCount + step - 1) / step));
    for (int first = 0; first < rowCount; first += step)
        chunks.push_back({first, std::min(first + step, rowCount)});
    return chunks;
}

void CheckConvertibleType(IImage::eDataType type)
{
    if (type == IImage::Byte || type == IImage::Float)
        return;
    if (type == IImage::Word)
        throw InvalidParameterException(ConvertMethod, QStringLiteral("type"),
                                        QStringLiteral("Type 'word' is not yet supported"));
    throw InvalidParameterException(ConvertMethod, QStringLiteral("type"),
                                    QStringLiteral("Unsupported type: %1").arg(int(type)));
}

void ConvertImagePixels(IImage* destination, const IImage* source, IImageManager::eAlphaProcessing alpha)
{
    if (!source)
        throw InvalidParameterException(ConvertMethod, QStringLiteral("src"), QStringLiteral("Source image is empty"));
    if (!destination)
        throw InvalidParameterException(ConvertMethod, QStringLiteral("dst"),
                                        QStringLiteral("Destination image is empty"));
    if (source->GetWidth() != destination->GetWidth() || source->GetHeight() != destination->GetHeight())
        throw InvalidParameterException(ConvertMethod, QStringLiteral("src"),
                                        QString::asprintf("Invalid source image size: %dx%d (must be %dx%d)",
                                                          source->GetWidth(), source->GetHeight(),
                                                          destination->GetWidth(), destination->GetHeight()));
    if (alpha != IImageManager::None && alpha != IImageManager::Divide && alpha != IImageManager::Multiply)
        throw InvalidParameterException(ConvertMethod, QStringLiteral("alpha"),
                                        QStringLiteral("Unsupported alpha processing: %1").arg(int(alpha)));

    const std::vector<sRowChunk> chunks = CutConversionRows(destination->GetHeight());
    BlockingPoolMap(chunks.size(), [&chunks, destination, source, alpha](size_t index) {
        ConvertRows(destination, source, alpha, chunks[index].first, chunks[index].last);
    });
}

std::shared_ptr<IImage> ConvertImageTo(IImageManager& images, std::shared_ptr<IImage> image, IImage::eFormat format,
                                       IImage::eDataType type)
{
    if (!image)
        throw InvalidParameterException(ConvertMethod, QStringLiteral("src"), QStringLiteral("Source image is empty"));
    CheckConvertibleType(type);
    if (image->GetFormat() == format && image->GetDataType() == type)
        return image;
    std::shared_ptr<IImage> converted = images.CreateImage(image->GetWidth(), image->GetHeight(), format, type);
    ConvertImagePixels(converted.get(), image.get(), IImageManager::None);
    return converted;
}

QImage ImageToQImage(const IImage* image)
{
    if (!image)
        throw InvalidParameterException(QStringLiteral("ImageManager::ConvertToQImage()"), QStringLiteral("image"),
                                        QStringLiteral("Image is null"));
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    QImage converted(width, height, QImage::Format_ARGB32);
    if (converted.isNull())
        throw OutOfMemoryException(QStringLiteral("Unable to allocate %1x%2x4 bytes of memory").arg(width).arg(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const glm::vec4 colour = image->GetPixel(x, y);
            converted.setPixelColor(x, y,
                                    QColor::fromRgbF(UnitComponent(colour.r), UnitComponent(colour.g),
                                                     UnitComponent(colour.b), UnitComponent(colour.a)));
        }
    }
    return converted;
}

std::shared_ptr<IImage> ImageFromQImage(IImageManager& images, const QImage& image, IImage::eFormat format,
                                        IImage::eDataType type)
{
    if (image.isNull())
        throw InvalidParameterException(QStringLiteral("ImageManager::CreateImageFromQImage()"),
                                        QStringLiteral("image"), QStringLiteral("Image is null"));
    const size_t rowBytes = size_t(image.width()) * 4;
    if (format == IImage::RGBA && type == IImage::Byte && IsEightBitColourFormat(image.format())) {
        std::shared_ptr<IImage> picture = images.CreateImageForOverwrite(image.width(), image.height(), format, type);
        // Qt's conversion gives straight alpha in the picture's byte order; whole rows copy as they are.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        auto* data = static_cast<uchar*>(picture->GetData());
        for (int y = 0; y < rgba.height(); ++y)
            std::memcpy(data + size_t(y) * rowBytes, rgba.constScanLine(y), rowBytes);
        return picture;
    }
    if (format == IImage::RGBA && type == IImage::Byte && IsEightBitPremultipliedFormat(image.format())) {
        std::shared_ptr<IImage> picture = images.CreateImageForOverwrite(image.width(), image.height(), format, type);
        // Reordering premultiplied bytes rounds nothing.
        const QImage words = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        auto* data = static_cast<uint8_t*>(picture->GetData());
        for (int y = 0; y < words.height(); ++y) {
            StoreUnpremultipliedRow(reinterpret_cast<const QRgb*>(words.constScanLine(y)), words.width(),
                                    data + size_t(y) * rowBytes);
        }
        return picture;
    }
    std::shared_ptr<IImage> picture = images.CreateImage(image.width(), image.height(), format, type);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // pixelColor reads every QImage format, and straight alpha whatever the format stores.
            const QColor colour = image.pixelColor(x, y);
            picture->SetPixel(x, y,
                              glm::vec4(float(colour.redF()), float(colour.greenF()), float(colour.blueF()),
                                        float(colour.alphaF())));
        }
    }
    return picture;
}
