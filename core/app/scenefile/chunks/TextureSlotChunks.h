#pragma once

#include <QString>

class IColorParameter;
struct sSceneReading;
struct sSceneWriting;

// Colour chunks that may carry a picture (the background and environment colours, the callout picture): the
// RGBA colour as own field, then one texture slot 0xFF000701 when the parameter has a texture.
//
// The slot's subchunks, in the writer's order: file, repeat, offset, rotation, crop, wrap, brightness, contrast,
// gamma, filtering. The reader starts from the defaults (no file, repeat 1, no offset, rotation, crop nor
// adjustment, wraps 0, the texture's own filtering), takes the filtering only from files of version 0x0105 on,
// keeps the texture's UV set, sets channel 0 and no normal map, and applies everything with one SetValues, which
// reloads the picture. Paths are written as the saving context wants them and resolved against the read file's
// folder.

void WriteTextureColorChunk(sSceneWriting& writing, quint32 chunkId, IColorParameter* parameter);
// Called inside the chunk just opened, before its own fields. Reads the colour and every slot in both passes;
// under apply sets the colour (no undo) and, when the parameter has a texture, the slot's values. parameter may be
// null in the check pass.
void ReadTextureColorChunk(sSceneReading& reading, IColorParameter* parameter);

// A picture path read from a file, resolved against the read file's folder as the running application resolves
// resources; an empty path stays empty, and without an application the path is taken as stored.
QString ResolveStoredPath(const QString& stored, const QString& folder);
