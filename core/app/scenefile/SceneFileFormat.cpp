/*
 * Reads and writes the frame around a scene. On loading, ReadRootChunk decodes the version and
 * CheckVersion judges it; on saving, BeginRootChunk lays down the same fields in the same order.
 */
#include "app/scenefile/SceneFileFormat.h"

#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileExceptions.h"

#include <QCoreApplication>

#include <cstring>

namespace SceneFile {

sVersion ReadRootChunk(SceneChunkReader& reader)
{
    char signature[SignatureBytes];
    // Tested before reading, so input that is too short gets the same message as a wrong
    // signature.
    if (reader.GetDataBytesLeft() < SignatureBytes)
        throw SceneLoaderException(QStringLiteral("Invalid file signature."));
    reader.ReadData(signature, SignatureBytes);
    // memcmp gives non-zero on a difference, so only bytes matching neither signature are refused.
    if (std::memcmp(signature, Signature, SignatureBytes) != 0 &&
        std::memcmp(signature, LegacySignature, SignatureBytes) != 0) {
        throw SceneLoaderException(QStringLiteral("Invalid file signature."));
    }

    if (reader.OpenChunk() != RootChunkId)
        throw SceneLoaderException(QStringLiteral("Invalid file header."));
    sVersion version;
    version.version = reader.ReadUint16();
    version.build = reader.ReadUint16();
    return version;
}

void CheckVersion(const sVersion& version)
{
    // Equal and older versions pass, and the build plays no part. Version 0x0301 is 769, shown as
    // 769 / 256 = 3 and 769 % 256 = 1.
    if (version.version > CurrentVersion) {
        throw SceneLoaderException(QStringLiteral("This project needs at least Mivo %1.%2, while you have version "
                                                  "%3\nPlease upgrade your copy of Mivo to load this project.")
                                       .arg(version.version / 256)
                                       .arg(version.version % 256)
                                       .arg(QCoreApplication::applicationVersion()));
    }
}

sVersion OpenRootChunk(SceneChunkReader& reader)
{
    const sVersion version = ReadRootChunk(reader);
    CheckVersion(version);
    return version;
}

void BeginRootChunk(SceneChunkWriter& writer)
{
    // Written ahead of BeginChunk, so the signature stays outside the root's size.
    writer.WriteBytes(Signature, SignatureBytes);
    writer.BeginChunk(RootChunkId);
    writer.WriteUint16(CurrentVersion);
    writer.WriteUint16(0);
    // Fixes the data size at 4, the two u16 fields; what follows counts only toward the root's
    // chunk size.
    writer.EndChunkData();
}

} // namespace SceneFile
