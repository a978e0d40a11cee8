#include "PsdReader.h"

#include "PixlodeLimits.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {
constexpr size_t HeaderBytes = 26;
constexpr quint32 ResourceSignature = 0x3842494D; // "8BIM"
constexpr int MaxNumberBytes = 4;

enum eCompression
{
    Raw = 0,
    RunLength = 1
};

enum eResource
{
    OldHeader = 1000,
    Resolution = 1005,
    DisplayInformation = 1007,
    OldThumbnail = 1033,
    DocumentRights = 1034,
    Thumbnail = 1036,
    GlobalAngle = 1037,
    IccProfile = 1039,
    UntaggedProfile = 1041,
    ColourCount = 1046,
    TransparentIndex = 1047
};

// Six counts and two 16-bit fields ahead of a thumbnail's picture data.
constexpr quint64 ThumbnailHeaderBytes = 28;

[[noreturn]] void Fail(const char* section)
{
    throw std::runtime_error(std::string("PSD image loading error: error in ") + section);
}

// Every read of the file goes through here, so no count taken from the file can move it past the end.
class PsdCursor
{
public:
    PsdCursor(const uchar* data, size_t size) : m_pData(data), m_iBytesLeft(size) {}

    size_t GetBytesLeft() const { return m_iBytesLeft; }
    bool IsAtEnd() const { return m_iBytesLeft == 0; }
    const uchar* GetPosition() const { return m_pData; }

    // A big-endian number of up to four bytes; where the file ends earlier, made of the bytes it still has.
    quint32 ReadNumber(int byteCount)
    {
        Q_ASSERT(byteCount >= 1 && byteCount <= MaxNumberBytes);
        const size_t takenCount = std::min(size_t(byteCount), m_iBytesLeft);
        quint32 value = 0;
        for (size_t index = 0; index < takenCount; ++index)
            value = (value << 8) | m_pData[index];
        Advance(takenCount);
        return value;
    }

    // Moves over byteCount bytes, or to the end of the file.
    void Skip(quint64 byteCount) { Advance(size_t(std::min(byteCount, quint64(m_iBytesLeft)))); }

    // The next byteCount bytes; null, with nothing consumed, when fewer are left.
    const uchar* Take(size_t byteCount)
    {
        if (byteCount > m_iBytesLeft)
            return nullptr;
        const uchar* taken = m_pData;
        Advance(byteCount);
        return taken;
    }

private:
    void Advance(size_t byteCount)
    {
        m_pData += byteCount;
        m_iBytesLeft -= byteCount;
    }

    const uchar* m_pData;
    size_t m_iBytesLeft;
};

void ReadHeader(PsdCursor& cursor, PsdPicture& picture)
{
    // The signature has been checked already.
    cursor.Skip(4);
    const quint32 version = cursor.ReadNumber(2);
    const uchar* reserved = cursor.Take(6);
    const bool isReservedZero = std::all_of(reserved, reserved + 6, [](uchar byte) { return byte == 0; });
    picture.channelCount = quint16(cursor.ReadNumber(2));
    picture.height = cursor.ReadNumber(4);
    picture.width = cursor.ReadNumber(4);
    picture.depth = quint16(cursor.ReadNumber(2));
    picture.mode = quint16(cursor.ReadNumber(2));
    if (version != 1 || !isReservedZero || picture.channelCount < 1 ||
        picture.channelCount > PixlodeLimits::MaxPsdChannels ||
        !PixlodeLimits::IsAcceptedSize(picture.width, picture.height))
        Fail("file header");
}

// The resources whose data is read by a fixed layout, which need not match their size field; the reader goes on
// right after the layout. Zero for the resources skipped by their size.
quint64 FixedLayoutBytes(quint32 id)
{
    switch (id) {
    case OldHeader:
        return 10;
    case Resolution:
        return 16;
    case DisplayInformation:
        return 14;
    case DocumentRights:
    case ColourCount:
    case TransparentIndex:
        return 2;
    case GlobalAngle:
        return 4;
    default:
        return 0;
    }
}

// 16.16 fixed point.
float ReadResolution(PsdCursor& cursor)
{
    const float resolution = float(cursor.ReadNumber(4)) / 65536.0f;
    // Its unit, then the unit of the side.
    cursor.Skip(4);
    return resolution;
}

