/*
 * Reads and writes the chunks that several annotation node kinds share. The reader takes the text,
 * style id and priority out of the stream first and assigns each only when its target pointer is
 * set, so one loop serves both the check pass and the real load.
 */
#include "app/scenefile/chunks/AnnotationTextChunks.h"

#include "app/scenefile/chunks/NodeChunks.h"
#include "app/scenefile/SceneFileChunks.h"
#include "app/scenefile/SceneFileWriting.h"
#include "scene/callouts/CalloutStyleEnumParamImpl.h"

#include "IIntegerParameter.h"
#include "IStringParameter.h"

void ReadAnnotationSubchunks(sSceneReading& reading, const sAnnotationChunks& chunks,
                             const std::function<bool(quint32 id)>& readOwn)
{
    SceneChunkReader& in = reading.in;
    in.SkipToSubchunks();
    while (in.IsInsideChunk()) {
        const quint32 id = in.OpenChunk();
        if (chunks.textChunk != 0 && id == chunks.textChunk) {
            const QString text = in.ReadString();
            if (chunks.text)
                chunks.text->SetValueNoUndo(text);
        } else if (chunks.styleChunk != 0 && id == chunks.styleChunk) {
            const QString styleId = in.ReadString();
            if (chunks.style)
                chunks.style->SetStyleId(styleId);
        } else if (id == SceneChunk::RenderingPriority) {
            // The priority is signed but travels as unsigned bits: -1 is stored as 0xFFFFFFFF and
            // this cast turns it back into -1.
            const auto priority = qint32(in.ReadUint32());
            if (chunks.priority)
                chunks.priority->SetValueNoUndo(priority);
        } else if (!readOwn || !readOwn(id)) {
            ReadTapActionChunk(reading, id, chunks.tapAction);
        }
        in.CloseChunk();
    }
}

void WriteAnnotationPriorityAndTapAction(sSceneWriting& writing, int priority, ITapAction& action)
{
    // Without this chunk the reader leaves the node's priority parameter untouched.
    if (priority != 0)
        writing.out.WriteUint32Chunk(SceneChunk::RenderingPriority, quint32(priority));
    WriteTapAction(writing, action);
}
