#include "HeaderChecks.h"

#include "PixelDataBounds.h"
#include "PixlodeLimits.h"
#include "TiffSamples.h"

#include "Exceptions.h"
#include "IImageLoader.h"

#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

const char* const DecodeFailure = "FreeImage_LoadFromMemory failed";

QString TooLargeText(const QString& widthText, const QString& heightText)
{
    return QStringLiteral("Image size %1x%2 is too large").arg(widthText, heightText);
}

// Both refusals of a declared size, in the header's own digits.
void CheckSize(qint64 width, qint64 height, int maxSide, const QString& widthText, const QString& heightText)
{
    const QString text = TooLargeText(widthText, heightText);
    if (width > maxSide || height > maxSide)
        throw ImageTooLargeException(text);
    if (!PixlodeLimits::IsAcceptedSize(width, height))
        throw ImageFormatException(text);
}

// A name of at most 255 characters ending with its null byte, inside the data.
bool SkipName(const QByteArray& data, int& offset, bool& empty)
{
    const int end = data.indexOf('\0', offset);
    if (end < 0 || end - offset > 255)
        return false;
    empty = end == offset;
    offset = end + 1;
    return true;
}

// OpenEXR reads an attribute of a known type by its type, not by the size the file gives: a size that disagrees
// leaves the reader out of step with the file, and a channel list without its closing null byte reads on past its
// attribute, without end. So both must agree before the library sees the header.
bool IsConsistentExrAttribute(const QByteArray& type, const char* value, int size)
{
    static const struct
    {
        const char* type;
        int size;
    } fixedSizes[] = {{"box2i", 16},      {"box2f", 16},
                      {"compression", 1}, {"lineOrder", 1},
                      {"envmap", 1},      {"deepImageState", 1},
                      {"float", 4},       {"double", 8},
                      {"int", 4},         {"v2i", 8},
                      {"v2f", 8},         {"v2d", 16},
                      {"v3i", 12},        {"v3f", 12},
                      {"v3d", 24},        {"m33f", 36},
                      {"m33d", 72},       {"m44f", 64},
                      {"m44d", 128},      {"chromaticities", 32},
                      {"keycode", 28},    {"timecode", 8},
                      {"rational", 8},    {"tiledesc", 9}};
    for (const auto& fixed : fixedSizes) {
        if (type == fixed.type)
            return size == fixed.size;
    }
    if (type != "chlist")
        return true;
    // Channels: a name, its null byte and 16 bytes of description each, then an empty name.
    constexpr int DescriptionBytes = 16;
    int offset = 0;
    for (;;) {
        const void* end = std::memchr(value + offset, '\0', size_t(size - offset));
        if (!end)
            return false;
        const int nameLength = int(static_cast<const char*>(end) - (value + offset));
        if (nameLength == 0)
            return offset + 1 == size;
        offset += nameLength + 1 + DescriptionBytes;
        if (nameLength > 255 || offset >= size)
            return false;
    }
}

// What one OpenEXR header says about its layout, checked once the header has ended.
struct sExrPart
{
    // Of the data window; a header without one keeps the library's default window of 64 x 64.
    qint64 width = 64;
    qint64 height = 64;
    // Where the data window's value starts in the file, and whether its corner lies left of or above the origin.
    int windowOffset = -1;
    bool windowBeforeOrigin = false;
    bool tiled = false;
    bool hasTiles = false;
    quint32 tileWidth = 0;
    quint32 tileHeight = 0;
    int levelMode = 0;
    int roundingMode = 0;
};

enum eExrLevelMode
{
    OneLevel = 0,
    MipmapLevels = 1,
    RipmapLevels = 2
};

enum eExrLevelRounding
{
    RoundDown = 0,
    RoundUp = 1
};

// The levels along a side, as the library counts them: the halvings down to one pixel, plus one.
int ExrLevelCount(qint64 side, int rounding)
{
    int halvings = 0;
    bool remainder = false;
    for (; side > 1; side >>= 1) {
        remainder = remainder || (side & 1);
        ++halvings;
    }
    return halvings + (rounding == RoundUp && remainder ? 1 : 0) + 1;
}

// The tiles across one side of one level.
qint64 ExrTilesAcross(qint64 side, int level, int rounding, quint32 tileSide)
{
    const qint64 scale = qint64(1) << level;
    const qint64 levelSide = std::max<qint64>(1, rounding == RoundUp ? (side + scale - 1) / scale : side / scale);
    return (levelSide + tileSide - 1) / tileSide;
}