// The section is valid when the bytes its blocks account for add up to its length exactly; a block's own count
// can differ from the bytes the file still has, so the count is kept apart from the cursor.
void ReadResources(PsdCursor& cursor, PsdPicture& picture)
{
    const quint64 sectionBytes = cursor.ReadNumber(4);
    quint64 countedBytes = 0;
    while (countedBytes < sectionBytes && !cursor.IsAtEnd()) {
        countedBytes += 4;
        if (cursor.ReadNumber(4) != ResourceSignature)
            continue;
        const quint32 id = cursor.ReadNumber(2);
        const quint32 nameBytes = cursor.ReadNumber(1);
        // The name's length byte and the name together take an even number of bytes.
        const quint32 paddedNameBytes = nameBytes % 2 == 0 ? nameBytes + 1 : nameBytes;
        cursor.Skip(paddedNameBytes);
        quint64 dataBytes = cursor.ReadNumber(4);
        dataBytes += dataBytes % 2;
        countedBytes += 2 + 1 + paddedNameBytes + 4;
        if (dataBytes == 0)
            continue;

        if (id == IccProfile) {
            // The profile's own size field says how long it is, not the block's.
            const uchar* profile = cursor.GetPosition();
            const size_t bytesLeftBefore = cursor.GetBytesLeft();
            const quint64 profileBytes = cursor.ReadNumber(4);
            if (profileBytes < 4 || countedBytes + profileBytes > sectionBytes)
                Fail("image resource");
            cursor.Skip(profileBytes - 4);
            picture.iccProfile.assign(profile, profile + (bytesLeftBefore - cursor.GetBytesLeft()));
            countedBytes += profileBytes;
        } else if (id == Resolution) {
            picture.horizontalResolution = ReadResolution(cursor);
            picture.verticalResolution = ReadResolution(cursor);
            countedBytes += FixedLayoutBytes(id);
        } else if (const quint64 layoutBytes = FixedLayoutBytes(id)) {
            cursor.Skip(layoutBytes);
            countedBytes += layoutBytes;
        } else {
            if ((id == OldThumbnail || id == Thumbnail) && dataBytes < ThumbnailHeaderBytes)
                Fail("image resource");
            if (id == UntaggedProfile)
                picture.iccProfile.clear();
            cursor.Skip(dataBytes);
            countedBytes += dataBytes;
        }
    }
    if (countedBytes != sectionBytes)
        Fail("image resource");
}

void SkipLayersAndMasks(PsdCursor& cursor)
{
    if (cursor.GetBytesLeft() < 4)
        Fail("mask info");
    const quint64 sectionBytes = cursor.ReadNumber(4);
    if (sectionBytes > cursor.GetBytesLeft())
        Fail("mask info");
    cursor.Skip(sectionBytes);
}

bool IsReadableDepth(int depth)
{
    return depth == 8 || depth == 16 || depth == 32;
}

bool IsReadableMode(int mode)
{
    switch (mode) {
    case PsdPicture::Grey:
    case PsdPicture::Indexed:
    case PsdPicture::RGB:
    case PsdPicture::CMYK:
    case PsdPicture::Duotone:
    case PsdPicture::Lab:
        return true;
    default:
        return false;
    }
}

// Sample j of the plane goes to sample j * channelCount + channel of the pixels, in native byte order.
template <typename Sample>
void InterleavePlane(const uchar* plane, uchar* pixels, size_t sampleCount, int channel, int channelCount)
{
    uchar* target = pixels + size_t(channel) * sizeof(Sample);
    const size_t pixelBytes = size_t(channelCount) * sizeof(Sample);
    for (size_t index = 0; index < sampleCount; ++index, target += pixelBytes)
        qToUnaligned(qFromBigEndian<Sample>(plane + index * sizeof(Sample)), target);
}

void ReadRawPlanes(PsdCursor& cursor, PsdPicture& picture, size_t sampleCount)
{
    const size_t planeBytes = sampleCount * picture.depth / 8;
    for (int channel = 0; channel < picture.channelCount; ++channel) {
        const uchar* plane = cursor.Take(planeBytes);
        if (!plane)
            Fail("image data");
        if (picture.depth == 8)
            InterleavePlane<quint8>(plane, picture.pixels.get(), sampleCount, channel, picture.channelCount);
        else if (picture.depth == 16)
            InterleavePlane<quint16>(plane, picture.pixels.get(), sampleCount, channel, picture.channelCount);
        else
            InterleavePlane<quint32>(plane, picture.pixels.get(), sampleCount, channel, picture.channelCount);
    }
}

