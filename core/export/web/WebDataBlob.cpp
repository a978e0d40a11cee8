/*
 * Builds the byte buffers of a web export and packs them into its data file. Geometry and shader
 * payloads are compressed and stored behind a length, while picture files and image texts are
 * appended as they are. An append returns the offset its data landed at, so existing bytes must
 * never move and data enters only at the end. Size checks come before a buffer is changed.
 */
#include "export/web/WebDataBlob.h"

#include "Exceptions.h"
#include "FileUtils.h"

#include <QJsonDocument>
#include <QtEndian>

namespace {

constexpr int QCompressPrefixSize = 4;

// AddShaderBlocks returns bare offsets in this order, so position alone tells one shader from
// another.
const char* const ShaderResources[] = {":/background.vs", ":/background.fs", ":/material.vs",
                                       ":/material.fs",   ":/blend.vs",      ":/blend.fs"};

// Fixes the byte order whatever the machine's own: 258 is written as 02 01 00 00.
void AppendUInt32(QByteArray& buffer, uint32_t value)
{
    char bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    buffer.append(bytes, 4);
}

// Appends to buffer after the size check; returns the offset the data starts at.
uint32_t AppendChecked(QByteArray& buffer, const char* data, int size)
{
    // Summed in 64 bits, as two int sizes could overflow before the limit is tested. Past this
    // check the offset fits 32 bits.
    CheckWebExportSize(int64_t(buffer.size()) + size);
    const auto offset = uint32_t(buffer.size());
    buffer.append(data, size);
    return offset;
}

} // namespace

void CheckWebExportSize(int64_t bytes)
{
    if (bytes > WebExportMaximumBytes)
        throw Exception(
            QStringLiteral("Web export is too large (%1 bytes, at most %2).").arg(bytes).arg(WebExportMaximumBytes));
}

void CheckWebDescriptionSize(int64_t bytes)
{
    if (bytes > WebDescriptionMaximumBytes)
        throw Exception(QStringLiteral("Web export is too large (its scene description takes %1 bytes, at most %2).")
                            .arg(bytes)
                            .arg(WebDescriptionMaximumBytes));
}

QByteArray CompressWebPayload(const QByteArray& payload)
{
    return WebZlibCompressor().Compress(payload);
}

QByteArray CompressWebDocument(const QVariantMap& document)
{
    const QByteArray json = QJsonDocument::fromVariant(document).toJson(QJsonDocument::Compact);
    // The limit applies to the uncompressed text, so it is tested before compression.
    CheckWebDescriptionSize(json.size());
    return CompressWebPayload(json);
}

uint32_t WebDataBlob::AppendDataBlock(const QByteArray& compressed)
{
    Q_ASSERT(compressed.size() >= QCompressPrefixSize);
    // 104 bytes from qCompress give a 100-byte stream read from byte 4 on. Where assertions are
    // compiled out, fewer than 4 bytes give an empty block.
    const int size = qMax(compressed.size() - QCompressPrefixSize, 0);
    return AppendZlibStream(compressed.constData() + (compressed.size() - size), size);
}

sWebDataBlock WebDataBlob::AddDataBlock(const QByteArray& payload)
{
    const QByteArray stream = m_compressor.Compress(payload);
    return {qint32(AppendZlibStream(stream.constData(), stream.size())), stream.size()};
}

uint32_t WebDataBlob::AppendZlibStream(const char* stream, int size)
{
    // The extra 4 are the length field: a 100-byte stream put into an empty buffer takes 104
    // bytes, and the next block starts at 104.
    CheckWebExportSize(int64_t(m_geometryData.size()) + 4 + size);
    const auto offset = uint32_t(m_geometryData.size());
    AppendUInt32(m_geometryData, uint32_t(size));
    m_geometryData.append(stream, size);
    return offset;
}

QVariantList WebDataBlob::AddShaderBlocks()
{
    QVariantList offsets;
    for (const char* resource : ShaderResources)
        offsets.append(AddDataBlock(ReadAllFile(QString::fromLatin1(resource))).offset);
    return offsets;
}

uint32_t WebDataBlob::AppendTextureFile(const QByteArray& encoded)
{
    return AppendChecked(m_textureData, encoded.constData(), encoded.size());
}

uint32_t WebDataBlob::AppendImageText(const QByteArray& base64)
{
    return AppendChecked(m_imageText, base64.constData(), base64.size());
}

QByteArray WebDataBlob::PackData(const QVariantMap& fileDocument) const
{
    // Compressed first because its size opens the file.
    const QByteArray description = CompressWebDocument(fileDocument);
    const int64_t dataSize = int64_t(m_geometryData.size()) + m_textureData.size();
    // The 8 are the two length fields. A description of 50 bytes and 200 bytes of data make a file
    // of 258, with the data part at 58.
    CheckWebExportSize(8 + description.size() + dataSize);
    QByteArray packed;
    packed.reserve(int(8 + description.size() + dataSize));
    AppendUInt32(packed, uint32_t(description.size()));
    AppendUInt32(packed, uint32_t(dataSize));
    packed.append(description);
    // Geometry must precede textures, since the description's offsets count through the data part
    // in this order.
    packed.append(m_geometryData);
    packed.append(m_textureData);
    return packed;
}
