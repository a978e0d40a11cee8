#include "app/scenefile/SceneChunkReader.h"

#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileFormat.h"

#include "Exceptions.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr qint64 ChunkHeaderBytes = 12;

float FloatFromBits(quint32 bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Inflates exactly outputBytes into output; anything short of a stream that ends there is a failure.
bool InflateExactly(const unsigned char* input, qint64 inputBytes, unsigned char* output, qint64 outputBytes)
{
    if (inputBytes > std::numeric_limits<uInt>::max() || outputBytes > std::numeric_limits<uInt>::max())
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = const_cast<unsigned char*>(input);
    stream.avail_in = uInt(inputBytes);
    stream.next_out = output;
    stream.avail_out = uInt(outputBytes);
    const int result = inflate(&stream, Z_FINISH);
    const bool complete = result == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    return complete;
}

} // namespace

SceneChunkReader::SceneChunkReader(const QByteArray& data)
    : m_data(data), m_iChunkEnd(data.size()), m_iDataEnd(data.size()), m_chunkEnds{qint64(data.size())}
{
}

quint32 SceneChunkReader::OpenChunk()
{
    const qint64 enclosingEnd = m_chunkEnds.last();
    if (enclosingEnd - m_iPosition < ChunkHeaderBytes)
        throw SceneLoaderException(QStringLiteral("OpenChunk failed: unexpected end of data."));
    const char* header = m_data.constData() + m_iPosition;
    const quint32 id = qFromLittleEndian<quint32>(header);
    const qint64 start = m_iPosition;
    const qint64 end = start + qFromLittleEndian<quint32>(header + 4);
    const qint64 dataEnd = start + ChunkHeaderBytes + qFromLittleEndian<quint32>(header + 8);
    if (end > enclosingEnd)
        throw SceneLoaderException(QStringLiteral("OpenChunk failed: invalid chunk size."));
    if (dataEnd > end)
        throw SceneLoaderException(QStringLiteral("OpenChunk failed: invalid chunk data size."));
    m_iPosition = start + ChunkHeaderBytes;
    m_iDataEnd = dataEnd;
    m_iChunkEnd = end;
    m_chunkEnds.push_back(end);
    return id;
}

void SceneChunkReader::EnterPlace(const sPlace& place)
{
    if (place.position < 0 || place.position > place.dataEnd || place.dataEnd > place.chunkEnd ||
        place.chunkEnd > m_data.size())
        throw LogicException(QStringLiteral("A chunk place outside the data"));
    m_iPosition = place.position;
    m_iDataEnd = place.dataEnd;
    m_iChunkEnd = place.chunkEnd;
    m_chunkEnds.push_back(place.chunkEnd);
}

void SceneChunkReader::SkipToSubchunks()
{
    m_iPosition = qMax(m_iPosition, m_iDataEnd);
}

void SceneChunkReader::CloseChunk()
{
    if (m_chunkEnds.size() < 2)
        throw LogicException(QStringLiteral("CloseChunk without an open chunk"));
    m_iPosition = m_chunkEnds.takeLast();
    m_iChunkEnd = m_chunkEnds.last();
}

quint16 SceneChunkReader::ReadUint16()
{
    return qFromLittleEndian<quint16>(Take(2, "Read uint16 error: unexpected end of chunk data."));
}

quint32 SceneChunkReader::ReadUint32()
{
    return qFromLittleEndian<quint32>(Take(4, "Read uint32 error: unexpected end of chunk data."));
}

float SceneChunkReader::ReadFloat()
{
    return FloatFromBits(qFromLittleEndian<quint32>(Take(4, "Read float error: unexpected end of chunk data.")));
}

glm::vec2 SceneChunkReader::ReadVec2()
{
    const char* bytes = Take(8, "Read vec2 error: unexpected end of chunk data.");
    return {FloatFromBits(qFromLittleEndian<quint32>(bytes)), FloatFromBits(qFromLittleEndian<quint32>(bytes + 4))};
}

