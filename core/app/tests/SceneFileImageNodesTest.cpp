/*
 * Checks how image nodes pass through scene files: saved and loaded back, built from an older
 * file's watermark settings, copied into another document, and refreshed when the picture on disk
 * changes. The tests build a scene through node parameters or write chunks by hand, load the
 * result into the fixture's instance or a separate document, and compare parameters. Where a
 * picture is involved it is written to disk before a node or scene file refers to it, because the
 * later checks need its real size or presence.
 */
#include "SceneFileFixture.h"

#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "TestDocument.h"
#include "TestFiles.h"

#include "app/scenefile/VelmoraSceneSaver.h"
#include "scene/annotations/ImageNode.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IIntegerParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The cast gives null if the created child is not an ImageNode; the new node belongs to the scene
// tree under the parent, so callers do not delete it.
ImageNode* AddImageNode(Node& parent, const QString& name)
{
    return qobject_cast<ImageNode*>(parent.CreateChildNode(name, SceneElementImageNode, true));
}

// Without resizing, the drawn size is the picture's own whatever the frame.
const glm::vec2 AnyFrame(1000.0f, 500.0f);

} // namespace

// Gives each placement parameter a distinctive value, checks the raw bytes at fixed chunk offsets,
// then loads the file into a second instance. The byte checks pin the format itself, which a round
// trip alone would not: a matching mistake in saver and loader would cancel out.
TEST_F(SceneFileTest, AnImageNodeStoresItsPlacementAsTheNodeTransformAndRoundTrips)
{
    WriteFile(Path("logo.png"), Png(QSize(40, 20)));
    Scene& source = m_pInstance->GetSceneImpl();
    ImageNode* image = AddImageNode(source.GetRoot(), "Logo");
    IImageNode& facet = *image;
    facet.GetPositionParameter()->SetValueNoUndo(glm::vec2(25.0f, 75.0f));
    facet.GetAngleParameter()->SetValueNoUndo(30.0f);
    facet.GetScaleParameter()->SetValueNoUndo(200.0f);
    facet.GetResizeWithViewportParameter()->SetValueNoUndo(true);
    facet.GetSendToBackParameter()->SetValueNoUndo(true);
    // A negative priority shows that the sign survives the file.
    facet.GetRenderingPriorityParameter()->SetValueNoUndo(-3);
    facet.GetFileNameParameter()->SetValue(Path("logo.png"));
    image->GetActionTypeParameter()->SetValueNoUndo(TapActionLink);
    image->GetUrlParameter()->SetValueNoUndo("https://example.com/logo");
    const QByteArray first = SavedBytes(*m_pInstance, "image.mivoScene");

    const std::vector<sChunkEntry> chunks = ListChunks(first);
    const sChunkEntry* node = FindChunk(chunks, 0xFF000408);
    ASSERT_TRUE(node);
    // Position is in percent and is stored in a range from -1 to 1 with y flipped: x is 25 / 50 -
    // 1 = -0.5 and y is 1 - 75 / 50 = -0.5. The angle becomes the z rotation, and 200 percent
    // becomes a uniform scale of 2.
    EXPECT_EQ(Vec3At(first, node->offset + 16), glm::vec3(-0.5f, -0.5f, 0.0f));
    EXPECT_EQ(Vec3At(first, node->offset + 28), glm::vec3(0.0f, 0.0f, 30.0f));
    EXPECT_EQ(Vec3At(first, node->offset + 40), glm::vec3(2.0f));
    const sChunkEntry* data = FindChunk(chunks, 0xFF001001);
    ASSERT_TRUE(data);
    // Both switches set above, resizing and sending to back, are on, which gives 3.
    EXPECT_EQ(qFromLittleEndian<quint32>(first.constData() + data->offset + 12), 3u);
    EXPECT_EQ(Subchunks(chunks, 0xFF001001, 0), (std::vector<quint32>{0xFF001002, 0xFF000B01, 0xFF000C11, 0xFF000C12}));
    // The picture beside the file is referred to by its name alone.
    const sChunkEntry* file = FindChunk(chunks, 0xFF001002);
    ASSERT_TRUE(file);
    // Two bytes precede the name within the chunk's data, so the start moves from 12 to 14 and the
    // length drops by 2.
    EXPECT_EQ(first.mid(int(file->offset + 14), int(file->dataSize - 2)), QByteArray("logo.png"));

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "image.mivoScene"));
    ASSERT_EQ(loaded->GetSceneImpl().GetRoot().GetChildren().size(), 1);
    auto* copy = qobject_cast<ImageNode*>(loaded->GetSceneImpl().GetRoot().GetChildren()[0]);
    ASSERT_TRUE(copy);
    IImageNode& copied = *copy;
    EXPECT_EQ(copy->GetName(), "Logo");
    EXPECT_EQ(copied.GetPositionParameter()->GetValue(), glm::vec2(25.0f, 75.0f));
    EXPECT_EQ(copied.GetAngleParameter()->GetValue(), 30.0f);
    EXPECT_EQ(copied.GetScaleParameter()->GetValue(), 200.0f);
    EXPECT_TRUE(copied.GetResizeWithViewportParameter()->GetValue());
    EXPECT_TRUE(copied.GetSendToBackParameter()->GetValue());
    EXPECT_EQ(copied.GetRenderingPriorityParameter()->GetValue(), -3);
    EXPECT_EQ(QDir::toNativeSeparators(copied.GetFileNameParameter()->GetValue()), Path("logo.png"));
    EXPECT_TRUE(copy->HasPicture());
    EXPECT_EQ(copy->GetActionTypeParameter()->GetValue(), TapActionLink);
    EXPECT_EQ(copy->GetUrlParameter()->GetValue(), "https://example.com/logo");
    EXPECT_TRUE(copy->GetUrlParameter()->IsVisible());

    // Saving the loaded scene must reproduce the file byte for byte, which also catches losses in
    // values not compared one by one above.
    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), first);
}

