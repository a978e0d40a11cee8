/*
 * Serialises a tree of chunks into a device that can seek. The typed Write calls all end in Write,
 * which enforces the size limit and appends at the device's position. BeginChunk remembers where a
 * header starts, and EndChunkData and EndChunk later fill in its sizes through PatchUint32. The
 * stack m_chunkStarts ties these calls together, so chunks close in reverse order of opening.
 * CompressStream stands apart: it touches no device and returns bytes for the caller to store.
 */
#include "app/scenefile/SceneChunkWriter.h"

#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileFormat.h"

#include "Exceptions.h"

#include <QIODevice>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// The patch offsets 4 and 8 used below lie inside this header, so a change of its layout must
// change them too.
constexpr qint64 ChunkHeaderBytes = 12;
// Strings carry a u16 length, so this is the most it can count.
constexpr qint64 MaxStringBytes = std::numeric_limits<quint16>::max();

[[noreturn]] void ThrowWriteFailed()
{
    throw SceneSaverException(QStringLiteral("Can't write the scene data."));
}

[[noreturn]] void ThrowTooLarge()
{
    throw SceneSaverException(QStringLiteral("Scene data too large to be saved."));
}

} // namespace

SceneChunkWriter::SceneChunkWriter(QIODevice* device) : m_pDevice(device) {}

void SceneChunkWriter::BeginChunk(quint32 id)
{
    // Taken before the id is written: both sizes are measured from the header's first byte.
    m_chunkStarts.push_back(GetPosition());
    WriteUint32(id);
    WriteUint32(0);
    WriteUint32(0);
}

void SceneChunkWriter::EndChunkData()
{
    if (m_chunkStarts.isEmpty())
        throw LogicException(QStringLiteral("EndChunkData without an open chunk"));
    const qint64 start = m_chunkStarts.last();
    // A chunk begun at 100 with one u32 field ends at 116, so 116 - 100 - 12 = 4 is stored at
    // position 108.
    PatchUint32(start + 8, quint32(GetPosition() - start - ChunkHeaderBytes));
}

void SceneChunkWriter::EndChunk()
{
    if (m_chunkStarts.isEmpty())
        throw LogicException(QStringLiteral("EndChunk without an open chunk"));
    const qint64 start = m_chunkStarts.last();
    // Write() keeps the device within SceneFile::MaxFileBytes, so the size fits.
    PatchUint32(start + 4, quint32(GetPosition() - start));
    // The parent is innermost again; its own size will include this whole chunk, header and all.
    m_chunkStarts.pop_back();
}

void SceneChunkWriter::WriteUint16(quint16 value)
{
    const quint16 bytes = qToLittleEndian(value);
    Write(&bytes, sizeof(bytes));
}

void SceneChunkWriter::WriteUint32(quint32 value)
{
    const quint32 bytes = qToLittleEndian(value);
    Write(&bytes, sizeof(bytes));
}

void SceneChunkWriter::WriteFloat(float value)
{
    quint32 bits = 0;
    // Copies the bit pattern, where a cast would convert the number: 1.0f becomes 0x3F800000.
    std::memcpy(&bits, &value, sizeof(bits));
    WriteUint32(bits);
}

void SceneChunkWriter::WriteVec2(const glm::vec2& value)
{
    WriteFloat(value.x);
    WriteFloat(value.y);
}

void SceneChunkWriter::WriteVec3(const glm::vec3& value)
{
    WriteFloat(value.x);
    WriteFloat(value.y);
    WriteFloat(value.z);
}

void SceneChunkWriter::WriteColor(const glm::vec4& value)
{
    WriteFloat(value.r);
    WriteFloat(value.g);
    WriteFloat(value.b);
    WriteFloat(value.a);
}

void SceneChunkWriter::WriteMatrix(const glm::mat4& value)
{
    // glm takes the column index first, so a translation, held in column 3, comes out as the 13th
    // to 15th floats.
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            WriteFloat(value[column][row]);
    }
}

void SceneChunkWriter::WriteString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The limit counts encoded bytes, not characters: 40000 letters of two bytes each make 80000
    // and are refused. Checking first keeps the cast below from wrapping.
    if (utf8.size() > MaxStringBytes) {
        throw SceneSaverException(
            QStringLiteral("Text too long to be saved (%1 bytes, at most 65535).").arg(utf8.size()));
    }
    WriteUint16(quint16(utf8.size()));
    WriteBytes(utf8);
}

void SceneChunkWriter::WriteBytes(const QByteArray& bytes)
{
    Write(bytes.constData(), bytes.size());
}

void SceneChunkWriter::WriteBytes(const void* data, qint64 byteCount)
{
    Write(data, byteCount);
}

void SceneChunkWriter::WriteUint32Chunk(quint32 id, quint32 value)
{
    BeginChunk(id);
    WriteUint32(value);
    EndChunkData();
    EndChunk();
}

