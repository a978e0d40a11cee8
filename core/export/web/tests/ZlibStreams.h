#pragma once

#include <QByteArray>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

// Reads the exported data as the player does, with zlib alone: no code of the exporter.

// Inflates a whole zlib stream; fails the test when it is not one, or has bytes after its end.
inline QByteArray InflateZlibStream(const QByteArray& stream)
{
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    QByteArray out;
    int result = Z_OK;
    while (result == Z_OK) {
        char chunk[16384];
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof(chunk);
        result = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, int(sizeof(chunk) - z.avail_out));
    }
    EXPECT_EQ(result, Z_STREAM_END) << "not a whole zlib stream";
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the zlib stream";
    inflateEnd(&z);
    return out;
}

inline uint32_t ReadUInt32LE(const QByteArray& data, int64_t offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

// The payload of the block at offset: its little-endian length L, then L bytes of zlib stream.
inline QByteArray InflateBlockAt(const QByteArray& data, uint32_t offset)
{
    if (int64_t(offset) + 4 > data.size()) {
        ADD_FAILURE() << "block offset " << offset << " past the data's " << data.size() << " bytes";
        return {};
    }
    const uint32_t length = ReadUInt32LE(data, offset);
    if (int64_t(offset) + 4 + length > data.size()) {
        ADD_FAILURE() << "block at " << offset << " runs past the data";
        return {};
    }
    return InflateZlibStream(data.mid(int(offset) + 4, int(length)));
}
