#include "NativeSceneFiles.h"

#include "QtPrinters.h"

#include "app/scenefile/VelmoraSceneSaver.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "IMaterialManager.h"

#include <gtest/gtest.h>

// What a file read over a document with content leaves of that content.

namespace {

constexpr quint32 PositionsChunk = 0xFF000504;
constexpr quint32 NormalsChunk = 0xFF000505;
constexpr quint32 Indices16Chunk = 0xFF000502;
constexpr quint32 UVSet0Chunk = 0xFF000506;
constexpr quint32 SnapshotStateChunk = 0xFF000A02;

// Where in a stream chunk a byte is changed.
enum class eDamage
{
    ZlibHeader, // the first byte after the declared length
    Middle,     // inside the deflate data
    CheckValue, // the last byte of the zlib stream's checksum
};

QByteArray Damaged(const QByteArray& bytes, const std::vector<sChunkEntry>& chunks, quint32 id, eDamage damage)
{
    const sChunkEntry* chunk = FindChunk(chunks, id);
    EXPECT_TRUE(chunk) << std::hex << id;
    if (!chunk)
        return bytes;
    const qint64 streamStart = chunk->offset + 12 + 4;
    const qint64 streamEnd = chunk->offset + 12 + chunk->dataSize;
    const qint64 at = damage == eDamage::ZlibHeader ? streamStart
                      : damage == eDamage::Middle   ? (streamStart + streamEnd) / 2
                                                    : streamEnd - 1;
    QByteArray damaged = bytes;
    damaged[int(at)] = char(quint8(damaged[int(at)]) ^ 0x5A);
    return damaged;
}

// The chunk tree of nodes in the clipboard form, which has no signature.
std::vector<sChunkEntry> ListClipboardChunks(const QByteArray& data)
{
    std::vector<sChunkEntry> entries;
    SceneChunkReader reader(data);
    ListChunks(reader, 0, entries);
    return entries;
}

// A mesh of 16-bit indices and one UV set under a group, and a snapshot: a stream of every kind.
MeshNode* BuildStreamsScene(Scene& scene)
{
    Node* group = static_cast<Node*>(scene.GetRoot().CreateChildNode("Group", SceneElementNode, true));
    auto* mesh = qobject_cast<MeshNode*>(group->CreateChildNode("Mesh", SceneElementMeshNode, true));
    auto* geometry = static_cast<Geometry*>(mesh->AddGeometry(nullptr));
    FillLine(*geometry, 600);
    geometry->SetUVSet(0, UVs(600, 0.5f));
    auto* snapshot = new SnapshotImpl(&scene, QStringLiteral("View"));
    scene.GetSnapshotManagerImpl().InsertSnapshot(snapshot, 0);
    snapshot->SetState({{"name", "View"}, {"padding", QString(400, QLatin1Char('x'))}});
    return mesh;
}

using SceneFileOverDocumentTest = NativeSceneFileTest;

} // namespace

