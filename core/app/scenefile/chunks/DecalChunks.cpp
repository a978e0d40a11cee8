/*
 * Saves a decal node's data as one chunk and loads it back: the double-sided switch as the chunk's
 * own field, then scalars, projection point and direction as subchunks. The reader consumes the
 * same fields in both passes and sets them on the decal only when applying. Points and directions
 * that are not finite are replaced by zero and reported once at the end.
 */
#include "app/scenefile/chunks/DecalChunks.h"

#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "scene/annotations/DecalNode.h"

#include "IBooleanParameter.h"
#include "IScalarParameter.h"
#include "Loggers.h"

#include <cmath>

namespace {

// One bad component is enough: (1, NaN, 3) is not finite.
bool IsFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

void WriteDecalData(sSceneWriting& writing, Node& node)
{
    auto* decal = qobject_cast<DecalNode*>(&node);
    if (!decal)
        return;
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(SceneChunk::DecalData);
    out.WriteUint32(decal->GetDoubleSidedParameter()->GetValue() ? SceneChunk::DecalDoubleSided : 0u);
    out.EndChunkData();
    // The scale getter is named through DecalNodeScale here and in ReadDecalData, so both sides
    // use the same parameter.
    out.WriteFloatChunk(SceneChunk::DecalScale, decal->DecalNodeScale::GetScaleParameter()->GetValue());
    out.WriteFloatChunk(SceneChunk::DecalAngle, decal->GetAngleParameter()->GetValue());
    out.WriteFloatChunk(SceneChunk::DecalOffset, decal->GetOffsetParameter()->GetValue());
    out.WriteFloatChunk(SceneChunk::DecalLevelOfDetail, decal->GetLevelOfDetailParameter()->GetValue());
    out.WriteVec3Chunk(SceneChunk::DecalPoint, decal->GetPosition());
    out.WriteVec3Chunk(SceneChunk::DecalDirection, decal->GetDirection());
    out.EndChunk();
}

void ReadDecalData(sSceneReading& reading, Node* node)
{
    DecalNode* decal = nullptr;
    if (reading.apply) {
        // qobject_cast also gives null for a null node, so a missing node raises the same error as
        // one of another kind.
        decal = qobject_cast<DecalNode*>(node);
        if (!decal)
            throw SceneLoaderException(QStringLiteral("Decal reading error."));
    }
    SceneChunkReader& in = reading.in;
    const quint32 flags = in.ReadUint32();
    if (decal)
        decal->GetDoubleSidedParameter()->SetValueNoUndo(flags & SceneChunk::DecalDoubleSided);
    // Kept across the whole loop, so a bad point and a bad direction together give one warning.
    bool finitePlace = true;
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        const quint32 id = in.OpenChunk();
        switch (id) {
        case SceneChunk::DecalScale:
        case SceneChunk::DecalAngle:
        case SceneChunk::DecalOffset:
        case SceneChunk::DecalLevelOfDetail: {
            const float value = in.ReadFloat();
            if (!decal)
                break;
            IScalarParameter* parameter = id == SceneChunk::DecalScale    ? decal->DecalNodeScale::GetScaleParameter()
                                          : id == SceneChunk::DecalAngle  ? decal->GetAngleParameter()
                                          : id == SceneChunk::DecalOffset ? decal->GetOffsetParameter()
                                                                          : decal->GetLevelOfDetailParameter();
            // The clamping setter ignores a value that is not finite.
            parameter->SetValueNoUndo(value);
            break;
        }
        case SceneChunk::DecalPoint:
        case SceneChunk::DecalDirection: {
            glm::vec3 value = in.ReadVec3();
            if (!IsFinite(value)) {
                finitePlace = false;
                // The whole vector is cleared, not just the bad component: (1, NaN, 3) becomes (0,
                // 0, 0).
                value = glm::vec3(0.0f);
            }
            if (decal)
                (id == SceneChunk::DecalPoint ? decal->SetPosition(value) : decal->SetDirection(value));
            break;
        }
        default:
            break;
        }
        in.CloseChunk();
    }
    // The check pass has no decal to name, so the warning appears only in the pass that applies
    // the data.
    if (decal && !finitePlace)
        LogWarning() << QStringLiteral("Decal '%1': non-finite projection point or direction, set to zero")
                            .arg(decal->GetName());
}