glm::vec3 SceneChunkReader::ReadVec3()
{
    const char* bytes = Take(12, "Read vec3 error: unexpected end of chunk data.");
    return {FloatFromBits(qFromLittleEndian<quint32>(bytes)), FloatFromBits(qFromLittleEndian<quint32>(bytes + 4)),
            FloatFromBits(qFromLittleEndian<quint32>(bytes + 8))};
}

glm::vec4 SceneChunkReader::ReadColor()
{
    const char* bytes = Take(16, "Read color error: unexpected end of chunk data.");
    return {FloatFromBits(qFromLittleEndian<quint32>(bytes)), FloatFromBits(qFromLittleEndian<quint32>(bytes + 4)),
            FloatFromBits(qFromLittleEndian<quint32>(bytes + 8)),
            FloatFromBits(qFromLittleEndian<quint32>(bytes + 12))};
}

glm::mat4 SceneChunkReader::ReadMatrix()
{
    const char* bytes = Take(64, "Read data error: unexpected end of chunk data.");
    glm::mat4 matrix;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            matrix[column][row] = FloatFromBits(qFromLittleEndian<quint32>(bytes + 4 * (4 * column + row)));
    }
    return matrix;
}

QString SceneChunkReader::ReadString()
{
    const quint16 byteCount = ReadUint16();
    const char* bytes = Take(byteCount, "Read string error: unexpected end of chunk data.");
    return QString::fromUtf8(bytes, byteCount);
}

void SceneChunkReader::ReadData(void* destination, qint64 byteCount)
{
    const char* bytes = Take(byteCount, "Read data error: unexpected end of chunk data.");
    if (byteCount > 0)
        std::memcpy(destination, bytes, size_t(byteCount));
}

QByteArray SceneChunkReader::ReadBytes()
{
    const qint64 byteCount = GetDataBytesLeft();
    return QByteArray(Take(byteCount, "Read data error: unexpected end of chunk data."), int(byteCount));
}

void SceneChunkReader::CheckCount(quint64 count, quint64 elementSize, const QString& errorText) const
{
    const quint64 bytesLeft = quint64(GetDataBytesLeft());
    if (elementSize != 0 && count > bytesLeft / elementSize)
        throw SceneLoaderException(errorText);
}

bool SceneChunkReader::DecompressStream(void* destination, size_t count, size_t elementSize, size_t stride)
{
    Q_ASSERT(elementSize > 0 && stride >= elementSize);
    const qint64 compressedBytes = GetDataBytesLeft();
    if (compressedBytes < 4)
        return false;
    const auto* compressed = reinterpret_cast<const unsigned char*>(m_data.constData() + m_iPosition);
    const qint64 declaredBytes = qFromBigEndian<quint32>(compressed);
    if (count > size_t(SceneFile::MaxStreamBytes) / elementSize)
        return false;
    const qint64 expectedBytes = qint64(count * elementSize);
    if (declaredBytes != expectedBytes)
        return false;

    if (expectedBytes > 0) {
        // Packed records inflate in place; interleaved ones go through a buffer of the exact size.
        auto* output = static_cast<unsigned char*>(destination);
        std::vector<unsigned char> packed;
        if (stride != elementSize) {
            packed.resize(size_t(expectedBytes));
            output = packed.data();
        }
        if (!InflateExactly(compressed + 4, compressedBytes - 4, output, expectedBytes))
            return false;
        if (stride != elementSize) {
            auto* records = static_cast<unsigned char*>(destination);
            for (size_t i = 0; i < count; ++i)
                std::memcpy(records + i * stride, packed.data() + i * elementSize, elementSize);
        }
    }
    m_iPosition = m_iDataEnd;
    return true;
}

qint64 SceneChunkReader::GetDataBytesLeft() const
{
    return qMax<qint64>(0, m_iDataEnd - m_iPosition);
}

const char* SceneChunkReader::Take(qint64 byteCount, const char* errorText)
{
    if (byteCount < 0 || byteCount > m_iDataEnd - m_iPosition)
        throw SceneLoaderException(QString::fromLatin1(errorText));
    const char* bytes = m_data.constData() + m_iPosition;
    m_iPosition += byteCount;
    return bytes;
}
