#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstring>
#include <vector>

// Writes PSD files for the tests. Nothing is checked, so any field can hold what a hostile file would.
namespace PsdBuilder {
inline QByteArray U16(quint32 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(quint16(value), bytes.data());
    return bytes;
}

inline QByteArray U32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// One image resource block: "8BIM", id, the name's length and the name padded to an even size together, the data
// size, the data padded to an even size.
inline QByteArray Resource(quint16 id, const QByteArray& data, const QByteArray& name = {})
{
    QByteArray block = "8BIM" + U16(id) + char(name.size()) + name;
    if (name.size() % 2 == 0)
        block += '\0';
    block += U32(quint32(data.size())) + data;
    if (data.size() % 2 == 1)
        block += '\0';
    return block;
}

// The sample values of one channel, row after row.
using Plane = std::vector<double>;

// Compression 0, then the planes: bytes at depth 8, big-endian 16-bit integers at 16, big-endian floats at 32.
inline QByteArray RawImageData(int depth, const std::vector<Plane>& planes)
{
    QByteArray data = U16(0);
    for (const Plane& plane : planes)
        for (double value : plane) {
            if (depth == 8) {
                data += char(quint8(value));
            } else if (depth == 16) {
                data += U16(quint16(value));
            } else {
                const float single = float(value);
                quint32 bits;
                std::memcpy(&bits, &single, sizeof(bits));
                data += U32(bits);
            }
        }
    return data;
}

// PackBits as an editor writes it: repeats of three or more become repeat runs, the rest literal runs.
inline QByteArray PackBits(const QByteArray& bytes)
{
    QByteArray packed;
    int start = 0;
    const auto repeatAt = [&bytes](int index) {
        int count = 1;
        while (index + count < bytes.size() && count < 128 && bytes[index + count] == bytes[index])
            ++count;
        return count;
    };
    while (start < bytes.size()) {
        const int repeat = repeatAt(start);
        if (repeat >= 3) {
            packed += char(257 - repeat);
            packed += bytes[start];
            start += repeat;
            continue;
        }
        int end = start;
        while (end < bytes.size() && end - start < 128 && repeatAt(end) < 3)
            ++end;
        packed += char(end - start - 1);
        packed += bytes.mid(start, end - start);
        start = end;
    }
    return packed;
}

// Compression 1: the table of compressed row sizes, then each plane's rows packed one by one.
inline QByteArray RunLengthImageData(int width, const std::vector<Plane>& planes)
{
    QByteArray table, rows;
    for (const Plane& plane : planes)
        for (size_t rowStart = 0; rowStart < plane.size(); rowStart += size_t(width)) {
            QByteArray row;
            for (size_t index = rowStart; index < rowStart + size_t(width); ++index)
                row += char(quint8(plane[index]));
            const QByteArray packed = PackBits(row);
            table += U16(quint32(packed.size()));
            rows += packed;
        }
    return U16(1) + table + rows;
}

// Compression 1 with hand-written streams, one a channel, after a table of zero row sizes.
inline QByteArray RunLengthStreams(int channelCount, int height, const QByteArray& streams)
{
    return U16(1) + QByteArray(channelCount * height * 2, '\0') + streams;
}

// A whole file: the header, then each section after its length (the length of its bytes unless one is given).
struct sPsdFile
{
    QByteArray signature = "8BPS";
    quint16 version = 1;
    QByteArray reserved = QByteArray(6, '\0');
    quint16 channelCount = 3;
    quint32 height = 1;
    quint32 width = 1;
    quint16 depth = 8;
    quint16 mode = 3; // RGB
    QByteArray colourModeData;
    QByteArray resources;
    qint64 resourceSectionBytes = -1;
    QByteArray layers;
    qint64 layerSectionBytes = -1;
    QByteArray imageData;

    QByteArray Build() const
    {
        const auto length = [](qint64 given, const QByteArray& section) {
            return U32(quint32(given >= 0 ? given : section.size()));
        };
        return signature + U16(version) + reserved + U16(channelCount) + U32(height) + U32(width) + U16(depth) +
               U16(mode) + U32(quint32(colourModeData.size())) + colourModeData +
               length(resourceSectionBytes, resources) + resources + length(layerSectionBytes, layers) + layers +
               imageData;
    }
};
} // namespace PsdBuilder
