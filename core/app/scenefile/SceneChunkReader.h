#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <glm/glm.hpp>

#include <cstddef>
#include <functional>

// Walks the chunk tree of a scene file held whole in memory. The reader keeps its own shallow copy of the
// bytes (implicitly shared, nothing is copied), so the caller's array may go first.
//
// Positions are byte offsets into those bytes. The reader keeps the read position; the chunk end (end of the
// chunk opened last, or of the enclosing one after a close, the end of the bytes at the top); and the data
// end (end of the own fields of the chunk opened last; the end of the bytes before any chunk is opened).
// All of them are 64-bit, so no size read from the file can wrap them. Numbers are read little-endian.
//
// A walk over a chunk's subchunks:
//     ...read own fields..., SkipToSubchunks();
//     while (reader.IsInsideChunk()) { const quint32 id = reader.OpenChunk(); ...; reader.CloseChunk(); }
// A subchunk that is not handled is skipped whole by its CloseChunk. A chunk's own fields must be read
// before its first subchunk is opened: closing a subchunk does not bring back the enclosing data end.
//
// Damaged data throws SceneLoaderException with the texts given below; calls out of order (closing with no
// chunk open) throw LogicException.
class SceneChunkReader
{
public:
    // Where a chunk's own fields start, and its bounds: a chunk read later, out of the walk's order.
    struct sPlace
    {
        qint64 position = 0;
        qint64 dataEnd = 0;
        qint64 chunkEnd = 0;
    };

    explicit SceneChunkReader(const QByteArray& data);

    // Opens the chunk at the read position and returns its id; the read position moves to its own fields.
    // Throws "OpenChunk failed: unexpected end of data." when fewer than 12 bytes are left in the enclosing
    // chunk, "OpenChunk failed: invalid chunk size." when the chunk would pass the enclosing chunk's end,
    // and "OpenChunk failed: invalid chunk data size." when its own fields would pass its own end (a chunk
    // is never shorter than its header, so a walk always advances).
    quint32 OpenChunk();
    // The chunk opened last, as OpenChunk left it; take it before reading its fields.
    sPlace GetPlace() const { return {m_iPosition, m_iDataEnd, m_iChunkEnd}; }
    // Opens a chunk recorded with GetPlace again, as OpenChunk did; CloseChunk ends it. The place must come
    // from this reader's bytes.
    void EnterPlace(const sPlace& place);
    // Moves to the first subchunk, skipping own fields not read; never moves back.
    void SkipToSubchunks();
    // Moves to the end of the open chunk and makes the enclosing chunk's end the chunk end.
    void CloseChunk();
    // Whether the read position is before the chunk end: a walk's loop condition.
    bool IsInsideChunk() const { return m_iPosition < m_iChunkEnd; }

    // Field readers: each throws "Read <type> error: unexpected end of chunk data." when its field would pass
    // the data end, with <type> uint16, uint32, float, vec2, vec3, color; ReadMatrix and ReadData use
    // "Read data error: ...", the bytes of ReadString "Read string error: ..." (its count is a ReadUint16).
    quint16 ReadUint16();
    quint32 ReadUint32();
    float ReadFloat();
    glm::vec2 ReadVec2();
    glm::vec3 ReadVec3();
    // Red, green, blue, alpha.
    glm::vec4 ReadColor();
    // Sixteen floats, column after column.
    glm::mat4 ReadMatrix();
    // u16 byte count, then that many bytes of UTF-8.
    QString ReadString();
    // Copies byteCount raw bytes into destination.
    void ReadData(void* destination, qint64 byteCount);
    // The rest of the own fields, as they are.
    QByteArray ReadBytes();

    // Throws SceneLoaderException with errorText unless count elements of elementSize bytes fit between the
    // read position and the data end. Call it before sizing anything by a count read from the file.
    void CheckCount(quint64 count, quint64 elementSize, const QString& errorText) const;

    // The declared (inflated) length of the compressed array that fills the rest of the own fields (qCompress's
    // form: 4-byte big-endian length, then a zlib stream), read without moving. Throws SceneLoaderException
    // errorText when the 4 bytes are missing or the length is above maxBytes, then "Compressed stream too large:
    // <n> bytes declared from <m> compressed bytes." when it is more than deflate can give from the bytes after
    // it (SceneFile::MaxInflateRatio to 1). Call it before sizing anything by the length.
    quint64 PeekStreamLength(quint64 maxBytes, const QString& errorText) const;

    // Inflates that array and puts element i at destination + i x stride. Returns false, leaving the destination
    // unspecified, unless the declared length is count x elementSize, at most SceneFile::MaxStreamBytes, and the
    // zlib stream yields exactly that many bytes; those length checks, then the "too large" throw of
    // PeekStreamLength, come before any inflating. Interleaved records are filled through a buffer of at most
    // StreamPieceBytes. The destination must hold count records of stride bytes (stride >= elementSize). On
    // success the read position moves to the data end.
    bool DecompressStream(void* destination, size_t count, size_t elementSize, size_t stride);

    // Whole elements, packed, as VerifyStream hands them on; false refuses them.
    using PieceCheck = std::function<bool(const unsigned char* elements, size_t elementCount)>;
    // Inflates the array as DecompressStream does, with the same checks, throws and result, but keeps nothing:
    // the elements pass through one buffer of at most StreamPieceBytes, each piece to check (when given).
    bool VerifyStream(size_t count, size_t elementSize, const PieceCheck& check = {});

    // The largest piece of an array inflated at a time: a multiple of every element size the format uses.
    static constexpr size_t StreamPieceBytes = 48 * 1024;

    qint64 GetPosition() const { return m_iPosition; }
    qint64 GetChunkEnd() const { return m_iChunkEnd; }
    qint64 GetDataEnd() const { return m_iDataEnd; }
    // Bytes between the read position and the data end; 0 past it.
    qint64 GetDataBytesLeft() const;
    // Chunks open; 0 at the top.
    int GetDepth() const { return m_chunkEnds.size() - 1; }

private:
    // Throws errorText unless byteCount bytes are left before the data end; returns where they start.
    const char* Take(qint64 byteCount, const char* errorText);
    // The declared length of the stream at the read position; false when its 4 bytes are missing.
    bool ReadStreamLength(quint64& declaredBytes) const;
    // Throws the "too large" text of PeekStreamLength for a length above what the stream's bytes can give.
    void CheckInflateRatio(quint64 declaredBytes) const;
    // The stream at the read position inflated into records, or through a piece buffer into check when records
    // is null, after the length checks of DecompressStream.
    bool InflateStream(unsigned char* records, size_t count, size_t elementSize, size_t stride,
                       const PieceCheck* check);

    QByteArray m_data;
    qint64 m_iPosition = 0;
    qint64 m_iChunkEnd = 0;
    qint64 m_iDataEnd = 0;
    // Ends of the open chunks, innermost last, after the end of the bytes.
    QVector<qint64> m_chunkEnds;
};
