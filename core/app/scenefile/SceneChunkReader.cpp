/*
 * Walks nested chunks in a byte array and decodes their fields and compressed arrays. OpenChunk
 * checks a header against the enclosing chunk and sets the bounds; the field readers then go
 * through Take, which keeps them inside the chunk's own fields, and CloseChunk jumps to the end
 * whatever was read. Compressed arrays go through InflateStream, which settles all lengths before
 * ZlibInflater runs. DecompressStream keeps the elements, while VerifyStream only passes them to a
 * check.
 */
#include "app/scenefile/SceneChunkReader.h"

#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileFormat.h"

#include "Exceptions.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr qint64 ChunkHeaderBytes = 12;
constexpr qint64 StreamLengthBytes = 4;

float FloatFromBits(quint32 bits)
{
    // Copying the bits avoids reading a quint32 through a float pointer, which the aliasing rules
    // forbid.
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// One zlib stream inflated window after window, each filled whole.
class ZlibInflater
{
public:
    ZlibInflater(const unsigned char* input, qint64 inputBytes)
    {
        // zlib counts input in a uInt, so a longer input must not reach the narrowing cast below
        // as if it were usable. m_bReady then stays false, Fill refuses, and the destructor has
        // nothing to end.
        m_bReady = inputBytes <= qint64(std::numeric_limits<uInt>::max()) && inflateInit(&m_stream) == Z_OK;
        m_stream.next_in = const_cast<unsigned char*>(input);
        m_stream.avail_in = uInt(inputBytes);
    }
    ~ZlibInflater()
    {
        if (m_bReady)
            inflateEnd(&m_stream);
    }
    // The stream owns zlib's internal state; a copy would make two destructors end the same one.
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    // Fills the window with the next bytes of the stream; with last, the stream must end exactly there. False
    // when the stream is damaged, runs dry, ends short or (last) goes on. With all the input given, inflate
    // returns only once the window is full, the stream has ended or the data is bad.
    bool Fill(unsigned char* window, size_t byteCount, bool last)
    {
        if (!m_bReady || byteCount > std::numeric_limits<uInt>::max())
            return false;
        m_stream.next_out = window;
        m_stream.avail_out = uInt(byteCount);
        // A window before the last must return Z_OK, so a stream that ends early is refused even
        // when it ends on a window's edge. The last needs Z_STREAM_END, which zlib gives only
        // after its checksum has matched.
        const int result = inflate(&m_stream, last ? Z_FINISH : Z_NO_FLUSH);
        return m_stream.avail_out == 0 && result == (last ? Z_STREAM_END : Z_OK);
    }

private:
    // Zeroed before inflateInit, which reads the allocator fields: null ones select zlib's own
    // allocator.
    z_stream m_stream{};
    bool m_bReady = false;
};

template <size_t ElementSize>
void ScatterElements(unsigned char* records, size_t stride, const unsigned char* elements, size_t count)
{
    // Only ElementSize bytes of each record are written, so its other fields survive. With 12-byte
    // elements and a stride of 32, element 3 goes from byte 36 to byte 96.
    for (size_t i = 0; i < count; ++i)
        std::memcpy(records + i * stride, elements + i * ElementSize, ElementSize);
}

// Packed elements out to records of stride bytes; the common sizes get a copy of constant length.
void Scatter(unsigned char* records, size_t stride, const unsigned char* elements, size_t count, size_t elementSize)
{
    switch (elementSize) {
    case 2:
        ScatterElements<2>(records, stride, elements, count);
        break;
    case 12:
        ScatterElements<12>(records, stride, elements, count);
        break;
    default:
        for (size_t i = 0; i < count; ++i)
            std::memcpy(records + i * stride, elements + i * elementSize, elementSize);
        break;
    }
}

} // namespace

