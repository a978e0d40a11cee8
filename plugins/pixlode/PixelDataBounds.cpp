#include "PixelDataBounds.h"

#include "PixlodeLimits.h"
#include "TiffSamples.h"

#include "Exceptions.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// deflate's densest coding: a match of 258 bytes from a length code and a distance code of one bit each.
constexpr qint64 DeflateLargestExpansion = 1032;

[[noreturn]] void ThrowDecodeFailure()
{
    throw ImageFormatException(QStringLiteral("FreeImage_LoadFromMemory failed"));
}

// Both amounts in the same unit; only sizes within PixlodeLimits reach here, so neither overflows.
void Require(qint64 needed, qint64 held)
{
    if (needed > held)
        ThrowDecodeFailure();
}

int Byte(const QByteArray& data, qint64 offset)
{
    return quint8(data.constData()[offset]);
}

quint32 Little16(const QByteArray& data, qint64 offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

quint32 Little32(const QByteArray& data, qint64 offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

quint32 Big16(const QByteArray& data, qint64 offset)
{
    return qFromBigEndian<quint16>(data.constData() + offset);
}

quint32 Big32(const QByteArray& data, qint64 offset)
{
    return qFromBigEndian<quint32>(data.constData() + offset);
}

// Uncompressed rows are stored whole, each padded to four bytes (the last one's padding is let off). FreeImage reads
// them from the offset the file header gives, or after the headers for some OS/2 layouts: the nearer one counts.
void CheckBmp(const QByteArray& data)
{
    constexpr qint64 FileHeaderBytes = 14;
    constexpr qint64 CoreHeaderBytes = 12;
    constexpr qint64 InfoHeaderBytes = 40;
    constexpr quint32 Uncompressed = 0;
    constexpr quint32 BitFields = 3;
    constexpr quint32 AlphaBitFields = 6;
    const qint64 size = data.size();
    if (size < FileHeaderBytes + CoreHeaderBytes || !data.startsWith("BM"))
        return;
    const qint64 headerBytes = Little32(data, 14);
    qint64 width = 0;
    qint64 height = 0;
    qint64 bitsPerPixel = 0;
    quint32 compression = Uncompressed;
    if (headerBytes == CoreHeaderBytes) {
        width = Little16(data, 18);
        height = Little16(data, 20);
        bitsPerPixel = Little16(data, 24);
    } else if (headerBytes >= InfoHeaderBytes && size >= FileHeaderBytes + InfoHeaderBytes) {
        width = qint32(Little32(data, 18));
        // Negative for rows stored top down.
        height = std::abs(qint64(qint32(Little32(data, 22))));
        bitsPerPixel = Little16(data, 28);
        compression = Little32(data, 30);
    }
    // Run-length pixels may end the picture anywhere.
    if (compression != Uncompressed && compression != BitFields && compression != AlphaBitFields)
        return;
    if (!PixlodeLimits::IsAcceptedSize(width, height) || bitsPerPixel < 1 || bitsPerPixel > 32)
        return;
    const qint64 rowBytes = (width * bitsPerPixel + 7) / 8;
    const qint64 stride = (rowBytes + 3) / 4 * 4;
    const qint64 pixelStart = std::min<qint64>(Little32(data, 10), FileHeaderBytes + headerBytes);
    Require((height - 1) * stride + rowBytes, size - pixelStart);
}

// The rows inflate to a filter byte and the packed pixels each (interlaced passes take at least as much), and no
// compressed byte inflates beyond deflate's densest coding: the IDAT chunks must hold enough for that.
void CheckPng(const QByteArray& data)
{
    constexpr qint64 SignatureBytes = 8;
    constexpr qint64 ChunkFrameBytes = 12; // length, type and CRC
    constexpr qint64 HeaderBytes = 13;
    const qint64 size = data.size();
    if (size < SignatureBytes + ChunkFrameBytes + HeaderBytes || std::memcmp(data.constData() + 12, "IHDR", 4) != 0)
        return;
    const qint64 width = Big32(data, 16);
    const qint64 height = Big32(data, 20);
    const qint64 depth = Byte(data, 24);
    const int colourType = Byte(data, 25);
    const qint64 channelCount = colourType == 0 || colourType == 3 ? 1
                                : colourType == 2                  ? 3
                                : colourType == 4                  ? 2
                                : colourType == 6                  ? 4
                                                                   : 0;
    if (!PixlodeLimits::IsAcceptedSize(width, height) || channelCount == 0 || depth < 1 || depth > 16)
        return;
    const qint64 inflatedBytes = height * (1 + width * depth * channelCount / 8);
    qint64 compressedBytes = 0;
    for (qint64 offset = SignatureBytes; offset + ChunkFrameBytes <= size;) {
        const qint64 length = Big32(data, offset);
        const char* type = data.constData() + offset + 4;
        if (std::memcmp(type, "IDAT", 4) == 0)
            compressedBytes += std::min(length, size - offset - ChunkFrameBytes);
        else if (std::memcmp(type, "IEND", 4) == 0)
            break;
        offset += ChunkFrameBytes + length;
    }
    Require(inflatedBytes, compressedBytes * DeflateLargestExpansion);
}

// Huffman coding spends at least one bit on every 8 x 8 block of every component: a sequential scan codes each
// block's DC difference and its end with codes of one bit or more, and a progressive file codes each block's DC
// difference in its first DC scan (its AC scans may pass over a run of blocks with one code). Arithmetic coding has
// no such floor: a flat picture of any size codes to a few bytes.
void CheckJpegFrame(const QByteArray& data, qint64 offset)
{
    const qint64 size = data.size();
    if (offset + 8 > size)
        return;
    const qint64 height = Big16(data, offset + 3);
    const qint64 width = Big16(data, offset + 5);
    const qint64 componentCount = Byte(data, offset + 7);
    const qint64 components = offset + 8;
    if (!PixlodeLimits::IsAcceptedSize(width, height) || componentCount < 1 || components + 3 * componentCount > size)
        return;
    qint64 largestHorizontal = 0;
    qint64 largestVertical = 0;
    for (qint64 index = 0; index < componentCount; ++index) {
        const int sampling = Byte(data, components + 3 * index + 1);
        if ((sampling >> 4) == 0 || (sampling & 0x0F) == 0)
            return;
        largestHorizontal = std::max<qint64>(largestHorizontal, sampling >> 4);
        largestVertical = std::max<qint64>(largestVertical, sampling & 0x0F);
    }
    const auto blocksAcross = [](qint64 side, qint64 factor, qint64 largestFactor) {
        const qint64 samples = (side * factor + largestFactor - 1) / largestFactor;
        return (samples + 7) / 8;
    };
    qint64 blockCount = 0;
    for (qint64 index = 0; index < componentCount; ++index) {
        const int sampling = Byte(data, components + 3 * index + 1);
        blockCount += blocksAcross(width, sampling >> 4, largestHorizontal) *
                      blocksAcross(height, sampling & 0x0F, largestVertical);
    }
    Require(blockCount, size * 8);
}

void CheckJpeg(const QByteArray& data)
{
    const sJpegFrame frame = FindJpegFrame(data);
    if (frame.huffman)
        CheckJpegFrame(data, frame.offset);
}

// The compressions libtiff decodes: a strip of any other decodes to nothing, and FreeImage would pass off its
// zeroed picture as the file's.
bool IsDecodableTiffCompression(quint32 compression)
{
    static const quint32 decodable[] = {1,     2,     3,     4,     5,     6,     7,     8,     32766, 32771, 32773,
                                        32809, 32909, 32946, 34661, 34676, 34677, 34887, 34925, 50000, 50001};
    return std::find(std::begin(decodable), std::end(decodable), compression) != std::end(decodable);
}

bool IsFaxCompression(quint32 compression)
{
    constexpr quint32 FaxRunLength = 2;
    constexpr quint32 FaxGroup3 = 3;
    constexpr quint32 FaxGroup4 = 4;
    constexpr quint32 FaxRunLengthWords = 32771;
    return compression == FaxRunLength || compression == FaxGroup3 || compression == FaxGroup4 ||
           compression == FaxRunLengthWords;
}

// The most bytes libtiff can decode from so many bytes of a strip or a tile of rows of rowBytes each; -1 for a
// compression without a bound here (JPEG, LZMA, Zstandard and the rarer ones: some code a flat picture in next to
// nothing).
qint64 TiffMostDecodedBytes(quint32 compression, qint64 bytes, qint64 rowBytes)
{
    constexpr quint32 Uncompressed = 1;
    constexpr quint32 Lzw = 5;
    constexpr quint32 AdobeDeflate = 8;
    constexpr quint32 Deflate = 32946;
    constexpr quint32 PackBits = 32773;
    // Codes of nine bits or more, each giving one string of its table, whose 5119 entries grow a byte at a time.
    constexpr qint64 LzwLongestString = 5119;
    constexpr qint64 LzwShortestCodeBits = 9;
    // A repeat run: a count byte and the byte repeated up to 128 times.
    constexpr qint64 PackBitsLargestExpansion = 64;
    // A fax row takes one code of a bit or more, even a blank row below another.
    if (IsFaxCompression(compression))
        return bytes * 8 * rowBytes;
    switch (compression) {
    case Uncompressed:
        return bytes;
    case Lzw:
        return (bytes * 8 / LzwShortestCodeBits + 1) * LzwLongestString;
    case AdobeDeflate:
    case Deflate:
        return bytes * DeflateLargestExpansion;
    case PackBits:
        return bytes * PackBitsLargestExpansion;
    default:
        return -1;
    }
}

// The strips (or tiles) hold at least the packed samples of every row, of the luma alone where chroma is subsampled.
// Each holds its byte count at most, and never more than the file has past its offset; without compression libtiff
// may ignore the counts and read what the rows need, so only the file's end counts. A strip without an offset holds
// nothing: libtiff reads it from the start of the file, or fails for want of the tag.
void CheckTiff(const QByteArray& data)
{
    constexpr quint16 WidthTag = 256;
    constexpr quint16 HeightTag = 257;
    constexpr quint16 BitsPerSampleTag = 258;
    constexpr quint16 CompressionTag = 259;
    constexpr quint16 PhotometricTag = 262;
    constexpr quint16 StripOffsetsTag = 273;
    constexpr quint16 SamplesPerPixelTag = 277;
    constexpr quint16 RowsPerStripTag = 278;
    constexpr quint16 StripByteCountsTag = 279;
    constexpr quint16 PlanarConfigurationTag = 284;
    constexpr quint16 TileWidthTag = 322;
    constexpr quint16 TileLengthTag = 323;
    constexpr quint16 TileOffsetsTag = 324;
    constexpr quint16 TileByteCountsTag = 325;
    constexpr quint32 Uncompressed = 1;
    constexpr quint32 YCbCr = 6;
    constexpr quint32 SeparatePlanes = 2;
    // Lower than any the library takes, so that the products stay small.
    constexpr qint64 MostBitsPerSample = 64;
    constexpr qint64 MostSamplesPerPixel = 64;
    const TiffDirectory directory(data);
    const qint64 width = directory.FirstValue(WidthTag, 0);
    const qint64 height = directory.FirstValue(HeightTag, 0);
    const quint32 compression = directory.FirstValue(CompressionTag, Uncompressed);
    if (!PixlodeLimits::IsAcceptedSize(width, height))
        return;
    if (!IsDecodableTiffCompression(compression))
        ThrowDecodeFailure();
    const qint64 bitsPerSample = std::min<qint64>(directory.FirstValue(BitsPerSampleTag, 1), MostBitsPerSample);
    // libtiff decodes fax codes into one-bit samples alone; FreeImage would pass off any wider picture, zeroed, as
    // the file's.
    if (IsFaxCompression(compression) && bitsPerSample != 1)
        ThrowDecodeFailure();
    if (TiffMostDecodedBytes(compression, 0, 0) < 0)
        return;
    const qint64 samplesPerPixel =
        directory.FirstValue(PhotometricTag, 0) == YCbCr
            ? 1
            : std::min<qint64>(directory.FirstValue(SamplesPerPixelTag, 1), MostSamplesPerPixel);
    const qint64 rowBytes = width * bitsPerSample * samplesPerPixel / 8;
    const qint64 neededBytes = height * rowBytes;

    // libtiff reads an offset and a byte count for each strip or tile the picture has, and no more.
    const qint64 tileWidth = directory.FirstValue(TileWidthTag, 0);
    const qint64 tileHeight = directory.FirstValue(TileLengthTag, 0);
    const qint64 rowsPerStrip = std::min<qint64>(directory.FirstValue(RowsPerStripTag, quint32(height)), height);
    const qint64 planeCount = directory.FirstValue(PlanarConfigurationTag, 1) == SeparatePlanes
                                  ? directory.FirstValue(SamplesPerPixelTag, 1)
                                  : 1;
    qint64 chunkCount = std::numeric_limits<quint32>::max();
    if (tileWidth > 0 && tileHeight > 0)
        chunkCount = (width + tileWidth - 1) / tileWidth * ((height + tileHeight - 1) / tileHeight) * planeCount;
    else if (rowsPerStrip > 0)
        chunkCount = (height + rowsPerStrip - 1) / rowsPerStrip * planeCount;
    std::vector<quint32> offsets = directory.Values(TileOffsetsTag, chunkCount);
    std::vector<quint32> byteCounts = directory.Values(TileByteCountsTag, chunkCount);
    if (offsets.empty()) {
        offsets = directory.Values(StripOffsetsTag, chunkCount);
        byteCounts = directory.Values(StripByteCountsTag, chunkCount);
    }
    if (compression == Uncompressed)
        byteCounts.clear();
    const qint64 size = data.size();
    qint64 heldBytes = 0;
    for (size_t index = 0; index < offsets.size(); ++index) {
        const qint64 pastOffset = std::max<qint64>(size - offsets[index], 0);
        heldBytes += index < byteCounts.size() ? std::min<qint64>(byteCounts[index], pastOffset) : pastOffset;
        // Early, so that the sum stays small.
        if (TiffMostDecodedBytes(compression, heldBytes, rowBytes) >= neededBytes)
            return;
    }
    Require(neededBytes, TiffMostDecodedBytes(compression, heldBytes, rowBytes));
}

} // namespace

// Walks the markers as libjpeg does, up to the frame header; anything it would refuse is left to it.
sJpegFrame FindJpegFrame(const QByteArray& data)
{
    const qint64 size = data.size();
    qint64 offset = 2;
    for (;;) {
        // libjpeg passes over stray bytes before a marker and over repeated 0xFF bytes.
        while (offset < size && Byte(data, offset) != 0xFF)
            ++offset;
        while (offset < size && Byte(data, offset) == 0xFF)
            ++offset;
        if (offset >= size)
            return {};
        const int marker = Byte(data, offset);
        ++offset;
        // libjpeg skips the segments of the markers it knows; at any other FreeImage lets its error pass, and libjpeg
        // reads on from the next 0xFF without skipping a length.
        const bool hasSegment = (marker >= 0xC0 && marker <= 0xCF) || (marker >= 0xDA && marker <= 0xDD) ||
                                (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        if (!hasSegment && marker != 0xD9)
            continue;
        // Pixels or the end before any frame header.
        if (marker == 0xDA || marker == 0xD9 || offset + 2 > size)
            return {};
        const bool huffmanFrame = marker >= 0xC0 && marker <= 0xC7 && marker != 0xC4;
        const bool arithmeticFrame = marker >= 0xC9 && marker <= 0xCF && marker != 0xCC;
        if (huffmanFrame || arithmeticFrame) {
            if (offset + 7 > size)
                return {offset, huffmanFrame, -1, -1};
            return {offset, huffmanFrame, Big16(data, offset + 5), Big16(data, offset + 3)};
        }
        offset += Big16(data, offset);
    }
}

void CheckPixelDataFits(FREE_IMAGE_FORMAT format, const QByteArray& data)
{
    switch (format) {
    case FIF_BMP:
        CheckBmp(data);
        break;
    case FIF_PNG:
        CheckPng(data);
        break;
    case FIF_JPEG:
        CheckJpeg(data);
        break;
    case FIF_TIFF:
        CheckTiff(data);
        break;
    default:
        break;
    }
}

qint64 RadianceMinimumPixelBytes(qint64 width, qint64 height)
{
    constexpr qint64 ChannelCount = 4;
    constexpr qint64 LineMarkerBytes = 4;
    constexpr qint64 RunBytes = 2;
    constexpr qint64 LongestRun = 127;
    constexpr qint64 ShortestRunLengthLine = 8;
    constexpr qint64 LongestRunLengthLine = 0x7FFF;
    const bool runLength = width >= ShortestRunLengthLine && width <= LongestRunLengthLine;
    const qint64 lineBytes = runLength
                                 ? LineMarkerBytes + ChannelCount * RunBytes * ((width + LongestRun - 1) / LongestRun)
                                 : ChannelCount * width;
    return height * lineBytes;
}
