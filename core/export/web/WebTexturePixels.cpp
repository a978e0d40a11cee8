/*
 * Holds the arithmetic behind exported textures: GL codes and byte counts, target sizes, pixel
 * conversions and the choice between encodings. The functions keep no state and work on the
 * caller's buffers, which must hold tightly packed, interleaved pixels. The JPEG choice takes two
 * steps: ShouldTryJpeg decides before encoding, JpegWins compares the sizes afterwards.
 */
#include "export/web/WebTexturePixels.h"

#include "render/PowerOfTwo.h"

#include <QtAlgorithms>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

qint32 WebGlFormat(IImage::eFormat format)
{
    switch (format) {
    case IImage::Gray:
        return WebGlLuminance;
    case IImage::RGB:
        return WebGlRgb;
    case IImage::RGBA:
        // Leaves the switch so that a value outside the enumerators also ends as RGBA, matching
        // the 4 channels WebChannelCount gives it.
        break;
    }
    return WebGlRgba;
}

qint32 WebGlType(IImage::eDataType type)
{
    switch (type) {
    case IImage::Byte:
        return WebGlUnsignedByte;
    case IImage::Word:
        return WebGlUnsignedShort;
    case IImage::Float:
        break;
    }
    return WebGlFloat;
}

int WebChannelCount(IImage::eFormat format)
{
    return format == IImage::Gray ? 1 : format == IImage::RGB ? 3 : 4;
}

int WebBytesPerChannel(IImage::eDataType type)
{
    return type == IImage::Byte ? 1 : type == IImage::Word ? 2 : 4;
}

qint64 WebPixelBytes(const IImage& image)
{
    if (image.GetWidth() < 1 || image.GetHeight() < 1)
        return 0;
    // The first factor is widened so the whole product is 64-bit: a 16384 x 16384 float RGBA
    // picture takes 4294967296 bytes, too many for an int.
    return qint64(image.GetWidth()) * image.GetHeight() * WebChannelCount(image.GetFormat()) *
           WebBytesPerChannel(image.GetDataType());
}

int WebTextureSizeLimit(const QString& fileName, const QStringList& whiteList, int maxTextureSize)
{
    return whiteList.contains(fileName, Qt::CaseSensitive) ? WebWhiteListedTextureLimit : maxTextureSize;
}

QSize WebTextureSize(int width, int height, int limit)
{
    // The limit applies after rounding, so a side is sure to be a power of two only if the limit
    // is one: side 1000 with limit 1000 rounds to 1024 and ends at 1000.
    return QSize(std::min(limit, NearestPowerOfTwo(width)), std::min(limit, NearestPowerOfTwo(height)));
}

bool IsNearlyGrey(const uint8_t* rgb, size_t pixelCount)
{
    for (size_t pixel = 0; pixel < pixelCount; ++pixel, rgb += 3) {
        const int r = rgb[0], g = rgb[1], b = rgb[2];
        // All three pairs are needed: with 100, 104, 96 green and blue are each within 4 of red
        // but 8 apart.
        if (std::abs(r - g) > 4 || std::abs(r - b) > 4 || std::abs(g - b) > 4)
            return false;
    }
    return true;
}

// What RGBE can stand for: no NaN, nothing below 0, nothing infinite.
static float RgbeChannel(float value)
{
    // NaN needs its own test, because it compares false with everything and std::min would hand it
    // through.
    if (std::isnan(value) || value < 0.0f)
        return 0.0f;
    return std::min(value, FLT_MAX);
}

void EncodeRgbe(const float* rgb, size_t pixelCount, uint8_t* destination)
{
    for (size_t pixel = 0; pixel < pixelCount; ++pixel, rgb += 3, destination += 4) {
        const float r = RgbeChannel(rgb[0]), g = RgbeChannel(rgb[1]), b = RgbeChannel(rgb[2]);
        const float largest = std::max(r, std::max(g, b));
        // Near-black becomes four zero bytes, which also keeps the division by the largest channel
        // below away from zero.
        if (largest < 1e-32f) {
            std::fill(destination, destination + 4, uint8_t(0));
            continue;
        }
        int exponent = 0;
        // The mantissa lies in [0.5, 1), so every channel scaled by f stays below 256.
        const double scale = std::frexp(double(largest), &exponent) * 256.0 / double(largest);
        destination[0] = uint8_t(double(r) * scale);
        destination[1] = uint8_t(double(g) * scale);
        destination[2] = uint8_t(double(b) * scale);
        // The channels share the exponent of the largest: for 1.0, 0.5, 0.25 frexp gives 0.5 and
        // exponent 1, the scale is 128, and the bytes are 128, 64, 32, 129.
        destination[3] = uint8_t(exponent + 128);
    }
}

QByteArray MakeThumbnail(const uint8_t* pixels, int width, int height, int channels)
{
    if (width < 1 || height < 1 || channels < 1 || channels > 4)
        return QByteArray();
    const int thumbWidth = std::min(width, 16), thumbHeight = std::min(height, 16);
    // A width of 100 gives 16 cells of 6 pixels and leaves columns 96 to 99 out; a side below 16
    // gets cells of 1, so its pixels are copied.
    const int cellWidth = width / thumbWidth, cellHeight = height / thumbHeight;
    const uint64_t cellPixels = uint64_t(cellWidth) * uint64_t(cellHeight);
    QByteArray thumbnail(thumbWidth * thumbHeight * channels, Qt::Uninitialized);
    uint8_t* out = reinterpret_cast<uint8_t*>(thumbnail.data());
    for (int row = 0; row < thumbHeight; ++row) {
        for (int column = 0; column < thumbWidth; ++column) {
            uint64_t sums[4] = {0, 0, 0, 0};
            for (int y = row * cellHeight; y < (row + 1) * cellHeight; ++y) {
                // The offset is computed in size_t, so large pictures do not overflow an int.
                const uint8_t* source = pixels + (size_t(y) * size_t(width) + size_t(column) * cellWidth) * channels;
                for (int x = 0; x < cellWidth; ++x)
                    for (int k = 0; k < channels; ++k)
                        sums[k] += *source++;
            }
            for (int k = 0; k < channels; ++k)
                *out++ = uint8_t(sums[k] / cellPixels);
        }
    }
    return thumbnail;
}

bool ShouldTryJpeg(qint64 candidateSize, IImage::eFormat format, bool haveJpegSaver)
{
    // RGBA is ruled out because JPEG stores no alpha.
    return candidateSize > WebJpegMinimumSaving && format != IImage::RGBA && haveJpegSaver;
}

bool JpegWins(qint64 jpegSize, qint64 candidateSize)
{
    // The saving must exceed the minimum: against 10000 bytes a JPEG of 5903 wins and one of 5904
    // does not.
    return jpegSize > 0 && jpegSize + WebJpegMinimumSaving < candidateSize;
}

QString WebTextureLogLine(eWebTextureEncoding encoding, int width, int height, int bits, qint64 size,
                          const QString& fileName)
{
    const char* kind = encoding == eWebTextureEncoding::Hdr    ? "HDR "
                       : encoding == eWebTextureEncoding::Png  ? "png "
                       : encoding == eWebTextureEncoding::Jpeg ? "jpeg "
                                                               : "";
    const QString name = encoding == eWebTextureEncoding::Raw ? fileName : fileName.toHtmlEscaped();
    // asprintf reads %s as UTF-8, hence the conversion of the name.
    return QString::asprintf("Save %stexture %dx%dx%d: %lld %s", kind, width, height, bits,
                             static_cast<long long>(size), name.toUtf8().constData());
}