// Every tile of every level, each of which has its offset in the file's table.
qint64 ExrTileCount(const sExrPart& part)
{
    const auto tilesAcross = [&](qint64 side, int level, quint32 tileSide) {
        return ExrTilesAcross(side, level, part.roundingMode, tileSide);
    };
    if (part.levelMode == OneLevel)
        return tilesAcross(part.width, 0, part.tileWidth) * tilesAcross(part.height, 0, part.tileHeight);
    if (part.levelMode == MipmapLevels) {
        qint64 count = 0;
        const int levelCount = ExrLevelCount(std::max(part.width, part.height), part.roundingMode);
        for (int level = 0; level < levelCount; ++level)
            count += tilesAcross(part.width, level, part.tileWidth) * tilesAcross(part.height, level, part.tileHeight);
        return count;
    }
    qint64 across = 0;
    qint64 down = 0;
    for (int level = 0; level < ExrLevelCount(part.width, part.roundingMode); ++level)
        across += tilesAcross(part.width, level, part.tileWidth);
    for (int level = 0; level < ExrLevelCount(part.height, part.roundingMode); ++level)
        down += tilesAcross(part.height, level, part.tileHeight);
    return across * down;
}

// A tiled part's tiles: at least a pixel, in a level and rounding mode the library knows. A tile may be larger than
// the picture (the library's own writer makes 16 x 16 tiles for a 19 x 11 picture), but the library sizes its tile
// buffers by the tile, so a tile stays within what a picture may be. Returns how many offsets its table holds, 0 for
// a part that is not tiled.
qint64 CheckExrTiles(const sExrPart& part, const ImageFormatException& decodeFailure)
{
    if (!part.tiled || !part.hasTiles)
        return 0;
    if (!PixlodeLimits::IsAcceptedSize(part.tileWidth, part.tileHeight) || part.levelMode > RipmapLevels ||
        part.roundingMode > RoundUp)
        throw decodeFailure;
    return ExrTileCount(part);
}

// Every attribute of every header present and consistent, each header closed by its null byte, every data window
// within our limits and every tiled part's tiles sane, their offsets within the file: the library sizes its tables
// by the window and the tiles before it gives us the header. Returns the offsets of the data windows of tiled parts
// whose corner lies left of or above the origin.
std::vector<int> CheckExrHeader(const QByteArray& data, int maxSide)
{
    const ImageFormatException decodeFailure(QString::fromLatin1(DecodeFailure));
    constexpr int PreambleBytes = 8;
    constexpr quint32 TiledFlag = 0x200;
    constexpr quint32 MultipartFlag = 0x1000;
    constexpr qint64 OffsetBytes = 8;
    if (data.size() < PreambleBytes)
        throw decodeFailure;
    const quint32 flags = qFromLittleEndian<quint32>(data.constData() + 4);
    const bool multipart = flags & MultipartFlag;
    // Offsets that the tables after the headers must hold.
    qint64 offsetCount = 0;
    std::vector<int> windowsToMove;
    sExrPart part;
    part.tiled = !multipart && (flags & TiledFlag);
    int offset = PreambleBytes;
    for (;;) {
        const int nameStart = offset;
        bool emptyName = false;
        if (!SkipName(data, offset, emptyName))
            throw decodeFailure;
        if (emptyName) {
            offsetCount += CheckExrTiles(part, decodeFailure);
            if (part.tiled && part.windowBeforeOrigin)
                windowsToMove.push_back(part.windowOffset);
            part = sExrPart();
            // A multi-part file lists its headers one after the other and ends them with an empty one.
            if (!multipart || (offset < data.size() && data[offset] == '\0')) {
                if (offsetCount * OffsetBytes > data.size() - offset)
                    throw decodeFailure;
                return windowsToMove;
            }
            if (offset >= data.size())
                throw decodeFailure;
            continue;
        }
        const QByteArray name = data.mid(nameStart, offset - nameStart - 1);
        const int typeStart = offset;
        bool emptyType = false;
        if (!SkipName(data, offset, emptyType) || emptyType || data.size() - offset < 4)
            throw decodeFailure;
        const QByteArray type = data.mid(typeStart, offset - typeStart - 1);
        const qint32 size = qFromLittleEndian<qint32>(data.constData() + offset);
        offset += 4;
        const char* value = data.constData() + offset;
        if (size < 0 || size > data.size() - offset || !IsConsistentExrAttribute(type, value, size))
            throw decodeFailure;
        if (name == "dataWindow" && type == "box2i") {
            part.width = qint64(qFromLittleEndian<qint32>(value + 8)) - qFromLittleEndian<qint32>(value) + 1;
            part.height = qint64(qFromLittleEndian<qint32>(value + 12)) - qFromLittleEndian<qint32>(value + 4) + 1;
            if (part.width < 1 || part.height < 1)
                throw decodeFailure;
            CheckDeclaredSize(part.width, part.height, maxSide);
            part.windowOffset = offset;
            part.windowBeforeOrigin = qFromLittleEndian<qint32>(value) < 0 || qFromLittleEndian<qint32>(value + 4) < 0;
        } else if (name == "tiles" && type == "tiledesc") {
            part.hasTiles = true;
            part.tileWidth = qFromLittleEndian<quint32>(value);
            part.tileHeight = qFromLittleEndian<quint32>(value + 4);
            part.levelMode = quint8(value[8]) & 0x0F;
            part.roundingMode = quint8(value[8]) >> 4;
        } else if (name == "type" && multipart) {
            const QByteArray partType(value, size);
            part.tiled = partType == "tiledimage" || partType == "deeptile";
        } else if (name == "chunkCount" && type == "int" && multipart) {
            // A multi-part file's table of chunk offsets is sized by this count, a tiled part's tiles by the tiles:
            // both count.
            const qint32 chunkCount = qFromLittleEndian<qint32>(value);
            if (chunkCount < 0)
                throw decodeFailure;
            offsetCount += chunkCount;
        }
        offset += size;
    }
}

