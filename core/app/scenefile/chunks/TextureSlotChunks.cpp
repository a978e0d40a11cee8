/*
 * Saves a colour parameter and its optional texture as one chunk, and loads them back. On save the
 * colour is the chunk's own field and the texture follows as a nested slot, with its switches in
 * one flags word and its other settings in subchunks. On load the slot is first gathered into a
 * plain struct and then handed to the texture in a single call, so the parsing is the same whether
 * or not the pass applies anything. File names go out through the save context and come back
 * resolved against the folder of the reading.
 */
#include "app/scenefile/chunks/TextureSlotChunks.h"

#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "scene/parameters/FileNameParameterImpl.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"
#include "ITexture.h"
#include "IVec2Parameter.h"

#include <QCoreApplication>

namespace {

// Files before it kept no filtering in the slot (or one that meant something else).
constexpr quint16 FilteringVersion = 0x0105;

// The initial values stand for subchunks a file does not have: without a crop chunk the slot gets
// (0, 0, 1, 1), without a gamma chunk 1.
struct sSlotValues
{
    quint16 flags = SceneChunk::TextureEnabled;
    QString fileName;
    glm::vec2 repeat = glm::vec2(1.0f);
    glm::vec2 offset = glm::vec2(0.0f);
    float rotation = 0.0f;
    glm::vec4 crop = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    int wrapX = 0;
    int wrapY = 0;
    float brightness = 0.0f;
    float contrast = 0.0f;
    float gamma = 1.0f;
    // Tells a stored filtering from a missing one, since for a missing one the texture keeps its
    // own setting instead of the 1 below.
    bool hasFiltering = false;
    int filtering = 1;
};

void WriteTextureSlot(sSceneWriting& writing, ITexture& texture)
{
    SceneChunkWriter& out = writing.out;
    quint16 flags = 0;
    if (texture.GetEnabledParameter()->GetValue())
        flags |= SceneChunk::TextureEnabled;
    if (texture.GetInvertParameter()->GetValue())
        flags |= SceneChunk::TextureInverted;
    out.BeginChunk(SceneChunk::TextureSlot);
    out.WriteUint16(flags);
    // Ends the slot's own fields; what follows up to the last EndChunk is nested, and the reader
    // reaches it with SkipToSubchunks.
    out.EndChunkData();
    // Textures keep their file in the file-name parameter class, the only one that knows how a save refers to it.
    const auto* fileName = static_cast<const FileNameParameterImpl*>(texture.GetFileNameParameter());
    out.WriteStringChunk(SceneChunk::TextureFile, fileName->GetPathToSave(writing.context));
    out.WriteVec2Chunk(SceneChunk::TextureRepeat, texture.GetRepeatParameter()->GetValue());
    out.WriteVec2Chunk(SceneChunk::TextureOffset, texture.GetOffsetParameter()->GetValue());
    out.WriteFloatChunk(SceneChunk::TextureRotation, texture.GetRotationParameter()->GetValue());
    out.BeginChunk(SceneChunk::TextureCrop);
    out.WriteFloat(texture.GetCropLeftParameter()->GetValue());
    out.WriteFloat(texture.GetCropTopParameter()->GetValue());
    out.WriteFloat(texture.GetCropRightParameter()->GetValue());
    out.WriteFloat(texture.GetCropBottomParameter()->GetValue());
    out.EndChunkData();
    out.EndChunk();
    out.BeginChunk(SceneChunk::TextureWrap);
    // Wrap indices are stored in 16 bits, so they must lie in [0, 65535] to come back unchanged;
    // 65536 would be stored as 0.
    out.WriteUint16(quint16(texture.GetWrapXParameter()->GetValue()));
    out.WriteUint16(quint16(texture.GetWrapYParameter()->GetValue()));
    out.EndChunkData();
    out.EndChunk();
    out.WriteFloatChunk(SceneChunk::TextureBrightness, texture.GetBrightnessParameter()->GetValue());
    out.WriteFloatChunk(SceneChunk::TextureContrast, texture.GetContrastParameter()->GetValue());
    out.WriteFloatChunk(SceneChunk::TextureGamma, texture.GetGammaParameter()->GetValue());
    out.WriteUint32Chunk(SceneChunk::TextureFiltering, quint32(texture.GetFilteringParameter()->GetValue()));
    out.EndChunk();
}

// Takes only the reader and touches no texture, which lets the check pass run it too. Subchunks
// may come in any order, and if one is repeated the last wins.
sSlotValues ReadTextureSlot(SceneChunkReader& in)
{
    sSlotValues values;
    values.flags = in.ReadUint16();
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        switch (in.OpenChunk()) {
        case SceneChunk::TextureFile:
            values.fileName = in.ReadString();
            break;
        case SceneChunk::TextureRepeat:
            values.repeat = in.ReadVec2();
            break;
        case SceneChunk::TextureOffset:
            values.offset = in.ReadVec2();
            break;
        case SceneChunk::TextureRotation:
            values.rotation = in.ReadFloat();
            break;
        case SceneChunk::TextureCrop:
            // The edges come in the writer's order, left, top, right, bottom, and land in crop[0]
            // to crop[3]; both sides must change together.
            for (int edge = 0; edge < 4; ++edge)
                values.crop[edge] = in.ReadFloat();
            break;
        case SceneChunk::TextureWrap:
            values.wrapX = in.ReadUint16();
            values.wrapY = in.ReadUint16();
            break;
        case SceneChunk::TextureBrightness:
            values.brightness = in.ReadFloat();
            break;
        case SceneChunk::TextureContrast:
            values.contrast = in.ReadFloat();
            break;
        case SceneChunk::TextureGamma:
            values.gamma = in.ReadFloat();
            break;
        case SceneChunk::TextureFiltering:
            // Capped before the cast so that a large stored value cannot turn negative: 0xFFFFFFFF
            // becomes 0x7FFFFFFF.
            values.filtering = int(qMin<quint32>(in.ReadUint32(), 0x7FFFFFFF));
            values.hasFiltering = true;
            break;
        default:
            break;
        }
        // Also passes over whatever was left unread, so an unknown subchunk does no harm.
        in.CloseChunk();
    }
    return values;
}

