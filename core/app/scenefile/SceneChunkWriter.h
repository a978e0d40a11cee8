#pragma once

#include <QByteArray>
#include <QPointer>
#include <QVector>

#include <glm/glm.hpp>

#include <cstddef>

class QIODevice;
class QString;

// Writes the chunk tree of a scene file to a seekable device, usually a QBuffer: the file is built in memory
// and saved whole, so a failure leaves the file on disk as it was.
//
// A chunk is a 12-byte header (u32 id, u32 chunk size, u32 data size), its own fields, then its subchunks.
// BeginChunk writes the header with both sizes 0; EndChunkData and EndChunk go back and patch them in, so the
// device must support seek(). Every number is written little-endian, floats as their IEEE 754 bits.
//
// Every call throws SceneSaverException: "Text too long to be saved (%1 bytes, at most 65535)." for a string
// whose UTF-8 form is longer; "Scene data too large to be saved." when the device would pass
// SceneFile::MaxFileBytes (hence no chunk size can pass it either); "Can't write the scene data." when the
// device is gone or refuses a write or seek. Ending a chunk that was never begun throws LogicException.
class SceneChunkWriter
{
public:
    // The device must be open for writing; writing starts at its current position.
    explicit SceneChunkWriter(QIODevice* device);

    // Opens a chunk at the current position; its own fields follow.
    void BeginChunk(quint32 id);
    // Records the bytes written since the header as the open chunk's data size. Called once, after the own
    // fields and before the first subchunk; a chunk without own fields skips it and keeps data size 0.
    void EndChunkData();
    // Records the bytes since the header's start as the open chunk's size and closes it.
    void EndChunk();
    // Chunks begun and not yet ended.
    int GetOpenChunkCount() const { return m_chunkStarts.size(); }

    void WriteUint16(quint16 value);
    void WriteUint32(quint32 value);
    void WriteFloat(float value);
    void WriteVec2(const glm::vec2& value);
    void WriteVec3(const glm::vec3& value);
    // Red, green, blue, alpha.
    void WriteColor(const glm::vec4& value);
    // Sixteen floats, column after column (glm's memory layout).
    void WriteMatrix(const glm::mat4& value);
    // u16 byte count, then the UTF-8 bytes without terminator.
    void WriteString(const QString& text);
    // The bytes as they are, no count.
    void WriteBytes(const QByteArray& bytes);
    void WriteBytes(const void* data, qint64 byteCount);

    // A value chunk: BeginChunk, the one field, EndChunkData, EndChunk.
    void WriteUint32Chunk(quint32 id, quint32 value);
    void WriteFloatChunk(quint32 id, float value);
    void WriteVec2Chunk(quint32 id, const glm::vec2& value);
    void WriteVec3Chunk(quint32 id, const glm::vec3& value);
    void WriteColorChunk(quint32 id, const glm::vec4& value);
    void WriteStringChunk(quint32 id, const QString& text);
    void WriteBytesChunk(quint32 id, const QByteArray& bytes);

    // The compressed form of an array, as qCompress at level -1 gives it: a 4-byte big-endian count of the
    // packed bytes, then a zlib stream at the default level. Packs count elements of elementSize bytes taken
    // every stride bytes from source (stride >= elementSize > 0; source may be null when count is 0). Throws
    // SceneSaverException "Scene data too large to be saved." past SceneFile::MaxStreamBytes packed bytes.
    static QByteArray CompressStream(const void* source, size_t count, size_t elementSize, size_t stride);

private:
    void Write(const void* data, qint64 byteCount);
    void PatchUint32(qint64 position, quint32 value);
    qint64 GetPosition() const;

    QPointer<QIODevice> m_pDevice;
    // Start positions of the open chunks, innermost last.
    QVector<qint64> m_chunkStarts;
};
