/*
 * Carries a note's own settings to and from its NoteData chunk. WriteNoteData and ReadNoteData
 * must agree on the layout: one uint32 as own field, then a subchunk for each setting, which the
 * reader accepts in any order. With reading.apply off, the reader walks and decodes the same
 * chunks but touches no node, so damage is still found.
 */
#include "app/scenefile/NoteChunks.h"

#include "app/scenefile/NodeChunks.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "scene/callouts/NoteNode.h"

#include "IIntegerParameter.h"
#include "IStringParameter.h"
#include "IVec3Parameter.h"
#include "ParameterIds.h"

// A note is placed by its view position alone, so rotation and scale come back as identity. For
// any other node the outputs stay untouched.
bool GetNoteNodeTransform(Node& node, glm::vec3& position, glm::vec3& rotation, glm::vec3& scale)
{
    auto* note = qobject_cast<NoteNode*>(&node);
    if (!note)
        return false;
    position = note->GetViewPosition();
    rotation = glm::vec3(0.0f);
    scale = glm::vec3(1.0f);
    return true;
}

void WriteNoteData(sSceneWriting& writing, Node& node)
{
    auto* note = qobject_cast<NoteNode*>(&node);
    if (!note)
        return;
    SceneChunkWriter& out = writing.out;
    out.BeginChunk(SceneChunk::NoteData);
    // ReadNoteData reads one uint32 before the subchunks, so this field has to stay.
    out.WriteUint32(0);
    out.EndChunkData();
    out.WriteStringChunk(SceneChunk::NoteText, note->GetTextParameter()->GetValue());
    out.WriteStringChunk(SceneChunk::NoteStyle, note->GetStyleChoice().GetStyleId());
    const int priority = note->GetRenderingPriorityParameter()->GetValue();
    // Zero is left out, and the reader then keeps the priority the note already has. A negative
    // one survives the cast both ways: -1 is stored as 0xFFFFFFFF and read back as -1.
    if (priority != 0)
        out.WriteUint32Chunk(SceneChunk::RenderingPriority, quint32(priority));
    WriteTapAction(writing, *note);
    out.EndChunk();
}

void ReadNoteData(sSceneReading& reading, Node* node)
{
    NoteNode* note = nullptr;
    if (reading.apply) {
        note = qobject_cast<NoteNode*>(node);
        // A null node ends here too, since qobject_cast passes null through.
        if (!note)
            throw SceneLoaderException(QStringLiteral("Note reading error."));
        // The node's transform setters refused non-finite values; what they kept is the note's place.
        note->SetViewPosition(node->GetPositionParameter()->GetValue());
    }
    SceneChunkReader& in = reading.in;
    in.ReadUint32();
    // Steps over any own fields stored after the first.
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        const quint32 id = in.OpenChunk();
        switch (id) {
        case SceneChunk::NoteText: {
            const QString text = in.ReadString();
            if (note)
                note->GetTextParameter()->SetValueNoUndo(text);
            break;
        }
        case SceneChunk::NoteStyle: {
            // An id the document does not list reads as the Default style.
            const QString styleId = in.ReadString();
            if (note)
                note->GetStyleChoice().SetStyleId(styleId);
            break;
        }
        case SceneChunk::RenderingPriority: {
            const auto priority = qint32(in.ReadUint32());
            if (note)
                note->GetRenderingPriorityParameter()->SetValueNoUndo(priority);
            break;
        }
        default:
            ReadTapActionChunk(reading, id, note);
            break;
        }
        in.CloseChunk();
    }
    // Takes the chosen style and paints the note here, on the reading thread.
    if (note)
        note->OnParameterChanged(ParameterIds::NoteStyle);
}