// One channel's plane as a single stream of PackBits runs, which may cross rows. False when the data ends
// before the plane is full or a run would write past its end.
bool DecodeRunLengthPlane(PsdCursor& cursor, uchar* pixels, size_t sampleCount, int channel, int channelCount)
{
    uchar* target = pixels + channel;
    size_t samplesLeft = sampleCount;
    while (samplesLeft > 0) {
        const uchar* header = cursor.Take(1);
        if (!header)
            return false;
        if (*header < 128) {
            const size_t runCount = size_t(*header) + 1;
            const uchar* run = cursor.Take(runCount);
            if (!run || runCount > samplesLeft)
                return false;
            for (size_t index = 0; index < runCount; ++index, target += channelCount)
                *target = run[index];
            samplesLeft -= runCount;
        } else if (*header > 128) {
            const size_t runCount = 257 - size_t(*header);
            const uchar* value = cursor.Take(1);
            if (!value || runCount > samplesLeft)
                return false;
            for (size_t index = 0; index < runCount; ++index, target += channelCount)
                *target = *value;
            samplesLeft -= runCount;
        }
    }
    return true;
}

void ReadRunLengthPlanes(PsdCursor& cursor, PsdPicture& picture, size_t sampleCount)
{
    for (int channel = 0; channel < picture.channelCount; ++channel)
        if (!DecodeRunLengthPlane(cursor, picture.pixels.get(), sampleCount, channel, picture.channelCount))
            Fail("image data");
}

// Every check before pixel memory is taken; leaves the layout pointing at the image data.
void ReadImageLayout(PsdCursor& cursor, PsdLayout& layout)
{
    PsdPicture& picture = layout.picture;
    if (cursor.GetBytesLeft() < 2)
        Fail("image data");
    const quint32 compression = cursor.ReadNumber(2);
    if (compression == Raw) {
        if (!IsReadableDepth(picture.depth))
            Fail("image data");
        if (picture.mode == PsdPicture::Bitmap)
            throw std::runtime_error("Bitmap not supported");
        if (!IsReadableMode(picture.mode))
            Fail("image data");
    } else if (compression != RunLength || picture.depth != 8) {
        Fail("image data");
    }
    // Refused before any pixel memory is taken: the loader has no use for them.
    if (picture.mode == PsdPicture::Indexed || picture.channelCount < PsdColourChannelCount(picture.mode))
        throw std::runtime_error(
            PsdUnsupportedFormatText(picture.mode, picture.depth, picture.channelCount).toStdString());

    // The header's caps keep all of these far from wrapping.
    const quint64 sampleCount = quint64(picture.width) * picture.height;
    const quint64 pixelBytes = sampleCount * picture.channelCount * (picture.depth / 8);
    if (pixelBytes > quint64(PixlodeLimits::MaxPsdPlaneBytes))
        Fail("image data");
    layout.runLength = compression == RunLength;
    if (!layout.runLength) {
        if (pixelBytes > cursor.GetBytesLeft())
            Fail("image data");
    } else {
        // The table of compressed row sizes; ParsePsd decodes the runs as one stream per plane instead.
        const quint64 tableBytes = quint64(picture.channelCount) * picture.height * 2;
        if (tableBytes > cursor.GetBytesLeft())
            Fail("image data");
        layout.rowSizes = cursor.Take(size_t(tableBytes));
        if (pixelBytes > quint64(PixlodeLimits::MaxPsdRunLengthExpansion) * cursor.GetBytesLeft())
            Fail("image data");
    }
    layout.imageData = cursor.GetPosition();
    layout.imageBytes = cursor.GetBytesLeft();
}

template <typename Sample>
void InvertInks(uchar* pixel, size_t pixelCount, size_t pixelBytes, int channelCount)
{
    const int inkCount = std::min(channelCount, 4);
    for (size_t index = 0; index < pixelCount; ++index, pixel += pixelBytes)
        for (int ink = 0; ink < inkCount; ++ink)
            qToUnaligned(Sample(~qFromUnaligned<Sample>(pixel + ink * sizeof(Sample))), pixel + ink * sizeof(Sample));
}