// The end of the bytes lies at the bottom of m_chunkEnds and is never popped, so last() is valid
// at the top level too. The braces matter: parentheses would build a vector of data.size() zeros.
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
    // The stored size counts the 12 header bytes, the data size does not. A chunk at 100 with size
    // 40 and data size 8 has own fields from 112 to 120 and subchunks from 120 to 140.
    const qint64 end = start + qFromLittleEndian<quint32>(header + 4);
    const qint64 dataEnd = start + ChunkHeaderBytes + qFromLittleEndian<quint32>(header + 8);
    if (end > enclosingEnd)
        throw SceneLoaderException(QStringLiteral("OpenChunk failed: invalid chunk size."));
    // Also catches a size below 12, because dataEnd is at least start + 12. The members are set
    // only after this last check, so a throw leaves the reader where it was.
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
    // The chained comparisons put all three offsets within the bytes. A bad place is a caller's
    // mistake and not damaged data, hence LogicException.
    if (place.position < 0 || place.position > place.dataEnd || place.dataEnd > place.chunkEnd ||
        place.chunkEnd > m_data.size())
        throw LogicException(QStringLiteral("A chunk place outside the data"));
    m_iPosition = place.position;
    m_iDataEnd = place.dataEnd;
    m_iChunkEnd = place.chunkEnd;
    // Pushed so that CloseChunk can pair with it. That close leaves the reader at the end of the
    // entered chunk, not where it stood before EnterPlace.
    m_chunkEnds.push_back(place.chunkEnd);
}

void SceneChunkReader::SkipToSubchunks()
{
    m_iPosition = qMax(m_iPosition, m_iDataEnd);
}

void SceneChunkReader::CloseChunk()
{
    // One entry is the end of the bytes itself, so an open chunk means at least two.
    if (m_chunkEnds.size() < 2)
        throw LogicException(QStringLiteral("CloseChunk without an open chunk"));
    // The data end stays that of the closed chunk, which is why own fields cannot be read after a
    // subchunk.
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
        // Column 3, row 0 is at byte 4 * (4 * 3 + 0) = 48.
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
    // memcpy needs valid pointers even for zero bytes; the test lets destination be null then.
    if (byteCount > 0)
        std::memcpy(destination, bytes, size_t(byteCount));
}

QByteArray SceneChunkReader::ReadBytes()
{
    const qint64 byteCount = GetDataBytesLeft();
    // This constructor copies the bytes, so the result does not depend on the reader's life.
    return QByteArray(Take(byteCount, "Read data error: unexpected end of chunk data."), int(byteCount));
}

void SceneChunkReader::CheckCount(quint64 count, quint64 elementSize, const QString& errorText) const
{
    const quint64 bytesLeft = quint64(GetDataBytesLeft());
    // Dividing avoids a product that could wrap. With 100 bytes left and 12-byte elements, 8 fit
    // and 9 throw. An element size of 0 accepts any count.
    if (elementSize != 0 && count > bytesLeft / elementSize)
        throw SceneLoaderException(errorText);
}

bool SceneChunkReader::ReadStreamLength(quint64& declaredBytes) const
{
    if (GetDataBytesLeft() < StreamLengthBytes)
        return false;
    // qCompress writes this length big-endian, unlike the format's other numbers.
    declaredBytes = qFromBigEndian<quint32>(m_data.constData() + m_iPosition);
    return true;
}

void SceneChunkReader::CheckInflateRatio(quint64 declaredBytes) const
{
    // Call only after ReadStreamLength succeeded: it proves the 4 bytes are there, so the
    // difference cannot go negative.
    const auto compressedBytes = quint64(GetDataBytesLeft() - StreamLengthBytes);
    if (declaredBytes > compressedBytes * quint64(SceneFile::MaxInflateRatio)) {
        throw SceneLoaderException(
            QStringLiteral("Compressed stream too large: %1 bytes declared from %2 compressed bytes.")
                .arg(declaredBytes)
                .arg(compressedBytes));
    }
}

