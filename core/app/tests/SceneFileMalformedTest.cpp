/*
 * Feeds damaged scene files to the reader and checks that it refuses them without touching the
 * open document. BuildSmallScene fills a scene whose saved bytes serve as the base; most rows of
 * the large table alter one field of a copy, and the rest are written chunk by chunk. Each row is
 * tried both as a load and as an import and must give the same error text. A second test runs a
 * helper over damaged copies of the same small file and checks its counters.
 */
#include "SceneFileFixture.h"

#include "DocumentEvents.h"
#include "QtPrinters.h"
#include "TestDocument.h"
#include "TestFiles.h"

#include "scene/callouts/CalloutNode.h"
#include "scene/annotations/ImageNode.h"

#include "IEnumParameter.h"
#include "IIntegerParameter.h"
#include "IStringParameter.h"
#include "ParameterIds.h"

#include <QCoreApplication>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A small file with one of every chunk the malformed cases damage: metadata, a start-up list, a track, a skin
// with its skeleton, an image node and a callout of each type (these before the mesh node, which stays the root's
// last subchunk). The callouts' text is one letter: every read paints it, and the default text's larger label made
// most of the damaged copies' time.
void BuildSmallScene(Scene& scene)
{
    for (const int type : {CalloutTypeText, CalloutTypeImage}) {
        auto* callout =
            qobject_cast<CalloutNode*>(scene.GetRoot().CreateChildNode("Callout", SceneElementCalloutNode, true));
        callout->GetTextParameter()->SetValueNoUndo(QStringLiteral("A"));
        callout->GetCalloutTypeParameter()->SetValueNoUndo(type);
        callout->GetRenderingPriorityParameter()->SetValueNoUndo(2);
        // Called once the values above are set, so the handler already finds the new callout type.
        callout->OnParameterChanged(ParameterIds::CalloutType);
    }
    IAnimation* animation = scene.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
    sStartupAnimation startup;
    // Index of the animation created just above, which therefore has to exist first. The same
    // entry is used again for the snapshot, so the file holds a start-up list in both places.
    startup.animation = 0;
    startup.play = true;
    scene.GetStartupAnimationsImpl().SetAnimations({startup});
    auto* image = qobject_cast<ImageNode*>(scene.GetRoot().CreateChildNode("Image", SceneElementImageNode, true));
    image->GetRenderingPriorityParameter()->SetValueNoUndo(2);
    image->GetActionTypeParameter()->SetValueNoUndo(TapActionLink);
    auto* mesh = qobject_cast<MeshNode*>(scene.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
    mesh->AssignMetadata({{"note", "small"}});
    // Two keys, at times 0 and 1, with three floats for each: (0, 0, 0) and then (1, 1, 1).
    mesh->InsertAnimationTrack(animation, AnimationTrackTranslate, false, {0.0f, 1.0f}, {0, 0, 0, 1, 1, 1});
    // Three joints, so the matrices and the translation key below each carry three entries, one
    // per joint.
    const std::vector<std::string> joints{"a", "a/b", "a/b/c"};
    const std::vector<glm::mat4> identities(3, glm::mat4(1.0f));
    ISkeleton* skeleton = mesh->CreateSkeleton("Skeleton", joints, identities, identities);
    skeleton->AddAnimation(joints)->AddTranslationKey(0.0f, std::vector<glm::vec3>(3, glm::vec3(1.0f)));
    auto* geometry = static_cast<Geometry*>(mesh->AddGeometry(nullptr));
    FillLine(*geometry, 6);
    // One entry for each of the six vertices FillLine was asked for. Only the first weight is set,
    // giving each vertex a total weight of 1.
    std::vector<sVertexSkinning> skin(6);
    for (sVertexSkinning& vertex : skin)
        vertex.weights[0] = 1.0f;
    geometry->SetSkin(skin, glm::mat4(1.0f), skeleton);
    SnapshotImpl* snapshot = AppendSnapshot(scene, "View");
    snapshot->SetState({{"name", "View"}});
    snapshot->GetStartupAnimationsImpl().SetAnimations({startup});
}

} // namespace