// The file stores ink amounts inverted; extra channels beyond the four inks are not.
void InvertInks(const PsdPicture& picture, uchar* pixels, size_t pixelCount, size_t pixelBytes, int channelCount)
{
    if (picture.mode == PsdPicture::CMYK && picture.depth == 8)
        InvertInks<quint8>(pixels, pixelCount, pixelBytes, channelCount);
    else if (picture.mode == PsdPicture::CMYK && picture.depth == 16)
        InvertInks<quint16>(pixels, pixelCount, pixelBytes, channelCount);
}

// One packed row of byteCount bytes into sampleCount samples; false unless it fills them exactly, with every
// byte used.
bool UnpackRow(const uchar* packed, size_t byteCount, uchar* samples, size_t sampleCount)
{
    const uchar* const packedEnd = packed + byteCount;
    uchar* const samplesEnd = samples + sampleCount;
    while (packed < packedEnd) {
        const uchar header = *packed++;
        if (header < 128) {
            const size_t runCount = size_t(header) + 1;
            if (runCount > size_t(packedEnd - packed) || runCount > size_t(samplesEnd - samples))
                return false;
            std::memcpy(samples, packed, runCount);
            packed += runCount;
            samples += runCount;
        } else if (header > 128) {
            const size_t runCount = 257 - size_t(header);
            if (packed == packedEnd || runCount > size_t(samplesEnd - samples))
                return false;
            std::memset(samples, *packed++, runCount);
            samples += runCount;
        }
    }
    return samples == samplesEnd;
}

template <typename Sample>
void InterleaveRow(const uchar* plane, uchar* target, size_t sampleCount, size_t pixelBytes)
{
    for (size_t index = 0; index < sampleCount; ++index, target += pixelBytes)
        qToUnaligned(qFromBigEndian<Sample>(plane + index * sizeof(Sample)), target);
}

void InterleaveRow(int depth, const uchar* plane, uchar* target, size_t sampleCount, size_t pixelBytes)
{
    if (depth == 8)
        InterleaveRow<quint8>(plane, target, sampleCount, pixelBytes);
    else if (depth == 16)
        InterleaveRow<quint16>(plane, target, sampleCount, pixelBytes);
    else
        InterleaveRow<quint32>(plane, target, sampleCount, pixelBytes);
}
} // namespace

PsdRowDecoder::PsdRowDecoder(const PsdLayout& layout, int channelCount)
    : m_layout(layout), m_iChannelCount(channelCount),
      m_iBlockCount((layout.picture.height + RowsPerBlock - 1) / RowsPerBlock)
{
    Q_ASSERT(channelCount >= 1 && channelCount <= layout.picture.channelCount);
    if (!layout.runLength)
        return;
    // One pass over the table; a block's offsets are then at hand for whichever thread decodes it.
    const quint32 height = layout.picture.height;
    m_aBlockStarts.reserve(size_t(layout.picture.channelCount) * m_iBlockCount);
    const uchar* rowSize = layout.rowSizes;
    size_t offset = 0;
    for (int channel = 0; channel < layout.picture.channelCount; ++channel) {
        for (quint32 row = 0; row < height; ++row, rowSize += 2) {
            if (row % RowsPerBlock == 0)
                m_aBlockStarts.push_back(offset);
            offset += qFromBigEndian<quint16>(rowSize);
        }
    }
}

quint32 PsdRowDecoder::GetBlockCount() const
{
    return m_iBlockCount;
}

PsdRowDecoder::sCursor PsdRowDecoder::StartBlock(quint32 block) const
{
    Q_ASSERT(block < m_iBlockCount);
    sCursor cursor;
    cursor.row = block * RowsPerBlock;
    if (m_layout.runLength) {
        for (int channel = 0; channel < m_layout.picture.channelCount; ++channel)
            cursor.offsets.push_back(m_aBlockStarts[size_t(channel) * m_iBlockCount + block]);
        cursor.packedRow.resize(m_layout.picture.width);
    }
    return cursor;
}

