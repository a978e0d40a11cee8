/*
 * Stores a note's text, style, priority and tap action in one chunk, while its placement travels
 * in the node's header. GetNoteNodeTransform supplies that placement when writing. ReadNoteData
 * takes it back from the node, so the header must have been applied first.
 */
#include "app/scenefile/chunks/NoteChunks.h"

#include "app/scenefile/chunks/AnnotationTextChunks.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileWriting.h"
#include "scene/callouts/NoteNode.h"

#include "IIntegerParameter.h"
#include "IStringParameter.h"
#include "IVec3Parameter.h"
#include "ParameterIds.h"

// Leaves the three outputs untouched for other nodes, so WriteNodeHeader can try it on any node
// and keep the values it had.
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
    // ReadNoteData takes this word and ignores its value; both sides must keep it.
    out.WriteUint32(0);
    out.EndChunkData();
    out.WriteStringChunk(SceneChunk::NoteText, note->GetTextParameter()->GetValue());
    out.WriteStringChunk(SceneChunk::NoteStyle, note->GetStyleChoice().GetStyleId());
    WriteAnnotationPriorityAndTapAction(writing, note->GetRenderingPriorityParameter()->GetValue(), *note);
    out.EndChunk();
}

void ReadNoteData(sSceneReading& reading, Node* node)
{
    NoteNode* note = AnnotationNodeToRead<NoteNode>(reading, node, "Note");
    // In the check pass note is null, so chunks carries only the two ids and no targets.
    sAnnotationChunks chunks;
    chunks.textChunk = SceneChunk::NoteText;
    chunks.styleChunk = SceneChunk::NoteStyle;
    if (note) {
        // The node's transform setters refused non-finite values; what they kept is the note's place.
        note->SetViewPosition(node->GetPositionParameter()->GetValue());
        chunks.text = note->GetTextParameter();
        chunks.style = &note->GetStyleChoice();
        chunks.priority = note->GetRenderingPriorityParameter();
        chunks.tapAction = note;
    }
    reading.in.ReadUint32();
    ReadAnnotationSubchunks(reading, chunks);
    // Takes the chosen style and paints the note here, on the reading thread.
    if (note)
        note->OnParameterChanged(ParameterIds::NoteStyle);
}