// Damage that shows only once a stream is inflated is found by the check, before the document changes: a load
// keeps the document as it was, an import and a paste leave it unchanged and add no undo step.
TEST_F(SceneFileOverDocumentTest, DamagedStreamsAreRefusedBeforeTheDocumentChanges)
{
    std::unique_ptr<CoreInstance> source = NewInstance();
    MeshNode* sourceMesh = BuildStreamsScene(source->GetSceneImpl());
    const QByteArray file = SavedBytes(*source, "source.mivoScene");
    const std::vector<sChunkEntry> chunks = ListChunks(file);
    const std::vector<glm::vec3> three(3, glm::vec3(0.0f));
    const std::vector<quint16> indexEqualToV{0, 1, 3};
    QByteArray shortStream = Stream(three.data(), 2, 12);
    qToBigEndian<quint32>(36, shortStream.data());

    const QString positions = "Unable to read geometry positions.";
    const QString normals = "Unable to read geometry normals.";
    const QString indices = "Unable to read geometry indices.";
    const QString uvSet = "Unable to read geometry uv set 0.";
    const QString snapshot = "Snapshot loading error.";
    // clang-format off
    const std::vector<sRefusedFile> files = {
        {"positions, zlib header", Damaged(file, chunks, PositionsChunk, eDamage::ZlibHeader), positions},
        {"positions, deflate data", Damaged(file, chunks, PositionsChunk, eDamage::Middle), positions},
        {"normals, checksum", Damaged(file, chunks, NormalsChunk, eDamage::CheckValue), normals},
        {"indices, deflate data", Damaged(file, chunks, Indices16Chunk, eDamage::Middle), indices},
        {"indices, checksum", Damaged(file, chunks, Indices16Chunk, eDamage::CheckValue), indices},
        {"uv set, zlib header", Damaged(file, chunks, UVSet0Chunk, eDamage::ZlibHeader), uvSet},
        {"snapshot state, deflate data", Damaged(file, chunks, SnapshotStateChunk, eDamage::Middle), snapshot},
        {"stream shorter than declared", GeometryFile(3, 0, [&](SceneChunkWriter& out) {
             StreamChunk(out, PositionsChunk, shortStream); }), positions},
        {"index equal to V", GeometryFile(3, 3, [&](SceneChunkWriter& out) {
             StreamChunk(out, PositionsChunk, Stream(three.data(), 3, 12));
             StreamChunk(out, Indices16Chunk, Stream(indexEqualToV.data(), 3, 2)); }),
         "Invalid geometry indices."},
    };
    // clang-format on
    ExpectRefusedKeepingTheDocument(files);

    const QByteArray copied = source->GetSceneImpl().CopyNodes({sourceMesh->GetParent(SceneElementAll)});
    const std::vector<sChunkEntry> copiedChunks = ListClipboardChunks(copied);
    Scene& scene = m_pInstance->GetSceneImpl();
    Node* kept = scene.GetRoot().GetChildren().front();
    scene.SetSelection({kept}, SelectionReplace);
    const size_t materialCount = scene.GetMaterialManager()->GetMaterialCount();
    const int undoCount = scene.GetUndoStack()->count();
    const struct
    {
        const char* name;
        quint32 id;
        eDamage damage;
        QString error;
    } pastes[] = {
        {"positions, deflate data", PositionsChunk, eDamage::Middle, positions},
        {"indices, checksum", Indices16Chunk, eDamage::CheckValue, indices},
        {"uv set, zlib header", UVSet0Chunk, eDamage::ZlibHeader, uvSet},
    };
    for (const auto& row : pastes) {
        SCOPED_TRACE(std::string(row.name) + " (paste)");
        const QByteArray data = Damaged(copied, copiedChunks, row.id, row.damage);
        EXPECT_EQ(ErrorText([&] { scene.GetRoot().PasteNodes(data); }), row.error);
        ASSERT_EQ(scene.GetRoot().GetChildren().size(), 1);
        EXPECT_EQ(scene.GetRoot().GetChildren().front(), kept);
        EXPECT_EQ(scene.GetSelection(), std::set<ISceneElement*>{kept});
        EXPECT_EQ(scene.GetMaterialManager()->GetMaterialCount(), materialCount);
        EXPECT_EQ(scene.GetUndoStack()->count(), undoCount);
    }
    ASSERT_EQ(ErrorText([&] { scene.GetRoot().PasteNodes(copied); }), "nothing thrown") << "the table's control";
    EXPECT_EQ(scene.GetRoot().GetChildren().size(), 2);
}

// A file without metadata, loaded over a document that has some, saves as a fresh document saves it.
TEST_F(SceneFileOverDocumentTest, ALoadLeavesNoMetadataOfThePreviousDocument)
{
    std::unique_ptr<CoreInstance> source = NewInstance();
    BuildStreamsScene(source->GetSceneImpl());
    SavedBytes(*source, "plain.mivoScene");

    std::unique_ptr<CoreInstance> fresh = NewInstance();
    ASSERT_TRUE(Load(*fresh, "plain.mivoScene"));
    const QByteArray freshSave = SavedBytes(*fresh, "fresh.mivoScene");

    Scene& scene = m_pInstance->GetSceneImpl();
    scene.SetMetadata({{"client", "Acme"}});
    scene.GetRoot().AssignMetadata({{"part", "A-17"}});
    ASSERT_TRUE(Load(*m_pInstance, "plain.mivoScene"));
    EXPECT_TRUE(scene.GetMetadata().isEmpty());
    EXPECT_TRUE(scene.GetRoot().GetMetadata().isEmpty());
    EXPECT_EQ(SavedBytes(*m_pInstance, "reloaded.mivoScene"), freshSave);
}