quint64 SceneChunkReader::PeekStreamLength(quint64 maxBytes, const QString& errorText) const
{
    quint64 declaredBytes = 0;
    if (!ReadStreamLength(declaredBytes) || declaredBytes > maxBytes)
        throw SceneLoaderException(errorText);
    CheckInflateRatio(declaredBytes);
    return declaredBytes;
}

bool SceneChunkReader::DecompressStream(void* destination, size_t count, size_t elementSize, size_t stride)
{
    Q_ASSERT(elementSize > 0 && stride >= elementSize);
    return InflateStream(static_cast<unsigned char*>(destination), count, elementSize, stride, nullptr);
}

bool SceneChunkReader::VerifyStream(size_t count, size_t elementSize, const PieceCheck& check)
{
    Q_ASSERT(elementSize > 0);
    // Null records select the checking path in InflateStream.
    return InflateStream(nullptr, count, elementSize, elementSize, &check);
}

bool SceneChunkReader::InflateStream(unsigned char* records, size_t count, size_t elementSize, size_t stride,
                                     const PieceCheck* check)
{
    quint64 declaredBytes = 0;
    if (!ReadStreamLength(declaredBytes))
        return false;
    // Limits the count before it is multiplied below, so the product cannot wrap.
    if (count > size_t(SceneFile::MaxStreamBytes) / elementSize)
        return false;
    const quint64 expectedBytes = quint64(count) * elementSize;
    if (declaredBytes != expectedBytes)
        return false;
    CheckInflateRatio(declaredBytes);

    // qCompress stores an empty array as its length alone.
    if (expectedBytes > 0) {
        const auto* compressed = reinterpret_cast<const unsigned char*>(m_data.constData() + m_iPosition);
        ZlibInflater inflater(compressed + StreamLengthBytes, GetDataBytesLeft() - StreamLengthBytes);
        // VerifyStream also passes equal sizes, so the test for null records has to stay.
        if (records && stride == elementSize) {
            // Packed records take the array as it comes.
            if (!inflater.Fill(records, size_t(expectedBytes), true))
                return false;
        } else {
            // Rounded down to whole elements, so none is split between windows. For 10000 elements
            // of 12 bytes the windows are 49152, 49152 and 21696 bytes: 4096, 4096 and 1808
            // elements.
            const size_t pieceBytes = std::min<quint64>((StreamPieceBytes / elementSize) * elementSize, expectedBytes);
            const std::unique_ptr<unsigned char[]> piece(new unsigned char[pieceBytes]);
            for (quint64 doneBytes = 0; doneBytes < expectedBytes;) {
                const auto bytes = size_t(std::min<quint64>(pieceBytes, expectedBytes - doneBytes));
                if (!inflater.Fill(piece.get(), bytes, doneBytes + bytes == expectedBytes))
                    return false;
                // Every window but a failing one is full, so it holds whole elements.
                const size_t elementCount = bytes / elementSize;
                // check is used only without records, so a caller must give one or the other. It
                // sees pieces before the stream's end is verified; only the final result vouches
                // for them.
                if (records)
                    Scatter(records + (doneBytes / elementSize) * stride, stride, piece.get(), elementCount,
                            elementSize);
                else if (*check && !(*check)(piece.get(), elementCount))
                    return false;
                doneBytes += bytes;
            }
        }
    }
    // Reached only on success: after false the position is still at the stream's length.
    m_iPosition = m_iDataEnd;
    return true;
}

qint64 SceneChunkReader::GetDataBytesLeft() const
{
    return qMax<qint64>(0, m_iDataEnd - m_iPosition);
}

const char* SceneChunkReader::Take(qint64 byteCount, const char* errorText)
{
    // Compares with what is left instead of adding to the position, so a huge count cannot
    // overflow. Once the position is past the data end, even a request for 0 bytes throws.
    if (byteCount < 0 || byteCount > m_iDataEnd - m_iPosition)
        throw SceneLoaderException(QString::fromLatin1(errorText));
    const char* bytes = m_data.constData() + m_iPosition;
    m_iPosition += byteCount;
    return bytes;
}