// A decimal count as sscanf's %d starts to read one: blanks, an optional sign, digits. The text is kept for the
// message; the value saturates far beyond any accepted side, so that no count overflows.
struct sCount
{
    QByteArray text;
    qint64 value = 0;
};

bool ReadCount(const QByteArray& line, int& offset, sCount& count)
{
    while (offset < line.size() && std::isspace(static_cast<unsigned char>(line[offset])))
        ++offset;
    const int start = offset;
    const bool negative = offset < line.size() && line[offset] == '-';
    if (offset < line.size() && (line[offset] == '-' || line[offset] == '+'))
        ++offset;
    const int firstDigit = offset;
    count.value = 0;
    while (offset < line.size() && std::isdigit(static_cast<unsigned char>(line[offset]))) {
        count.value = std::min<qint64>(count.value * 10 + (line[offset] - '0'), PixlodeLimits::MaxSide * 16);
        ++offset;
    }
    if (negative)
        count.value = -count.value;
    count.text = line.mid(start, offset - start);
    return offset > firstDigit;
}

bool SkipLiteral(const QByteArray& line, int& offset, const char* literal)
{
    const int length = int(std::strlen(literal));
    if (line.mid(offset, length) != literal)
        return false;
    offset += length;
    return true;
}

// A resolution line in one of the two orders the library reads ("-Y rows +X columns", "+X a +Y b").
bool ReadResolution(const QByteArray& line, const char* first, const char* second, sCount& a, sCount& b)
{
    int offset = 0;
    if (!SkipLiteral(line, offset, first) || !ReadCount(line, offset, a))
        return false;
    while (offset < line.size() && std::isspace(static_cast<unsigned char>(line[offset])))
        ++offset;
    return SkipLiteral(line, offset, second) && ReadCount(line, offset, b);
}