// SetValues takes the whole slot at once, so what the file does not supply is read from the
// texture and passed back: the mapping every time, and the filtering when it is missing or the
// version is too old. A 0x0104 file with a filtering of 3 thus leaves the texture's filtering as
// it is.
void ApplyTextureSlot(const sSlotValues& values, ITexture& texture, const sSceneReading& reading)
{
    const int filtering = values.hasFiltering && reading.version >= FilteringVersion
                              ? values.filtering
                              : texture.GetFilteringParameter()->GetValue();
    // Values out of range (or not finite) are clamped or refused by the no-undo setters behind SetValues.
    texture.SetValues((values.flags & SceneChunk::TextureEnabled) != 0,
                      ResolveStoredPath(values.fileName, reading.folder), values.crop, values.wrapX, values.wrapY,
                      texture.GetMappingParameter()->GetValue(), values.repeat, values.offset, values.rotation,
                      (values.flags & SceneChunk::TextureInverted) != 0, values.brightness, values.contrast,
                      values.gamma, false, filtering, 0);
}

} // namespace

QString ResolveStoredPath(const QString& stored, const QString& folder)
{
    // An empty name means no file and must stay empty, not be resolved against the folder.
    if (stored.isEmpty())
        return stored;
    IApplicationContext* context = RunningApplicationContext();
    // Without a running application context the path is returned just as stored.
    return context ? context->GetCorrectResourcePath(stored, folder) : stored;
}

void WriteTextureColorChunk(sSceneWriting& writing, quint32 chunkId, IColorParameter* parameter)
{
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(chunkId);
    out.WriteColor(parameter->GetValue());
    out.EndChunkData();
    if (ITexture* texture = parameter->GetTexture())
        WriteTextureSlot(writing, *texture);
    out.EndChunk();
}

// Expects the reader inside the colour chunk and leaves it there for the caller to close.
void ReadTextureColorChunk(sSceneReading& reading, IColorParameter* parameter)
{
    SceneChunkReader& in = reading.in;
    const glm::vec4 color = in.ReadColor();
    // Null in the check pass, where the colour and the slot are still read in full, so that
    // damaged data shows up before the scene is changed.
    IColorParameter* target = reading.apply ? parameter : nullptr;
    if (target)
        target->SetValueNoUndo(color);
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        if (in.OpenChunk() == SceneChunk::TextureSlot) {
            const sSlotValues values = ReadTextureSlot(in);
            // A parameter without a texture skips the slot.
            if (target && target->GetTexture())
                ApplyTextureSlot(values, *target->GetTexture(), reading);
        }
        in.CloseChunk();
    }
}
