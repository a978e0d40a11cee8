/*
 * Saves a callout node's own settings as one chunk and restores them from it. The chunk opens with
 * the callout type as a plain number, followed by a subchunk per setting, which the reader accepts
 * in whatever order they come. Reading runs in two modes: with apply set the values go into the
 * node, otherwise they are only read past and the node is not touched. Values are set without
 * undo, and a single change notification at the end brings the node into line with them.
 */
#include "app/scenefile/CalloutChunks.h"

#include "app/scenefile/NodeChunks.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "app/scenefile/TextureSlotChunks.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/CalloutStyleEnumParamImpl.h"

#include "IEnumParameter.h"
#include "IIntegerParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"
#include "ParameterIds.h"

namespace {

// The cast is unchecked and relies on the callout's style parameter being this implementation,
// which is needed because the style is stored by its id.
CalloutStyleEnumParamImpl& StyleChoice(CalloutNode& callout)
{
    return *static_cast<CalloutStyleEnumParamImpl*>(callout.GetStyleParameter());
}

} // namespace

void WriteCalloutData(sSceneWriting& writing, Node& node)
{
    auto* callout = qobject_cast<CalloutNode*>(&node);
    if (!callout)
        return;
    // The type decides what is stored: a text callout saves its label and style but no picture, an
    // image callout only its picture.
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
    // Node has a GetScaleParameter of its own, so the cast picks the callout's, which holds a
    // single float.
    out.WriteFloatChunk(SceneChunk::CalloutScale, static_cast<ICalloutNode*>(callout)->GetScaleParameter()->GetValue());
    out.WriteFloatChunk(SceneChunk::CalloutVisibilityAngle, callout->GetVisibilityAngleParameter()->GetValue());
    out.WriteFloatChunk(SceneChunk::CalloutVisibilityDistance, callout->GetVisibilityDistanceParameter()->GetValue());
    const int priority = callout->GetRenderingPriorityParameter()->GetValue();
    // Zero is left out, and a reader that meets no such chunk leaves the node's priority as it
    // was. A negative priority survives the unsigned form: -1 is written as 4294967295 and
    // converted back to -1.
    if (priority != 0)
        out.WriteUint32Chunk(SceneChunk::RenderingPriority, quint32(priority));
    WriteTapAction(writing, *callout);
    out.EndChunk();
}

void ReadCalloutData(sSceneReading& reading, Node* node)
{
    // Stays null when nothing is to be applied, so each case below reads its value first and tests
    // the pointer afterwards; skipping the read would leave the value unconsumed. When applying, a
    // null node or one of another type throws.
    CalloutNode* callout = nullptr;
    if (reading.apply) {
        callout = qobject_cast<CalloutNode*>(node);
        if (!callout)
            throw SceneLoaderException(QStringLiteral("Callout reading error."));
    }
    SceneChunkReader& in = reading.in;
    const quint32 type = in.ReadUint32();
    // Only the lowest bit is looked at: 1 or 3 gives a text callout, 0 or 2 an image one.
    if (callout)
        callout->GetCalloutTypeParameter()->SetValueNoUndo((type & 1) ? CalloutTypeText : CalloutTypeImage);
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        const quint32 id = in.OpenChunk();
        switch (id) {
        case SceneChunk::CalloutText: {
            const QString text = in.ReadString();
            if (callout)
                callout->GetTextParameter()->SetValueNoUndo(text);
            break;
        }
        case SceneChunk::CalloutStyle: {
            // An id the document does not list reads as the Default style.
            const QString styleId = in.ReadString();
            if (callout)
                StyleChoice(*callout).SetStyleId(styleId);
            break;
        }
        case SceneChunk::CalloutPicture:
            ReadTextureColorChunk(reading, callout ? callout->GetImageParameter() : nullptr);
            break;
        case SceneChunk::CalloutOffset: {
            const glm::vec2 offset = in.ReadVec2();
            if (callout)
                callout->GetOffsetParameter()->SetValueNoUndo(offset);
            break;
        }
        case SceneChunk::CalloutScale: {
            const float scale = in.ReadFloat();
            if (callout)
                static_cast<ICalloutNode*>(callout)->GetScaleParameter()->SetValueNoUndo(scale);
            break;
        }
        case SceneChunk::CalloutVisibilityAngle: {
            const float angle = in.ReadFloat();
            if (callout)
                callout->GetVisibilityAngleParameter()->SetValueNoUndo(angle);
            break;
        }
        case SceneChunk::CalloutVisibilityDistance: {
            const float distance = in.ReadFloat();
            if (callout)
                callout->GetVisibilityDistanceParameter()->SetValueNoUndo(distance);
            break;
        }
        case SceneChunk::RenderingPriority: {
            const auto priority = qint32(in.ReadUint32());
            if (callout)
                callout->GetRenderingPriorityParameter()->SetValueNoUndo(priority);
            break;
        }
        // Ids not handled above are offered to the tap action reader, with a null callout when
        // nothing is applied.
        default:
            ReadTapActionChunk(reading, id, callout);
            break;
        }
        in.CloseChunk();
    }
    // The parameters that depend on the type follow it, and a text callout paints its label.
    if (callout)
        callout->OnParameterChanged(ParameterIds::CalloutType);
}
