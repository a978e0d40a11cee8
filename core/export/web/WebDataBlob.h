#pragma once

#include "export/web/WebZlibCompressor.h"

#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>

// The largest size of any buffer, text or file of a web export: the description's offsets are signed 32-bit.
constexpr qint64 WebExportMaximumBytes = 2147483647;
// The longest scene description's JSON an export writes: a page holds it as one string and parses it whole, and
// 32 MiB parses in about a second. The player refuses a longer one, so the exporter writes none.
constexpr qint64 WebDescriptionMaximumBytes = qint64(32) << 20;

// Where a compressed data block landed.
struct sWebDataBlock
{
    qint32 offset = 0;
    qint64 compressedSize = 0; // the zlib stream's bytes
};

// Compresses one payload into a data block of the export and says where it landed; the data blob provides it to the
// geometry and texture packers.
using WebDataBlockAppender = std::function<sWebDataBlock(const QByteArray& payload)>;

// The byte buffers of one web export and the ways data enters them. The geometry data is a run of data
// blocks, each a little-endian 32-bit length L followed by an L-byte zlib stream, with no padding; the texture
// data holds encoded picture files back to back; the image text their Base64 texts (inline form only). The
// description addresses blocks and files by byte offset into the data part: the geometry data, then the
// texture data.
//
// Every append throws Exception "Web export is too large (%1 bytes, at most 2147483647)." when its buffer would
// pass 2^31 - 1 bytes (the description's offsets are signed 32-bit), leaving the buffer as it was.
// Not thread-safe: one export owns one blob.
class WebDataBlob
{
public:
    // compressed is a qCompress result (a 4-byte big-endian size, then the zlib stream; at least 4 bytes).
    // Appends the stream as a block; returns the block's offset (the geometry data's size before).
    uint32_t AppendDataBlock(const QByteArray& compressed);
    // Compresses payload at zlib's default level and appends it as a block.
    sWebDataBlock AddDataBlock(const QByteArray& payload);
    // How many deflate states the blocks were compressed with: one for any number of blocks (for tests).
    int64_t GetCompressorStatesMade() const { return m_compressor.GetStatesMade(); }
    WebDataBlockAppender Appender()
    {
        return [this](const QByteArray& payload) { return AddDataBlock(payload); };
    }
    // The six shader sources the player compiles, each a block, in the order the description lists them:
    // background, material and blend, each vertex then fragment. Returns their offsets.
    QVariantList AddShaderBlocks();

    // An encoded picture file; returns its offset within the texture data.
    uint32_t AppendTextureFile(const QByteArray& encoded);
    // The Base64 text of a picture; returns its offset within the image text.
    uint32_t AppendImageText(const QByteArray& base64);

    const QByteArray& GetGeometryData() const { return m_geometryData; }
    const QByteArray& GetTextureData() const { return m_textureData; }
    const QByteArray& GetImageText() const { return m_imageText; }

    // The data file: N1 and N2 as little-endian 32-bit values, the compressed description (N1 bytes), then the
    // data part (N2 bytes). Throws the size exception when the file would pass 2^31 - 1 bytes.
    QByteArray PackData(const QVariantMap& fileDocument) const;

private:
    uint32_t AppendZlibStream(const char* stream, int size);

    QByteArray m_geometryData;
    QByteArray m_textureData;
    QByteArray m_imageText;
    WebZlibCompressor m_compressor; // one deflate state for every block
};

// payload as a zlib stream (RFC 1950) at the default level: qCompress's bytes without its size prefix. An empty
// payload still gives a stream that inflates to nothing.
QByteArray CompressWebPayload(const QByteArray& payload);
// The document as compact JSON (members in ascending key order), compressed as a block's payload is. Throws the
// description's size exception when the JSON passes WebDescriptionMaximumBytes.
QByteArray CompressWebDocument(const QVariantMap& document);
// Throws Exception "Web export is too large (its scene description takes %1 bytes, at most 33554432)." when bytes
// passes WebDescriptionMaximumBytes.
void CheckWebDescriptionSize(int64_t bytes);
// Throws the size exception when bytes passes 2^31 - 1.
void CheckWebExportSize(int64_t bytes);
