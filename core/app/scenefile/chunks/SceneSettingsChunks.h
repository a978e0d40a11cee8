#pragma once

#include "StartupAnimation.h"

#include <QVariantMap>

#include <vector>

class Scene;
class SceneChunkReader;
class SceneChunkWriter;
struct sSceneReading;
struct sSceneWriting;

// Scene-level chunks: the scene name, the settings with the start-up list and the metadata (the camera's are in
// CameraChunks.h).
// The readers are called with the reader inside the chunk just opened (before its own fields) and leave it
// there; the caller closes the chunk. Every reader reads the same fields in the check pass (see
// sSceneReading) and applies nothing there.

// 0xFF000002.
void WriteSceneName(sSceneWriting& writing, Scene& scene);
void ReadSceneName(sSceneReading& reading);

// 0xFF000100 with its value chunks, 0xFF000126 when the start-up list is not empty and last 0xFF000130, the
// baked lightmap as PNG, when there is one. Fade times are stored in milliseconds clamped to [0, 65535]; an
// animation index of 65536 or more throws SceneSaverException "Too many animations to be saved.". The reader
// sets the environment size to 0 first, applies the x 0.01 fields times 100, forces the lightmap and the floor
// obstacle on below version 0x0105, and keeps the start-up list in reading.pendingStartup for the animations
// list. A lightmap is read as one grey byte per pixel (red of colour bytes); one larger than 16384 a side (by
// its header) is skipped with a warning, bytes that do not decode load none.
void WriteSettings(sSceneWriting& writing, Scene& scene);
void ReadSettings(sSceneReading& reading);

// A start-up list chunk (the settings' and a snapshot's): u32 n, then n records of 12 bytes; nothing when the list
// is empty. Throws as WriteSettings for an index that does not fit.
void WriteStartupListChunk(SceneChunkWriter& out, quint32 chunkId, const std::vector<sStartupAnimation>& animations);
// The records of such a chunk; a count past the chunk's data throws "Read data error: unexpected end of chunk
// data." before anything is sized by it.
std::vector<sStartupAnimation> ReadStartupList(SceneChunkReader& in);

// 0xFF000E00 when the map is not empty.
void WriteMetadata(sSceneWriting& writing, const QVariantMap& metadata);
// The map of a 0xFF000E00 chunk (empty when its text does not parse); "Metadata reading error." when its
// length passes the chunk's data.
QVariantMap ReadMetadata(sSceneReading& reading);
// The map of an older 0xFF000001 chunk (QDataStream at Qt_4_6, read from a buffer bounded to its length; a
// stream error gives an empty map); "Metadata reading error." likewise.
QVariantMap ReadLegacyMetadata(sSceneReading& reading);
