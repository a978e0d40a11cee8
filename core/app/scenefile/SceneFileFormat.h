#pragma once

#include <QtGlobal>

class SceneChunkReader;
class SceneChunkWriter;

// The outer frame of a native scene file: a 16-byte signature, then one root chunk whose own fields are the
// format version (major x 256 + minor) and a build number. Every other chunk of the scene sits inside the root.
namespace SceneFile {

constexpr int SignatureBytes = 16;
// Written by this program; ASCII, no terminator in the file.
constexpr char Signature[SignatureBytes + 1] = "MIVO SCENE VER01";
// Written by earlier releases; the rest of such a file has the same form.
constexpr char LegacySignature[SignatureBytes + 1] = "ZARVO SCENE VER1";

constexpr quint32 RootChunkId = 0xFF000000;
// 3.0; a file above it is refused.
constexpr quint16 CurrentVersion = 0x0300;

// The largest uncompressed array a stream may hold, both ways: the reader refuses more before inflating.
constexpr qint64 MaxStreamBytes = qint64(1) << 30;
// Deflate gives at most 1032 bytes for each byte it reads, so a stream declaring more than this many bytes for
// each compressed byte is damaged or hostile: the reader refuses it before sizing anything by its length.
constexpr qint64 MaxInflateRatio = 1032;
// The largest file, and so the largest chunk: past it a QByteArray can no longer hold the file.
constexpr qint64 MaxFileBytes = 0x7FFFFFFF;

struct sVersion
{
    quint16 version = 0;
    quint16 build = 0;
};

// Reads the signature at the reader's position, opens the root chunk and reads its version fields, leaving
// the reader inside the root before its first subchunk or any later own field. Throws SceneLoaderException:
// "Invalid file signature." when the 16 bytes are missing or match neither signature, "Invalid file header."
// when the first chunk is not the root, the upgrade text when the version is above CurrentVersion, and the
// reader's own texts when the root chunk is damaged.
sVersion OpenRootChunk(SceneChunkReader& reader);
// OpenRootChunk in two halves, so that a reader can log the version before refusing it.
sVersion ReadRootChunk(SceneChunkReader& reader);
void CheckVersion(const sVersion& version);

// Writes the signature, begins the root chunk and writes CurrentVersion and build 0 as its own fields; the
// caller adds the scene's chunks and closes the root with EndChunk. Throws what the writer throws.
void BeginRootChunk(SceneChunkWriter& writer);

} // namespace SceneFile