// Writes old-style files by hand, since the watermark exists there only as settings chunks, and
// expects an ordinary image node in its place. It covers the alignments, the resize bit, a missing
// watermark bit and an import.
TEST_F(SceneFileTest, AnOlderWatermarkBecomesAnImageNodeWhileTheSettingsAreRead)
{
    WriteFile(Path("mark.png"), Png(QSize(8, 4)));
    constexpr quint32 Watermark = 1u << 10;
    constexpr quint32 Resizes = 1u << 11;
    const auto file = [](quint32 flags, quint16 alignment) {
        return RawFile(
            [&](SceneChunkWriter& out) {
                out.BeginChunk(0xFF000100);
                out.WriteUint32(flags);
                out.EndChunkData();
                out.WriteStringChunk(0xFF000120, "mark.png");
                out.BeginChunk(0xFF000121);
                out.WriteUint16(alignment);
                out.EndChunkData();
                // Closes only the alignment chunk; the settings chunk stays open until the
                // EndChunk after the scale, so the name, alignment and scale are all nested in it.
                out.EndChunk();
                out.WriteFloatChunk(0xFF000122, 0.5f);
                out.EndChunk();
                RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) { RawNode(root, 0xFF000401, "Model"); });
            },
            0x0104);
    };

    struct Row
    {
        quint16 alignment;
        glm::vec2 position;
    };
    // Alignments 0 to 2 step x through 0, 50 and 100 at y 0, 3 to 5 do the same at y 100, and 9
    // gives the centre.
    const Row rows[] = {{0, {0, 0}},    {1, {50, 0}},    {2, {100, 0}}, {3, {0, 100}},
                        {4, {50, 100}}, {5, {100, 100}}, {9, {50, 50}}};
    for (const Row& row : rows) {
        // The same checks run for every row, so the trace tells which alignment failed.
        SCOPED_TRACE(row.alignment);
        WriteFile(Path("old.mivoScene"), file(Watermark | Resizes, row.alignment));
        ASSERT_TRUE(Load(*m_pInstance, "old.mivoScene"));
        Node& root = m_pInstance->GetSceneImpl().GetRoot();
        // The watermark comes before the file's own nodes. The exact list also shows that each
        // load replaces the scene left by the previous row.
        ASSERT_EQ(ChildNames(root), QStringList({"Watermark", "Model"}));
        auto* watermark = qobject_cast<ImageNode*>(root.GetChildren()[0]);
        ASSERT_TRUE(watermark);
        IImageNode& facet = *watermark;
        EXPECT_TRUE(watermark->GetVisibilityParameter()->GetValue());
        EXPECT_EQ(facet.GetPositionParameter()->GetValue(), row.position);
        // The stored factor 0.5 becomes 50 percent.
        EXPECT_EQ(facet.GetScaleParameter()->GetValue(), 50.0f);
        EXPECT_TRUE(facet.GetResizeWithViewportParameter()->GetValue());
        EXPECT_EQ(QDir::toNativeSeparators(facet.GetFileNameParameter()->GetValue()), Path("mark.png"));
        EXPECT_TRUE(watermark->HasPicture());
    }

    // Bit 11 is now clear, so resizing must be off. This version of the file stays on disk for the
    // import at the end.
    WriteFile(Path("old.mivoScene"), file(Watermark, 0));
    ASSERT_TRUE(Load(*m_pInstance, "old.mivoScene"));
    auto* watermark = qobject_cast<ImageNode*>(m_pInstance->GetSceneImpl().GetRoot().GetChildren()[0]);
    ASSERT_TRUE(watermark);
    EXPECT_FALSE(watermark->GetResizeWithViewportParameter()->GetValue());

    // Without bit 10 the watermark's chunks mean nothing; an import never reads the settings.
    WriteFile(Path("none.mivoScene"), file(Resizes, 0));
    ASSERT_TRUE(Load(*m_pInstance, "none.mivoScene"));
    EXPECT_EQ(ChildNames(m_pInstance->GetSceneImpl().GetRoot()), QStringList({"Model"}));
    // Passing false imports into the current scene: the Model already there stays and a second one
    // joins it. The file does have bit 10 set, yet no Watermark appears.
    ASSERT_TRUE(Load(*m_pInstance, "old.mivoScene", false));
    EXPECT_EQ(ChildNames(m_pInstance->GetSceneImpl().GetRoot()), QStringList({"Model", "Model"}));
}

