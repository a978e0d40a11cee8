#include "RunLengthBmp.h"

#include "PixlodeLimits.h"

#include "Exceptions.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr qint64 FileHeaderBytes = 14;
constexpr qint64 SmallestInfoHeaderBytes = 40;
constexpr quint32 RunLength8 = 1;
constexpr quint32 RunLength4 = 2;

// Escapes: a zero count followed by one of these, or by the length of an absolute run.
constexpr int EndOfLine = 0;
constexpr int EndOfBitmap = 1;
constexpr int Delta = 2;

quint32 Read32(const QByteArray& data, qint64 offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

quint16 Read16(const QByteArray& data, qint64 offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

// The text every raster loader gives for a file it cannot decode, whoever decodes it.
[[noreturn]] void ThrowDamaged()
{
    throw ImageFormatException(QStringLiteral("FreeImage_LoadFromMemory failed"));
}

// Index value for pixel x of a bitmap row, which packs two a byte at 4 bits a pixel, high nibble first.
void Put(BYTE* line, bool fourBits, int x, int value)
{
    if (!fourBits) {
        line[x] = BYTE(value);
        return;
    }
    BYTE& pair = line[x / 2];
    pair = (x & 1) ? BYTE((pair & 0xF0) | value) : BYTE((pair & 0x0F) | (value << 4));
}

// Index i of an absolute run: RLE4 packs two a byte, high nibble first.
int IndexOf(const uchar* indices, bool fourBits, int i)
{
    if (!fourBits)
        return indices[i];
    const uchar pair = indices[i / 2];
    return (i & 1) ? (pair & 0x0F) : (pair >> 4);
}

} // namespace

bool IsRunLengthBmp(const QByteArray& data)
{
    if (data.size() < FileHeaderBytes + SmallestInfoHeaderBytes || !data.startsWith("BM"))
        return false;
    const quint32 compression = Read32(data, 30);
    return Read32(data, 14) >= SmallestInfoHeaderBytes && (compression == RunLength8 || compression == RunLength4);
}

BitmapPtr DecodeRunLengthBmp(const QByteArray& data)
{
    if (!IsRunLengthBmp(data))
        ThrowDamaged();
    const qint64 size = data.size();
    const qint64 pixelOffset = Read32(data, 10);
    const qint64 infoHeaderBytes = Read32(data, 14);
    const qint64 width = qint32(Read32(data, 18));
    const qint64 height = qint32(Read32(data, 22));
    const int bitsPerPixel = Read16(data, 28);
    const bool fourBits = Read32(data, 30) == RunLength4;
    const quint32 coloursUsed = Read32(data, 46);
    // Run-length rows are always stored bottom up.
    if (width < 1 || height < 1 || bitsPerPixel != (fourBits ? 4 : 8))
        ThrowDamaged();
    if (!PixlodeLimits::IsAcceptedSize(width, height))
        throw ImageFormatException(QStringLiteral("Image size %1x%2 is too large").arg(width).arg(height));
    const qint64 largestPalette = qint64(1) << bitsPerPixel;
    const qint64 paletteCount = coloursUsed == 0 ? largestPalette : std::min<qint64>(coloursUsed, largestPalette);
    const qint64 paletteStart = FileHeaderBytes + infoHeaderBytes;
    if (paletteStart + paletteCount * 4 > size)
        ThrowDamaged();
    // As FreeImage reads it: an offset that points into the palette means the pixels follow it.
    qint64 at = std::max(pixelOffset, paletteStart + paletteCount * 4);

    BitmapPtr bitmap(FreeImage_Allocate(int(width), int(height), bitsPerPixel));
    if (!bitmap)
        throw std::bad_alloc();
    std::memset(FreeImage_GetBits(bitmap.get()), 0, size_t(FreeImage_GetPitch(bitmap.get())) * size_t(height));
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
    for (qint64 index = 0; index < paletteCount; ++index) {
        const char* entry = data.constData() + paletteStart + index * 4;
        palette[index] = {BYTE(entry[0]), BYTE(entry[1]), BYTE(entry[2]), 0};
    }

    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const int columns = int(width);
    int x = 0;
    int y = 0;
    while (y < height) {
        if (size - at < 2)
            ThrowDamaged();
        const int count = bytes[at];
        const int code = bytes[at + 1];
        at += 2;
        BYTE* line = FreeImage_GetScanLine(bitmap.get(), y);
        if (count > 0) {
            // A run of count pixels: one index, or in RLE4 the two of the code byte by turns, high nibble first.
            const int even = fourBits ? code >> 4 : code;
            const int odd = fourBits ? code & 0x0F : code;
            for (int i = 0; i < count && x + i < columns; ++i)
                Put(line, fourBits, x + i, (i & 1) ? odd : even);
            x = std::min(x + count, columns);
            continue;
        }
        switch (code) {
        case EndOfLine:
            x = 0;
            ++y;
            break;
        case EndOfBitmap:
            return bitmap;
        case Delta:
            if (size - at < 2)
                ThrowDamaged();
            x = std::min(x + bytes[at], columns);
            y += bytes[at + 1];
            at += 2;
            break;
        default: {
            // Absolute: code indices as they are, padded to a whole number of 16-bit words.
            const qint64 indexBytes = fourBits ? (code + 1) / 2 : code;
            if (size - at < indexBytes)
                ThrowDamaged();
            for (int i = 0; i < code && x + i < columns; ++i)
                Put(line, fourBits, x + i, IndexOf(bytes + at, fourBits, i));
            x = std::min(x + code, columns);
            at += indexBytes + (indexBytes & 1);
            break;
        }
        }
    }
    return bitmap;
}
