#pragma once

#include "app/scenefile/SceneFileFormat.h"

#include <QByteArray>
#include <QtEndian>

// Hand-made scene file bytes, so the reader's tests do not lean on the writer.

inline QByteArray Uint16Bytes(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray Uint32Bytes(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A chunk header with the sizes given, right or wrong.
inline QByteArray ChunkHeader(quint32 id, quint32 chunkBytes, quint32 dataBytes)
{
    return Uint32Bytes(id) + Uint32Bytes(chunkBytes) + Uint32Bytes(dataBytes);
}

// A well-formed chunk.
inline QByteArray Chunk(quint32 id, const QByteArray& ownData, const QByteArray& subchunks = {})
{
    return ChunkHeader(id, quint32(12 + ownData.size() + subchunks.size()), quint32(ownData.size())) + ownData +
           subchunks;
}

inline QByteArray SceneFileBytes(quint16 version, const QByteArray& subchunks = {},
                                 const char* signature = SceneFile::Signature)
{
    return QByteArray(signature, SceneFile::SignatureBytes) +
           Chunk(SceneFile::RootChunkId, Uint16Bytes(version) + Uint16Bytes(0), subchunks);
}