TEST_F(SceneFileTest, MalformedFilesAreRefusedAndTheDocumentStays)
{
    BuildSmallScene(m_pInstance->GetSceneImpl());
    const QByteArray small = SavedBytes(*m_pInstance, "small.mivoScene");
    const std::vector<sChunkEntry> chunks = ListChunks(small);
    // Returns a fresh copy with one uint32 replaced, so damage never adds up between rows. The
    // field counts from the chunk's start: 0 is the id, 4 the chunk size, 8 the size of its own
    // data, and 12 the first byte of that data.
    const auto patched = [&](quint32 id, qint64 field, quint32 value) {
        const sChunkEntry* entry = FindChunk(chunks, id);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a lambda that returns
        // a value. If the chunk is missing, the copy goes back undamaged.
        EXPECT_TRUE(entry) << std::hex << id;
        QByteArray file = small;
        if (entry)
            PatchUint32(file, entry->offset + field, value);
        return file;
    };
    // The mesh node is the root node's last subchunk.
    const sChunkEntry* meshNode = FindChunk(chunks, 0xFF000402);
    ASSERT_TRUE(meshNode);
    const sChunkEntry* metadata = FindChunk(chunks, 0xFF000E00);
    ASSERT_TRUE(metadata);
    const std::vector<glm::vec3> positions(1000, glm::vec3(0.0f));
    const std::vector<glm::vec3> three(3, glm::vec3(0.0f));
    const std::vector<glm::vec4> weights(2, glm::vec4(1.0f));
    const QString upgrade = QStringLiteral("This project needs at least Mivo 3.1, while you have version %1\nPlease "
                                           "upgrade your copy of Mivo to load this project.")
                                .arg(QCoreApplication::applicationVersion());
    const sChunkEntry* state = FindChunk(chunks, 0xFF000A02);
    ASSERT_TRUE(state);
    // The declared length of the state text leads its stream, big-endian.
    const auto stateLength = [&](quint32 length) {
        QByteArray file = small;
        qToBigEndian(length, file.data() + state->offset + 12);
        return file;
    };
    // The real length is read back so that the table can declare exactly one byte more than the
    // file has.
    const quint32 declaredState = qFromBigEndian<quint32>(small.constData() + state->offset + 12);
    // A file of 28 bytes: a 16-byte signature and one 12-byte chunk header. The chunk is well
    // formed, with a size of 12 covering just its header and no data, but its id is not that of
    // the root.
    QByteArray wrongHeader = QByteArray(SceneFile::Signature) + QByteArray(12, '\0');
    PatchUint32(wrongHeader, 16, 0xFF000100);
    PatchUint32(wrongHeader, 20, 12);

    // Several rows go just one past what fits. The mesh node grows by one byte and so leaves its
    // parent. The metadata's data size becomes the chunk size less the 12 header bytes, plus one.
    // Its text length becomes the data size less the 4 length bytes, plus one.
    struct Row
    {
        const char* name;
        QByteArray file;
        QString error;
    };
    // Expected where a huge count, such as 0xFFFFFFFF track keys or 0x80000000 start-up entries,
    // asks for more than the chunk holds. The texture rows instead shrink the data size at field
    // 8, so a read inside the chunk runs out. The snapshot row renames the state chunk's id, so no
    // state is found under the expected one.
    const QString dataError = "Read data error: unexpected end of chunk data.";
    // clang-format off
    const Row rows[] = {
        {"empty", QByteArray(), "Invalid file signature."},
        {"15 bytes", QByteArray("MIVO SCENE VER0"), "Invalid file signature."},
        {"signature only", QByteArray(SceneFile::Signature), "OpenChunk failed: unexpected end of data."},
        {"not the root", wrongHeader, "Invalid file header."},
        {"newer", [&] { QByteArray f = small; qToLittleEndian<quint16>(0x0301, f.data() + 28); return f; }(), upgrade},
        {"chunk past parent", patched(0xFF000402, 4, quint32(meshNode->size + 1)),
         "OpenChunk failed: invalid chunk size."},
        {"data past chunk", patched(0xFF000E00, 8, quint32(metadata->size - 12 + 1)),
         "OpenChunk failed: invalid chunk data size."},
        {"track keys", patched(0xFF001201, 16, 0xFFFFFFFFu), dataError},
        {"start-up count", patched(0xFF000126, 12, 0x80000000u), dataError},
        {"joint count", patched(0xFF001301, 12, 0x80000000u), "Read uint16 error: unexpected end of chunk data."},
        {"vertex count", patched(0xFF000501, 16, 0x7FFFFFFFu), "Invalid geometry size."},
        {"metadata length", patched(0xFF000E00, 12, quint32(metadata->dataSize - 4 + 1)), "Metadata reading error."},
        {"texture slot flags", patched(0xFF000701, 8, 0), "Read uint16 error: unexpected end of chunk data."},
        {"texture crop", patched(0xFF000703, 8, 12), "Read float error: unexpected end of chunk data."},
        {"texture wrap", patched(0xFF000707, 8, 2), "Read uint16 error: unexpected end of chunk data."},
        {"track type 0", patched(0xFF001201, 12, 0), "Invalid animation type."},
        {"track type 14", patched(0xFF001201, 12, 14), "Invalid animation type."},
        {"snapshot without state", patched(0xFF000A02, 0, 0xFF000A7F), "Snapshot loading error."},
        {"state above 64 MiB", stateLength((64u << 20) + 1), "Snapshot loading error."},
        {"state shorter than declared", stateLength(declaredState + 1), "Snapshot loading error."},
        {"snapshot start-up count", patched(0xFF000A11, 12, 0x80000000u), dataError},
        {"short positions", GeometryFile(1000, 0, [&](SceneChunkWriter& out) {
             // The header promises 1000 vertices but the stream has 999 of 12 bytes each, 11988
             // bytes in place of 12000.
             StreamChunk(out, 0xFF000504, Stream(positions.data(), 999, 12)); }),
         "Unable to read geometry positions."},
        {"short weights", GeometryFile(3, 0, [&](SceneChunkWriter& out) {
             // The positions are complete, 3 times 12 bytes, so that reading gets past them and
             // the fault lies in the weights.
             StreamChunk(out, 0xFF000504, Stream(three.data(), 3, 12));
             // Two weights of 16 bytes for three vertices: 32 bytes where 48 are needed.
             StreamChunk(out, 0xFF000513, Stream(weights.data(), 2, 16)); }),
         "Unable to read geometry joint weights."},
        {"geometry in a plain node", RawFile([](SceneChunkWriter& out) {
             // This row and the next ones put a chunk that belongs to a special node type under a
             // plain node, id 0xFF000401. The refusal must name the kind of chunk that is
             // misplaced.
             RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
                 RawNode(root, 0xFF000401, "Plain", [](SceneChunkWriter& plain) {
                     plain.BeginChunk(0xFF000501);
                     plain.EndChunk(); }); }); }),
         "Invalid geometry chunk location."},
        {"image data in a plain node", RawFile([](SceneChunkWriter& out) {
             RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
                 RawNode(root, 0xFF000401, "Plain", [](SceneChunkWriter& plain) {
                     plain.WriteUint32Chunk(0xFF001001, 0); }); }); }),
         "Invalid image chunk location."},
        {"priority in a plain node", RawFile([](SceneChunkWriter& out) {
             RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
                 RawNode(root, 0xFF000401, "Plain", [](SceneChunkWriter& plain) {
                     plain.WriteUint32Chunk(0xFF000B01, 2); }); }); }),
         "Invalid rendering priority chunk location."},
        {"callout data in a plain node", RawFile([](SceneChunkWriter& out) {
             RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
                 RawNode(root, 0xFF000401, "Plain", [](SceneChunkWriter& plain) {
                     plain.BeginChunk(0xFF000C01);
                     plain.WriteUint32(1);
                     plain.EndChunkData();
                     plain.EndChunk(); }); }); }),
         "Invalid callout chunk location."},
        {"image data in a callout", RawFile([](SceneChunkWriter& out) {
             RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
                 // A callout is not a plain node, yet image data is refused here too, with the
                 // same text as under a plain node.
                 RawNode(root, 0xFF000406, "Callout", [](SceneChunkWriter& callout) {
                     callout.BeginChunk(0xFF001001);
                     callout.WriteUint32(0);
                     callout.EndChunkData();
                     callout.EndChunk(); }); }); }),
         "Invalid image chunk location."},
        {"too deep", RawFile([](SceneChunkWriter& out) {
             RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
                 // A std::function, because the lambda has to call itself, which it does through
                 // the captured reference. The recursion finishes inside this scope, so the
                 // reference stays valid.
                 std::function<void(SceneChunkWriter&, int)> nest = [&](SceneChunkWriter& parent, int level) {
                     RawNode(parent, 0xFF000401, "Deep", [&](SceneChunkWriter& child) {
                         // Levels run from 1 to 257, which puts 257 nested nodes below the root.
                         if (level < 257)
                             nest(child, level + 1);
                     });
                 };
                 nest(root, 1); }); }),
         "Node tree too deep."},
    };
    // clang-format on

    Scene& scene = m_pInstance->GetSceneImpl();
    scene.GetRoot().CreateChildNode("Kept", SceneElementNode, true);
    // Gives the document a file name of its own, which the loop then expects to survive each
    // refused file.
    Save(*m_pInstance, Path("kept.mivoScene"), true);
    // Set with undo, unlike the values in BuildSmallScene. The stack is then not empty, and an
    // unchanged count below shows that the history was not cleared; comparing zero with zero would
    // show nothing.
    scene.GetNameParameter()->SetValue("Edited");
    const QStringList children = ChildNames(scene.GetRoot());
    const int undoCount = scene.GetUndoStack()->count();
    ASSERT_GT(undoCount, 0);
    for (const Row& row : rows) {
        for (const bool load : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (load ? " (load)" : " (import)"));
            WriteFile(Path("bad.mivoScene"), row.file);
            // Created anew for each pass, before the load, so the events searched below belong to
            // this attempt only.
            DocumentEvents events(m_pInstance.get(), &scene);
            EXPECT_FALSE(Load(*m_pInstance, "bad.mivoScene", load));
            // The error must arrive twice: as the loading error signal and, below, as an ERROR
            // message with the same text.
            EXPECT_TRUE(events.Signals().contains("sceneLoadingError " + row.error))
                << events.All().join('\n').toStdString();
            EXPECT_TRUE(events.Messages().contains("ERROR " + row.error)) << events.All().join('\n').toStdString();
            // The file must be turned down before the document changes. A reader that cleared the
            // scene first, or added nodes up to the fault, would fail here on a load or an import.
            EXPECT_EQ(ChildNames(scene.GetRoot()), children);
            EXPECT_EQ(m_pInstance->GetFileName(), Path("kept.mivoScene"));
            EXPECT_EQ(scene.GetUndoStack()->count(), undoCount);
        }
    }
}

TEST_F(SceneFileTest, DamagedCopiesOfASmallFileNeverCrashTheReader)
{
    BuildSmallScene(m_pInstance->GetSceneImpl());
    const QByteArray small = SavedBytes(*m_pInstance, "small.mivoScene");
    // The copies are loaded into a separate document, not into the scene that produced the bytes.
    TestDocument document;
    const sDamagedLoads loads = LoadDamagedCopies(small, Path("damaged.mivoScene"), document.GetSceneImpl());
    // No load may be counted as truncated, while at least one must be counted as changed, so a run
    // that counts nothing fails as well.
    EXPECT_EQ(loads.truncated, 0);
    EXPECT_GT(loads.changed, 0);
}
