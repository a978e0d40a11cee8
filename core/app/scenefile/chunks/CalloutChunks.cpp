/*
 * Stores a callout node's data as one chunk and loads it back. The type is the chunk's own field;
 * text and style or a picture, then placement, visibility limits, priority and tap action follow
 * as subchunks. On load the shared annotation reader runs the loop and hands the ids it does not
 * know to ReadCalloutOwnChunk. The callout reacts to its type only after the last subchunk is in.
 */
#include "app/scenefile/chunks/CalloutChunks.h"

#include "app/scenefile/chunks/AnnotationTextChunks.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileWriting.h"
#include "app/scenefile/chunks/TextureSlotChunks.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/CalloutStyleEnumParamImpl.h"

#include "IEnumParameter.h"
#include "IIntegerParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"
#include "ParameterIds.h"

namespace {

// The cast is unchecked, so GetStyleParameter must keep returning a CalloutStyleEnumParamImpl. The
// concrete class is needed because the style is stored by its id string.
CalloutStyleEnumParamImpl& StyleChoice(CalloutNode& callout)
{
    return *static_cast<CalloutStyleEnumParamImpl*>(callout.GetStyleParameter());
}

// The picture, placement and visibility chunks into the callout (null in the check pass); false for another id.
bool ReadCalloutOwnChunk(sSceneReading& reading, quint32 id, CalloutNode* callout)
{
    SceneChunkReader& in = reading.in;
    switch (id) {
    case SceneChunk::CalloutPicture:
        ReadTextureColorChunk(reading, callout ? callout->GetImageParameter() : nullptr);
        return true;
    case SceneChunk::CalloutOffset: {
        const glm::vec2 offset = in.ReadVec2();
        if (callout)
            callout->GetOffsetParameter()->SetValueNoUndo(offset);
        return true;
    }
    case SceneChunk::CalloutScale:
    case SceneChunk::CalloutVisibilityAngle:
    case SceneChunk::CalloutVisibilityDistance: {
        // The float is read before the null test, so the check pass consumes the same field as the
        // load.
        const float value = in.ReadFloat();
        if (!callout)
            return true;
        // The scale is fetched through ICalloutNode here and in WriteCalloutData, so both sides
        // use the same parameter.
        IScalarParameter* parameter =
            id == SceneChunk::CalloutScale             ? static_cast<ICalloutNode*>(callout)->GetScaleParameter()
            : id == SceneChunk::CalloutVisibilityAngle ? callout->GetVisibilityAngleParameter()
                                                       : callout->GetVisibilityDistanceParameter();
        parameter->SetValueNoUndo(value);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

void WriteCalloutData(sSceneWriting& writing, Node& node)
{
    auto* callout = qobject_cast<CalloutNode*>(&node);
    if (!callout)
        return;
    // Only the half that belongs to the current type is saved: an image callout's text and style
    // do not reach the file, nor does a text callout's picture.
    const bool text = callout->GetCalloutTypeParameter()->GetValue() == CalloutTypeText;
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(SceneChunk::CalloutData);
    out.WriteUint32(quint32(callout->GetCalloutTypeParameter()->GetValue()));
    out.EndChunkData();
    if (text) {
        out.WriteStringChunk(SceneChunk::CalloutText, callout->GetTextParameter()->GetValue());
        out.WriteStringChunk(SceneChunk::CalloutStyle, StyleChoice(*callout).GetStyleId());
    } else {
        WriteTextureColorChunk(writing, SceneChunk::CalloutPicture, callout->GetImageParameter());
    }
    out.WriteVec2Chunk(SceneChunk::CalloutOffset, callout->GetOffsetParameter()->GetValue());
    out.WriteFloatChunk(SceneChunk::CalloutScale, static_cast<ICalloutNode*>(callout)->GetScaleParameter()->GetValue());
    out.WriteFloatChunk(SceneChunk::CalloutVisibilityAngle, callout->GetVisibilityAngleParameter()->GetValue());
    out.WriteFloatChunk(SceneChunk::CalloutVisibilityDistance, callout->GetVisibilityDistanceParameter()->GetValue());
    WriteAnnotationPriorityAndTapAction(writing, callout->GetRenderingPriorityParameter()->GetValue(), *callout);
    out.EndChunk();
}

void ReadCalloutData(sSceneReading& reading, Node* node)
{
    CalloutNode* callout = AnnotationNodeToRead<CalloutNode>(reading, node, "Callout");
    sAnnotationChunks chunks;
    chunks.textChunk = SceneChunk::CalloutText;
    chunks.styleChunk = SceneChunk::CalloutStyle;
    // The chunk ids above are set in both passes, so the check pass still reads the text and style
    // strings; only the targets stay null.
    if (callout) {
        chunks.text = callout->GetTextParameter();
        chunks.style = &StyleChoice(*callout);
        chunks.priority = callout->GetRenderingPriorityParameter();
        chunks.tapAction = callout;
    }
    // Only the lowest bit decides: a stored 1 or 3 gives a text callout, 0 or 2 an image callout.
    const quint32 type = reading.in.ReadUint32();
    if (callout)
        callout->GetCalloutTypeParameter()->SetValueNoUndo((type & 1) ? CalloutTypeText : CalloutTypeImage);
    ReadAnnotationSubchunks(reading, chunks,
                            [&reading, callout](quint32 id) { return ReadCalloutOwnChunk(reading, id, callout); });
    // The parameters that depend on the type follow it, and a text callout paints its label.
    if (callout)
        callout->OnParameterChanged(ParameterIds::CalloutType);
}