// Copies an image out of a transformed parent together with a mesh, and expects the position,
// angle and scale that were set on the image itself.
TEST_F(SceneFileTest, ACopiedImageNodeKeepsItsPlacementRatherThanItsWorldTransform)
{
    Scene& source = m_pInstance->GetSceneImpl();
    auto* holder = qobject_cast<Node*>(source.GetRoot().CreateChildNode("Holder", SceneElementNode, true));
    // With an identity parent, local and world transforms would agree and the test could not tell
    // them apart.
    holder->SetTransform(glm::vec3(3.0f, 4.0f, 5.0f), glm::vec3(0.0f, 0.0f, 40.0f), glm::vec3(2.0f));
    ImageNode* image = AddImageNode(*holder, "Logo");
    IImageNode& facet = *image;
    facet.GetPositionParameter()->SetValueNoUndo(glm::vec2(10.0f, 90.0f));
    facet.GetAngleParameter()->SetValueNoUndo(-45.0f);
    facet.GetScaleParameter()->SetValueNoUndo(30.0f);
    // Pasted beside a mesh, the pasted nodes are moved to land on the target: the image must not care.
    auto* mesh = qobject_cast<MeshNode*>(source.GetRoot().CreateChildNode("Mesh", SceneElementMeshNode, true));
    FillLine(*static_cast<Geometry*>(mesh->AddGeometry(nullptr)), 30);

    VelmoraSceneSaver saver;
    const QByteArray data = saver.SaveNodes({image, mesh});
    TestDocument target;
    Scene& scene = target.GetSceneImpl();
    // Loading nodes changes the scene's structure, so the structure lock is held around it, as the
    // Paste helper does with its guard.
    scene.LockScene(SceneModificationStructure);
    VelmoraSceneLoader loader;
    loader.LoadNodesFromData(&scene.GetRoot(), &scene, data);
    scene.UnlockScene(SceneModificationStructure);

    ASSERT_EQ(ChildNames(scene.GetRoot()), QStringList({"Logo", "Mesh"}));
    auto* pasted = qobject_cast<ImageNode*>(scene.GetRoot().GetChildren()[0]);
    ASSERT_TRUE(pasted);
    IImageNode& copied = *pasted;
    EXPECT_EQ(copied.GetPositionParameter()->GetValue(), glm::vec2(10.0f, 90.0f));
    EXPECT_EQ(copied.GetAngleParameter()->GetValue(), -45.0f);
    EXPECT_EQ(copied.GetScaleParameter()->GetValue(), 30.0f);
}

// Loads a node from a file, overwrites its picture with one twice the size, and waits for the node
// to pick up the change by itself.
TEST_F(SceneFileTest, ALoadedImageNodeFollowsARewriteOfItsPictureOnDisk)
{
    WriteFile(Path("live.png"), Png(QSize(30, 10)));
    ImageNode* image = AddImageNode(m_pInstance->GetSceneImpl().GetRoot(), "Live");
    image->GetFileNameParameter()->SetValue(Path("live.png"));
    Save(*m_pInstance, Path("live.mivoScene"));

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "live.mivoScene"));
    auto* copy = qobject_cast<ImageNode*>(loaded->GetSceneImpl().GetRoot().GetChildren()[0]);
    ASSERT_TRUE(copy);
    // Read on a worker thread, it lives where the image manager announces reloads.
    EXPECT_EQ(copy->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(copy->GetPictureTexture().thread(), QCoreApplication::instance()->thread());
    // Establishes the old size first, so that the later match can only come from the rewrite.
    ASSERT_EQ(copy->GetPictureSize(AnyFrame), glm::vec2(30.0f, 10.0f));

    // In place, so that the watch on the file survives.
    WriteFile(Path("live.png"), Png(QSize(60, 20)));
    // qWaitFor keeps processing events, which a plain sleep would not, so the reload can be
    // delivered on this thread. It returns as soon as the size matches, and after 20 seconds at
    // the latest.
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy->GetPictureSize(AnyFrame) == glm::vec2(60.0f, 20.0f); }, 20000));
    ASSERT_TRUE(copy->UpdateScreenRect(glm::vec2(1000.0f, 500.0f), 2.0f));
    // The expected width is 64, the next power of two above the picture's 60, not 60 itself.
    EXPECT_EQ(copy->GetPictureTexture().GetWorkingImage()->GetWidth(), 64);
}
