#include "SceneChunkPass.h"

#include "app/scenefile/chunks/AnnotationTextChunks.h"
#include "scene/parameters/IntegerParameterImpl.h"
#include "scene/parameters/StringParameterImpl.h"

#include "QtPrinters.h"
#include "RecordingOwner.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A note-like data chunk: no own fields, then a text, a chunk of id 0, an image node's file, a priority.
QByteArray DataChunk()
{
    return WriteChunks([](sSceneWriting& writing) {
        SceneChunkWriter& out = writing.out;
        out.BeginChunk(SceneChunk::NoteData);
        out.EndChunkData();
        out.WriteStringChunk(SceneChunk::NoteText, QStringLiteral("Hello"));
        out.WriteStringChunk(0, QStringLiteral("zero"));
        out.WriteStringChunk(SceneChunk::ImageFile, QStringLiteral("a.png"));
        out.WriteUint32Chunk(SceneChunk::RenderingPriority, quint32(-3));
        out.EndChunk();
    });
}

} // namespace

// A chunk id of 0 in sAnnotationChunks means the node holds no such part, so a chunk that happens to carry id 0
// is no text; what the shared parts do not take goes to the node's own reader.
TEST(AnnotationTextChunks, SharedPartsGoToTheirParametersAndTheRestToTheNode)
{
    struct sRow
    {
        const char* name;
        quint32 textChunk;
        QString text;
        std::vector<quint32> ownIds;
    };
    const sRow rows[] = {
        {"note", SceneChunk::NoteText, QStringLiteral("Hello"), {0u, SceneChunk::ImageFile}},
        {"image", 0u, QStringLiteral("before"), {SceneChunk::NoteText, 0u, SceneChunk::ImageFile}},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingOwner owner;
        StringParameterImpl text(QStringLiteral("before"), 1, &owner, nullptr);
        IntegerParameterImpl priority(0, -100, 100, 2, &owner);
        SceneChunkReader reader(DataChunk());
        sSceneReading reading(reader);
        sAnnotationChunks chunks;
        chunks.textChunk = row.textChunk;
        chunks.text = &text;
        chunks.priority = &priority;
        std::vector<quint32> ownIds;

        reader.OpenChunk();
        ReadAnnotationSubchunks(reading, chunks, [&ownIds](quint32 id) {
            ownIds.push_back(id);
            return false;
        });
        reader.CloseChunk();

        EXPECT_EQ(text.GetValue(), row.text);
        EXPECT_EQ(priority.GetValue(), -3);
        EXPECT_EQ(ownIds, row.ownIds);
        EXPECT_TRUE(owner.ChangedIds().empty()) << "read without undo";
    }
}
