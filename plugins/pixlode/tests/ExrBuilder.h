/*
 * Lays a picture of one repeated value out in memory as the bytes of an OpenEXR file. The free
 * functions turn numbers, attributes and windows into little-endian bytes, and sExrFile strings
 * these together: Header gives what comes before the offset table, and Build puts the table and
 * the tiles behind it. Header only copies the tile fields, so they may hold any value. Build cuts
 * the picture by them and so needs tiles, with both sides above 0, or its loops would never move
 * on.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

// Writes OpenEXR files for the tests: uncompressed, float channels B, G and R. Nothing is checked, so the tiles can
// claim what a hostile file would.
namespace ExrBuilder {
enum eLevelMode
{
    OneLevel = 0,
    MipmapLevels = 1,
    RipmapLevels = 2
};

enum eRounding
{
    RoundDown = 0,
    RoundUp = 1
};

struct sTiles
{
    quint32 width = 1;
    quint32 height = 1;
    // Both modes are int rather than their enums, so that a header can also carry a value that the
    // enums don't name, such as level mode 3.
    int levelMode = OneLevel;
    int rounding = RoundDown;
};

inline QByteArray Le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray Float32(float value)
{
    // Copies the bit pattern, not the number: 1.0f is 0x3F800000 and is written as 00 00 80 3F.
    quint32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return Le32(bits);
}

inline QByteArray Attribute(const char* name, const char* type, const QByteArray& value)
{
    return QByteArray(name) + '\0' + type + '\0' + Le32(quint32(value.size())) + value;
}

// A window from (left, top) to (left + width - 1, top + height - 1).
inline QByteArray Box(int width, int height, int left = 0, int top = 0)
{
    // Both corners belong to the window: 5 pixels from -8 end at -4. The cast keeps a negative
    // corner's two's complement bits.
    return Le32(quint32(left)) + Le32(quint32(top)) + Le32(quint32(left + width - 1)) + Le32(quint32(top + height - 1));
}

// An aggregate that the tests fill by position, so reordering the fields changes what their
// initialisers mean.
struct sExrFile
{
    int width = 1;
    int height = 1;
    // Scan lines without.
    std::optional<sTiles> tiles = std::nullopt;
    // With it, the header is the one part of a multi-part file, with this many chunks.
    std::optional<quint32> chunkCount = std::nullopt;
    // The data window's corner; tiles count from it.
    int originX = 0;
    int originY = 0;

    QByteArray Header() const
    {
        constexpr quint32 Version = 2;
        constexpr quint32 TiledFlag = 0x200;
        constexpr quint32 MultipartFlag = 0x1000;
        constexpr quint32 FloatSamples = 2;
        QByteArray channels;
        for (const char* name : {"B", "G", "R"})
            channels += QByteArray(name) + '\0' + Le32(FloatSamples) + QByteArray(4, '\0') + Le32(1) + Le32(1);
        channels += '\0';
        // With a chunk count the tiled flag stays unset even for tiles; the type attribute further
        // down then tells tiles from scan lines.
        const quint32 flags = chunkCount ? MultipartFlag : tiles ? TiledFlag : 0;
        QByteArray header = QByteArray("\x76\x2F\x31\x01", 4) + Le32(Version | flags);
        header += Attribute("channels", "chlist", channels);
        header += Attribute("compression", "compression", QByteArray(1, '\0'));
        header += Attribute("dataWindow", "box2i", Box(width, height, originX, originY));
        header += Attribute("displayWindow", "box2i", Box(width, height));
        header += Attribute("lineOrder", "lineOrder", QByteArray(1, '\0'));
        header += Attribute("pixelAspectRatio", "float", Float32(1.0f));
        header += Attribute("screenWindowCenter", "v2f", Float32(0.0f) + Float32(0.0f));
        header += Attribute("screenWindowWidth", "float", Float32(1.0f));
        // The last byte holds the level mode in its low four bits and the rounding above them:
        // ripmaps rounded up give 2 | 1 << 4 = 18.
        if (tiles)
            header +=
                Attribute("tiles", "tiledesc",
                          Le32(tiles->width) + Le32(tiles->height) + char(tiles->levelMode | (tiles->rounding << 4)));
        if (chunkCount) {
            header += Attribute("chunkCount", "int", Le32(*chunkCount));
            header += Attribute("name", "string", "part");
            header += Attribute("type", "string", tiles ? "tiledimage" : "scanlineimage");
            // The list of headers ends with an empty one.
            header += '\0';
        }
        return header + '\0';
    }

    // Tiled files only: the header, the tiles' offsets, then every tile of every level, each cut at its level's
    // edges, every sample the value.
    QByteArray Build(float value) const
    {
        struct sLevel
        {
            int x;
            int y;
        };
        std::vector<sLevel> levels;
        if (tiles->levelMode == OneLevel) {
            levels.push_back({0, 0});
        } else if (tiles->levelMode == MipmapLevels) {
            // The longer side sets the count: 5 x 3 rounded down gives 5 x 3, 2 x 1 and 1 x 1.
            for (int level = 0; level < LevelCount(std::max(width, height)); ++level)
                levels.push_back({level, level});
        } else {
            for (int y = 0; y < LevelCount(height); ++y)
                for (int x = 0; x < LevelCount(width); ++x)
                    levels.push_back({x, y});
        }
        std::vector<QByteArray> chunks;
        for (const sLevel& level : levels) {
            const int levelWidth = LevelSide(width, level.x);
            const int levelHeight = LevelSide(height, level.y);
            for (int top = 0, row = 0; top < levelHeight; top += int(tiles->height), ++row) {
                for (int left = 0, column = 0; left < levelWidth; left += int(tiles->width), ++column) {
                    // Tiles at the right and bottom edges are cut, not padded: 5 pixels in tiles
                    // of 2 give widths 2, 2 and 1.
                    const int tileWidth = std::min(int(tiles->width), levelWidth - left);
                    const int tileHeight = std::min(int(tiles->height), levelHeight - top);
                    // As all samples are equal, the order of rows and channels within a tile makes
                    // no difference to the bytes.
                    QByteArray samples;
                    for (int sample = 0; sample < tileWidth * tileHeight * 3; ++sample)
                        samples += Float32(value);
                    chunks.push_back(Le32(quint32(column)) + Le32(quint32(row)) + Le32(quint32(level.x)) +
                                     Le32(quint32(level.y)) + Le32(quint32(samples.size())) + samples);
                }
            }
        }
        const QByteArray header = Header();
        QByteArray offsets;
        QByteArray body;
        // Offsets count from the start of the file, so the table's own size comes first: with 8
        // tiles the first chunk lies 64 bytes behind the header.
        quint64 at = quint64(header.size()) + chunks.size() * 8;
        for (const QByteArray& chunk : chunks) {
            QByteArray offset(8, '\0');
            qToLittleEndian(at, offset.data());
            offsets += offset;
            body += chunk;
            at += quint64(chunk.size());
        }
        return header + offsets + body;
    }

private:
    // Halves the side down to 1 and counts the full size too. Rounding up takes one level more
    // unless the side is a power of two: 5 has 3 levels rounded down (5, 2, 1) and 4 rounded up
    // (5, 3, 2, 1).
    int LevelCount(int side) const
    {
        int halvings = 0;
        bool remainder = false;
        for (; side > 1; side >>= 1, ++halvings)
            remainder = remainder || (side & 1);
        return halvings + (tiles->rounding == RoundUp && remainder ? 1 : 0) + 1;
    }

    // Never below 1, as a mipmap's shorter side reaches 1 before the longer one does.
    int LevelSide(int side, int level) const
    {
        const int scale = 1 << level;
        return std::max(1, tiles->rounding == RoundUp ? (side + scale - 1) / scale : side / scale);
    }
};
} // namespace ExrBuilder