void SceneChunkWriter::WriteFloatChunk(quint32 id, float value)
{
    BeginChunk(id);
    WriteFloat(value);
    EndChunkData();
    EndChunk();
}

void SceneChunkWriter::WriteVec2Chunk(quint32 id, const glm::vec2& value)
{
    BeginChunk(id);
    WriteVec2(value);
    EndChunkData();
    EndChunk();
}

void SceneChunkWriter::WriteVec3Chunk(quint32 id, const glm::vec3& value)
{
    BeginChunk(id);
    WriteVec3(value);
    EndChunkData();
    EndChunk();
}

void SceneChunkWriter::WriteColorChunk(quint32 id, const glm::vec4& value)
{
    BeginChunk(id);
    WriteColor(value);
    EndChunkData();
    EndChunk();
}

void SceneChunkWriter::WriteStringChunk(quint32 id, const QString& text)
{
    BeginChunk(id);
    // The data size includes the length prefix: "abc" gives 2 + 3 = 5, and a chunk size of 17.
    WriteString(text);
    EndChunkData();
    EndChunk();
}

void SceneChunkWriter::WriteBytesChunk(quint32 id, const QByteArray& bytes)
{
    BeginChunk(id);
    // An empty array leaves a bare header, with data size 0 and chunk size 12.
    WriteBytes(bytes);
    EndChunkData();
    EndChunk();
}

QByteArray SceneChunkWriter::CompressStream(const void* source, size_t count, size_t elementSize, size_t stride)
{
    Q_ASSERT(elementSize > 0 && stride >= elementSize);
    Q_ASSERT(source != nullptr || count == 0);
    // Divides the limit because count * elementSize could overflow and slip past the check. With
    // 12-byte elements, up to 89478485 are accepted.
    if (count > size_t(SceneFile::MaxStreamBytes) / elementSize)
        ThrowTooLarge();
    const size_t packedBytes = count * elementSize;

    // qCompress stores an empty array as its zero count alone, with no zlib stream after it.
    QByteArray compressed(4, '\0');
    if (packedBytes == 0)
        return compressed;

    const auto* sourceBytes = static_cast<const unsigned char*>(source);
    std::vector<unsigned char> packed;
    // compress2 needs contiguous input, so interleaved elements are gathered first: at size 12 and
    // stride 32, offsets 0, 32, 64 go to 0, 12, 24. Tightly packed data is used in place, without
    // a copy.
    if (stride != elementSize) {
        packed.resize(packedBytes);
        for (size_t i = 0; i < count; ++i)
            std::memcpy(packed.data() + i * elementSize, sourceBytes + i * stride, elementSize);
        sourceBytes = packed.data();
    }

    // The worst-case length, so the output buffer can't be too small. compress2 replaces it with
    // the real length, to which the second resize trims the array.
    uLongf compressedBytes = compressBound(uLong(packedBytes));
    compressed.resize(int(4 + compressedBytes));
    qToBigEndian(quint32(packedBytes), compressed.data());
    if (compress2(reinterpret_cast<Bytef*>(compressed.data() + 4), &compressedBytes, sourceBytes, uLong(packedBytes),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        ThrowWriteFailed();
    }
    compressed.resize(int(4 + compressedBytes));
    return compressed;
}

void SceneChunkWriter::Write(const void* data, qint64 byteCount)
{
    // Empty input returns before the device is looked at, so it succeeds even without one.
    if (byteCount <= 0)
        return;
    // A QPointer turns null when its object is destroyed, so this also catches a device deleted
    // during the save.
    if (!m_pDevice)
        ThrowWriteFailed();
    // Refused before writing: a QBuffer cannot grow past it, and the sizes of the chunks around would wrap.
    if (GetPosition() + byteCount > SceneFile::MaxFileBytes)
        ThrowTooLarge();
    // A partial write counts as a failure too.
    if (m_pDevice->write(static_cast<const char*>(data), byteCount) != byteCount)
        ThrowWriteFailed();
}

void SceneChunkWriter::PatchUint32(qint64 position, quint32 value)
{
    // Remembered so that the position can be put back; otherwise the next field would overwrite
    // what follows the patched one. GetPosition also throws on a null device, so the pointer can
    // be used directly below.
    const qint64 end = GetPosition();
    const quint32 bytes = qToLittleEndian(value);
    // Bypasses Write because these four bytes replace a field already there and the file doesn't
    // grow.
    if (!m_pDevice->seek(position) || m_pDevice->write(reinterpret_cast<const char*>(&bytes), 4) != 4 ||
        !m_pDevice->seek(end)) {
        ThrowWriteFailed();
    }
}

qint64 SceneChunkWriter::GetPosition() const
{
    if (!m_pDevice)
        ThrowWriteFailed();
    return m_pDevice->pos();
}