// Walks the header as the library does: lines of fewer than 256 bytes, read as C strings, up to the first line that
// is empty or starts with a NUL; the resolution line follows it.
void CheckRadianceResolution(const QByteArray& data, int maxSide)
{
    // The library reads lines into a buffer of 256 bytes and does not end a longer one.
    constexpr int MaxLineBytes = 255;
    int lineStart = 0;
    QByteArray line;
    const auto nextLine = [&]() {
        if (lineStart >= data.size())
            return false;
        const int newline = data.indexOf('\n', lineStart);
        const int lineEnd = newline < 0 ? data.size() : newline + 1;
        if (lineEnd - lineStart >= MaxLineBytes)
            throw ImageFormatException(QString::fromLatin1(DecodeFailure));
        line = data.mid(lineStart, lineEnd - lineStart);
        lineStart = lineEnd;
        const int nul = line.indexOf('\0');
        if (nul >= 0)
            line.truncate(nul);
        return true;
    };
    if (!nextLine())
        return;
    do {
        if (!nextLine())
            return;
    } while (!line.isEmpty() && line != "\n");
    if (!nextLine())
        return;
    sCount a, b;
    if (!ReadResolution(line, "-Y", "+X", a, b) && !ReadResolution(line, "+X", "+Y", a, b))
        return;
    if (a.value < 1 || b.value < 1)
        throw ImageFormatException(QString::fromLatin1(DecodeFailure));
    CheckSize(b.value, a.value, maxSide, QString::fromLatin1(b.text), QString::fromLatin1(a.text));
    // The library allocates the whole picture before it reads a pixel.
    if (RadianceMinimumPixelBytes(b.value, a.value) > data.size() - lineStart)
        throw ImageFormatException(QString::fromLatin1(DecodeFailure));
}

// The library misreads the tiles of a part whose data window starts above the origin, and tiles count from the
// window's corner whatever it is: the same picture with its windows moved to the origin decodes safely.
QByteArray WithWindowsAtTheOrigin(const QByteArray& data, const std::vector<int>& windowOffsets)
{
    QByteArray moved = data;
    for (const int offset : windowOffsets) {
        char* box = moved.data() + offset;
        const qint32 left = qFromLittleEndian<qint32>(box);
        const qint32 top = qFromLittleEndian<qint32>(box + 4);
        // The sides were checked: neither end overflows.
        qToLittleEndian<qint32>(0, box);
        qToLittleEndian<qint32>(0, box + 4);
        qToLittleEndian<qint32>(qFromLittleEndian<qint32>(box + 8) - left, box + 8);
        qToLittleEndian<qint32>(qFromLittleEndian<qint32>(box + 12) - top, box + 12);
    }
    return moved;
}

// The first directory's samples per pixel, bits per sample and planar configuration. Several samples of fewer than
// eight bits each, or samples of fewer than eight bits stored plane by plane, fail an assertion in the library, which
// ends the process; no layout it decodes has them.
void CheckTiffSampleLayout(const QByteArray& data)
{
    constexpr quint16 PlanarConfigurationTag = 284;
    constexpr quint32 SeparatePlanes = 2;
    const sTiffSamples samples = ReadTiffSamples(data);
    const bool separatePlanes = TiffDirectory(data).FirstValue(PlanarConfigurationTag, 1) == SeparatePlanes;
    if (samples.bitsPerSample < 8 && (samples.samplesPerPixel > 1 || separatePlanes))
        throw ImageFormatException(QString::fromLatin1(DecodeFailure));
}

// The frame's size, and whether the bytes can hold its blocks: FreeImage's header-only decode already starts
// libjpeg's decompression, which takes the coefficients of a whole progressive picture at once.
void CheckJpegFrameHeader(const QByteArray& data, int maxSide)
{
    const sJpegFrame frame = FindJpegFrame(data);
    if (frame.width < 0)
        return;
    CheckDeclaredSize(frame.width, frame.height, maxSide);
    CheckPixelDataFits(FIF_JPEG, data);
}

} // namespace

QByteArray CheckHeaderBeforeDecoding(FREE_IMAGE_FORMAT format, const QByteArray& data, int maxSide)
{
    if (format == FIF_EXR) {
        const std::vector<int> windowsToMove = CheckExrHeader(data, maxSide);
        if (!windowsToMove.empty())
            return WithWindowsAtTheOrigin(data, windowsToMove);
    }
    if (format == FIF_HDR)
        CheckRadianceResolution(data, maxSide);
    if (format == FIF_TIFF)
        CheckTiffSampleLayout(data);
    if (format == FIF_JPEG)
        CheckJpegFrameHeader(data, maxSide);
    return data;
}

void CheckDeclaredSize(qint64 width, qint64 height, int maxSide)
{
    CheckSize(width, height, maxSide, QString::number(width), QString::number(height));
}

void CheckCallerMaxSide(qint64 width, qint64 height, int maxSide)
{
    if (width > maxSide || height > maxSide)
        throw ImageTooLargeException(TooLargeText(QString::number(width), QString::number(height)));
}