bool PsdRowDecoder::DecodeRow(sCursor& cursor, uchar* pixels, size_t pixelBytes) const
{
    const PsdPicture& picture = m_layout.picture;
    Q_ASSERT(cursor.row < picture.height);
    const size_t width = picture.width;
    const size_t sampleBytes = picture.depth / 8;
    Q_ASSERT(pixelBytes >= size_t(m_iChannelCount) * sampleBytes);
    const int decodedCount = m_layout.runLength ? picture.channelCount : m_iChannelCount;
    for (int channel = 0; channel < decodedCount; ++channel) {
        const uchar* plane = nullptr;
        if (m_layout.runLength) {
            size_t& offset = cursor.offsets[size_t(channel)];
            const size_t byteCount =
                qFromBigEndian<quint16>(m_layout.rowSizes + (size_t(channel) * picture.height + cursor.row) * 2);
            if (offset > m_layout.imageBytes || byteCount > m_layout.imageBytes - offset ||
                !UnpackRow(m_layout.imageData + offset, byteCount, cursor.packedRow.data(), width))
                return false;
            offset += byteCount;
            plane = cursor.packedRow.data();
        } else {
            const size_t rowBytes = width * sampleBytes;
            plane = m_layout.imageData + (size_t(channel) * picture.height + cursor.row) * rowBytes;
        }
        if (channel < m_iChannelCount)
            InterleaveRow(picture.depth, plane, pixels + size_t(channel) * sampleBytes, width, pixelBytes);
    }
    InvertInks(picture, pixels, width, pixelBytes, m_iChannelCount);
    ++cursor.row;
    return true;
}

bool PsdPicture::KeepChannels(int minimumCount, int wantedCount)
{
    Q_ASSERT(wantedCount >= 1);
    if (!IsReadableDepth(depth) || channelCount < minimumCount)
        return false;
    if (channelCount <= wantedCount)
        return true;
    const size_t sampleBytes = depth / 8;
    const size_t keptBytes = size_t(wantedCount) * sampleBytes;
    const size_t pixelBytes = size_t(channelCount) * sampleBytes;
    const size_t pixelCount = size_t(width) * height;
    // Forward: each pixel moves to a place at or before its own, never onto one not moved yet.
    for (size_t index = 1; index < pixelCount; ++index)
        std::memmove(pixels.get() + index * keptBytes, pixels.get() + index * pixelBytes, keptBytes);
    channelCount = quint16(wantedCount);
    return true;
}

PsdLayout ReadPsdLayout(const uchar* data, size_t size)
{
    if (size < HeaderBytes)
        throw std::runtime_error("Wrong size PSD image file");
    if (std::memcmp(data, "8BPS", 4) != 0)
        throw std::runtime_error("Wrong format PSD image file");
    PsdCursor cursor(data, size);
    PsdLayout layout;
    ReadHeader(cursor, layout.picture);
    // The colour table of indexed files, which are refused.
    cursor.Skip(cursor.ReadNumber(4));
    ReadResources(cursor, layout.picture);
    SkipLayersAndMasks(cursor);
    ReadImageLayout(cursor, layout);
    return layout;
}

PsdPicture ParsePsd(const uchar* data, size_t size)
{
    PsdLayout layout = ReadPsdLayout(data, size);
    PsdPicture& picture = layout.picture;
    const size_t sampleCount = size_t(picture.width) * picture.height;
    const size_t pixelBytes = size_t(picture.channelCount) * (picture.depth / 8);
    try {
        // Left uninitialised: every sample is written below, or the file is refused.
        picture.pixels.reset(new uchar[sampleCount * pixelBytes]);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(PsdOutOfMemoryText(picture.width, picture.height).toStdString());
    }
    PsdCursor cursor(layout.imageData, layout.imageBytes);
    if (layout.runLength)
        ReadRunLengthPlanes(cursor, picture, sampleCount);
    else
        ReadRawPlanes(cursor, picture, sampleCount);
    InvertInks(picture, picture.pixels.get(), sampleCount, pixelBytes, picture.channelCount);
    return std::move(layout.picture);
}

int PsdColourChannelCount(int mode)
{
    switch (mode) {
    case PsdPicture::RGB:
    case PsdPicture::Lab:
        return 3;
    case PsdPicture::CMYK:
        return 4;
    default:
        return 1;
    }
}

QString PsdOutOfMemoryText(quint32 width, quint32 height)
{
    return QStringLiteral("Can't allocate memory for %1x%2 image").arg(width).arg(height);
}

QString PsdUnsupportedFormatText(int mode, int depth, int channelCount)
{
    return QStringLiteral("Unsupported PSD format %1, bits per channel %2, channels %3")
        .arg(mode)
        .arg(depth)
        .arg(channelCount);
}
