/*
 * Checks how scene nodes travel through scene files and clipboard data. One test pastes a copied
 * subtree into another document, one loads a hand-built file with unfamiliar node chunks, one
 * writes and rereads tap action chunks, and one loads a file over a posed scene. The input is
 * turned into bytes, read back, and compared by names, ids, matrices or parameter values. Order
 * matters most in the last test, which has to pose the old nodes before the load, so that the
 * animation has something stale to hold on to.
 */
#include "SceneFileFixture.h"

#include "GlmPrinters.h"
#include "QtPrinters.h"
#include "TestDocument.h"
#include "TestFiles.h"
#include "TestTapActionNode.h"

#include "app/scenefile/chunks/NodeChunks.h"
#include "app/scenefile/SceneFileReading.h"
#include "app/scenefile/SceneFileWriting.h"
#include "app/scenefile/VelmoraSceneSaver.h"
#include "materials/MaterialEnumParamImpl.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"
#include "scene/animation/AnimationImpl.h"
#include "scene/animation/Skeleton.h"

#include "IEnumParameter.h"
#include "IIntegerParameter.h"
#include "IStringParameter.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The world box of a subtree.
sBoundingBox WorldBox(Node& node)
{
    node.UpdateBoundingBoxes();
    sBoundingBox box;
    node.ExpandWorldBoundingBox(box, false);
    return box;
}

// Drops the translation and keeps the turn and scale, because a paste moves the nodes and only
// their shape has to match the source.
glm::mat3 Upper(const glm::mat4& matrix)
{
    return glm::mat3(matrix);
}

// The tolerance absorbs the rounding of chained matrix products. A NaN component fails as well,
// since its difference is within no tolerance.
void ExpectNear(const glm::vec3& expected, const glm::vec3& actual)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Indexing a glm matrix gives a column, so each call here goes to the vec3 overload above.
void ExpectNear(const glm::mat3& expected, const glm::mat3& actual)
{
    for (int column = 0; column < 3; ++column)
        ExpectNear(expected[column], actual[column]);
}

} // namespace

// Copies a group out of a turned parent and loads the same bytes twice into another document,
// under the root and under a moved node. Both pastes must keep the world turn and scale, and stand
// with the middle of their box's bottom on the target.
TEST_F(SceneFileTest, PasteKeepsTheWorldShapeAndLandsOnTheTarget)
{
    Scene& source = m_pInstance->GetSceneImpl();
    auto* holder = qobject_cast<Node*>(source.GetRoot().CreateChildNode("Holder", SceneElementNode, true));
    // The holder itself is not copied, but its turn of 15 is part of the group's world matrix. The
    // pasted group can match that matrix only if the turn was carried over into it.
    holder->SetTransform(glm::vec3(0.0f, 0.0f, 7.0f), glm::vec3(0.0f, 0.0f, 15.0f), glm::vec3(1.0f));
    auto* group = qobject_cast<Node*>(holder->CreateChildNode("Group", SceneElementNode, true));
    group->SetTransform(glm::vec3(3.0f, 4.0f, 2.0f), glm::vec3(30.0f, 0.0f, 45.0f), glm::vec3(2.0f, 1.0f, 0.5f));
    auto* mesh = qobject_cast<MeshNode*>(group->CreateChildNode("Mesh", SceneElementMeshNode, true));
    FillLine(*static_cast<Geometry*>(mesh->AddGeometry(nullptr)), 300);
    IAnimation* kept = source.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
    // Only the id of the first animation is given to an animation in the target document further
    // down, so this one has no counterpart made for it there.
    IAnimation* dropped = source.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
    group->InsertAnimationTrack(kept, AnimationTrackRotateX, false, {1.0f}, {5.0f});
    group->InsertAnimationTrack(dropped, AnimationTrackRotateY, false, {1.0f}, {6.0f});
    // A skin bound to a skeleton of a node that is not copied binds to nothing in the paste.
    holder->CreateSkeleton("Outside", {"joint"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)});
    auto* skinned = static_cast<Geometry*>(mesh->AddGeometry(nullptr));
    FillLine(*skinned, 3);
    std::vector<sVertexSkinning> skin(3);
    // One record per point of the three-point line, each with its full weight on the first
    // influence.
    for (sVertexSkinning& vertex : skin)
        vertex.weights[0] = 1.0f;
    skinned->SetSkin(skin, glm::mat4(1.0f), holder->GetSkeletonImpl());
    // The reference for both pastes. It includes the holder's transform as well as the group's
    // own.
    const glm::mat4 world = group->GetWorldMatrix();

    VelmoraSceneSaver saver;
    const QByteArray data = saver.SaveNodes({group});

    TestDocument target;
    Scene& scene = target.GetSceneImpl();
    IAnimation* match = scene.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
    // Tracks find their animation by id, so sharing the id is what lets the pasted group's track
    // attach to this one.
    static_cast<AnimationImpl*>(match)->SetId(kept->GetId());
    auto* empty = qobject_cast<Node*>(scene.GetRoot().CreateChildNode("Empty", SceneElementNode, true));
    // Without a turn or scale of its own, this parent adds only a shift, so the same matrix check
    // holds for both rows.
    empty->SetTransform(glm::vec3(5.0f, 6.0f, 7.0f), glm::vec3(0.0f), glm::vec3(1.0f));

    struct Row
    {
        const char* name;
        Node* parent;
        // The expected x and y centre of the pasted box, and its lowest z.
        glm::vec3 landing;
    };
    const Row rows[] = {{"root", &scene.GetRoot(), glm::vec3(0.0f)}, {"empty node", empty, glm::vec3(5, 6, 7)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // As pasting does: the unlock refreshes world matrices and boxes.
        scene.LockScene(SceneModificationStructure);
        VelmoraSceneLoader loader;
        loader.LoadNodesFromData(row.parent, &scene, data);
        scene.UnlockScene(SceneModificationStructure);
        // A pasted node is appended. The root already holds "Empty", so the first child would be
        // the wrong one.
        Node* pasted = row.parent->GetChildren().back();
        ASSERT_EQ(pasted->GetName(), "Group");
        EXPECT_NE(pasted->GetId(), group->GetId());
        ExpectNear(Upper(world), Upper(pasted->GetWorldMatrix()));
        const sBoundingBox box = WorldBox(*pasted);
        // For the empty node the box must be centred on x = 5 and y = 6 with its bottom at z = 7,
        // whatever position the group had in the source.
        ExpectNear(row.landing, glm::vec3((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, box.min.z));

        EXPECT_EQ(pasted->GetAnimationTracks(match).size(), 1u);
        auto* pastedMesh = qobject_cast<MeshNode*>(pasted->GetChildren()[0]);
        ASSERT_TRUE(pastedMesh);
        // Stops the test before geometry 1, the skinned one, is fetched from a mesh that might not
        // have it.
        ASSERT_EQ(pastedMesh->GetGeometryCount(), 2u);
        EXPECT_FALSE(pastedMesh->GetGeometryImpl(1)->GetSkeleton());
    }
}

// A file with three node kinds the reader passes over, followed by an ordinary node, must load
// with just the ordinary one. The same file then serves to check the range of loading steps.
TEST_F(SceneFileTest, UnknownNodeChunksAreSkippedAndStepsAreBounded)
{
    const QByteArray file = RawFile([](SceneChunkWriter& out) {
        RawNode(out, 0xFF000401, "Root", [](SceneChunkWriter& root) {
            for (quint32 id : {0xFF000403u, 0xFF000404u, 0xFF000405u}) {
                RawNode(root, id, "Skipped", [](SceneChunkWriter& skipped) {
                    // The nested chunk makes each skipped node a small tree, so the reader has to
                    // pass over the whole of it and not only the node's own fields.
                    skipped.BeginChunk(0xFF000501);
                    skipped.WriteUint32(0xFFFFFFFF);
                    skipped.EndChunkData();
                    skipped.EndChunk();
                });
            }
            // Written last, so it is found only if the reader resumes exactly where the skipped
            // nodes end.
            RawNode(root, 0xFF000401, "After");
        });
    });
    WriteFile(Path("skip.mivoScene"), file);
    ASSERT_TRUE(Load(*m_pInstance, "skip.mivoScene"));
    EXPECT_EQ(ChildNames(m_pInstance->GetSceneImpl().GetRoot()), QStringList({"After"}));

    TestDocument document;
    VelmoraSceneLoader loader;
    sModelLoadingContext context;
    context.fileName = Path("skip.mivoScene");
    loader.Open(context, &document.GetSceneImpl());
    // Steps run from 0 to the count less one, so the count itself is the first value too high and
    // -1 the first too low.
    EXPECT_EQ(ErrorText([&] { loader.DoStep(context, loader.GetStepsCount(), nullptr); }), "Invalid loading step.");
    EXPECT_EQ(ErrorText([&] { loader.DoStep(context, -1, nullptr); }), "Invalid loading step.");
}

// Writes the action of one node into a buffer and reads it into another, once per row. The list of
// chunk ids shows what the writer chose to store, and the target's parameters show what the reader
// made of it.
TEST(SceneFileTapActionTest, EachActionTypeRoundTripsThroughItsChunks)
{
    TestDocument document;
    Scene& scene = document.GetSceneImpl();
    auto* source = new TestTapActionNode("Source", &scene);
    auto* target = new TestTapActionNode("Target", &scene);
    scene.GetRoot().AddChild(source, false);
    scene.GetRoot().AddChild(target, false);

    struct Row
    {
        int type;
        int slot;
        // The chunk ids expected, in writing order. Type 3 has one id per texture slot: 0xFF000C13
        // for slot 0 and 0xFF000C14 for slot 1.
        std::vector<quint32> chunks;
    };
    // clang-format off
    const Row rows[] = {
        {0, 0, {}},
        {1, 0, {0xFF000C10}},
        {2, 0, {0xFF000C11, 0xFF000C12}},
        {3, 0, {0xFF000C13}},
        {3, 1, {0xFF000C14}},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Type and slot merge into one number: type 3 with slot 1 is traced as 31.
        SCOPED_TRACE(row.type * 10 + row.slot);
        source->GetActionTypeParameter()->SetValueNoUndo(row.type);
        // Every value is set in every row, whatever the type, so the chunk list also proves that
        // values of the other types are left out.
        static_cast<SnapshotEnumParamImpl*>(source->GetSnapshotParameter())->SetSnapshotId("snapshot-7");
        source->GetUrlParameter()->SetValueNoUndo("https://example.com/");
        // The surrounding blanks must be gone by the time the target is checked, which expects
        // "_blank".
        source->GetLinkTargetParameter()->SetValueNoUndo("  _blank ");
        static_cast<MaterialEnumParamImpl*>(source->GetMaterialParameter())->SetMaterialGuid("guid-3");
        source->GetTextureSlotParameter()->SetValueNoUndo(row.slot);
        // Clears what the previous row left. Otherwise the second row of type 3 would find its
        // type already in place, without any reading.
        target->GetActionTypeParameter()->SetValueNoUndo(0);

        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        SceneChunkWriter out(&buffer);
        sSceneWriting writing(out);
        // Chunk 1 is only a wrapper that gives the reading loop an end to stop at.
        out.BeginChunk(1);
        WriteTapAction(writing, *source);
        out.EndChunk();

        SceneChunkReader in(buffer.data());
        sSceneReading reading(in);
        reading.scene = &scene;
        in.OpenChunk();
        std::vector<quint32> chunks;
        // For type 0 the wrapper is empty, so the loop never runs and the list stays empty as the
        // row expects.
        while (in.IsInsideChunk()) {
            const quint32 id = in.OpenChunk();
            chunks.push_back(id);
            EXPECT_TRUE(ReadTapActionChunk(reading, id, target));
            // Each open needs its close before the next test of the loop condition, which is meant
            // for the wrapper.
            in.CloseChunk();
        }
        EXPECT_EQ(chunks, row.chunks);
        EXPECT_EQ(target->GetActionTypeParameter()->GetValue(), row.type);
        // Only the values of the row's own type are compared, since the target may still hold
        // others from earlier rows.
        if (row.type == 1) {
            EXPECT_EQ(static_cast<SnapshotEnumParamImpl*>(target->GetSnapshotParameter())->GetSnapshotId(),
                      "snapshot-7");
        }
        if (row.type == 2) {
            EXPECT_EQ(target->GetUrlParameter()->GetValue(), "https://example.com/");
            EXPECT_EQ(target->GetLinkTargetParameter()->GetValue(), "_blank");
        }
        if (row.type == 3) {
            EXPECT_EQ(static_cast<MaterialEnumParamImpl*>(target->GetMaterialParameter())->GetMaterialGuid(), "guid-3");
            EXPECT_EQ(target->GetTextureSlotParameter()->GetValue(), row.slot);
        }
    }
}

// Posing keeps the tree's tracks for the animation between frames. A load deletes the posed nodes and brings
// tracks of an animation with the same id, so only the tree's change tells that the list is stale.
TEST_F(SceneFileTest, AFrameAfterALoadPosesTheLoadedNodesOnly)
{
    // Kept outside the block, because the source document is destroyed at its end.
    QString animationId;
    {
        std::unique_ptr<CoreInstance> source = NewInstance();
        Scene& scene = source->GetSceneImpl();
        IAnimation* animation = scene.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
        animationId = animation->GetId();
        auto* loaded = qobject_cast<Node*>(scene.GetRoot().CreateChildNode("Loaded", SceneElementNode, true));
        // Three numbers per key: (0, 0, 0) at time 0 and (10, 20, 30) at time 10.
        loaded->InsertAnimationTrack(animation, AnimationTrackTranslate, false, {0.0f, 10.0f}, {0, 0, 0, 10, 20, 30});
        SavedBytes(*source, "animated.mivoScene");
    }

    Scene& scene = m_pInstance->GetSceneImpl();
    IAnimation* animation = scene.GetAnimationManager()->CreateAnimation(0.0f, 10.0f);
    static_cast<AnimationImpl*>(animation)->SetId(animationId);
    auto* old = qobject_cast<Node*>(scene.GetRoot().CreateChildNode("Old", SceneElementNode, true));
    old->InsertAnimationTrack(animation, AnimationTrackTranslate, false, {0.0f, 10.0f}, {0, 0, 0, 1, 1, 1});
    scene.GetAnimationManager()->SetActiveAnimation(0);
    // This pose makes the animation gather its tracks. Without it there would be no old list to go
    // stale. Halfway to (1, 1, 1) gives 0.5 on each axis.
    animation->GetFrameParameter()->SetValue(5.0f);
    ASSERT_EQ(old->GetPositionParameter()->GetValue(), glm::vec3(0.5f));

    // The load deletes the old node, so the pointer to it must not be used from here on.
    ASSERT_TRUE(Load(*m_pInstance, "animated.mivoScene"));
    ASSERT_EQ(ChildNames(scene.GetRoot()), QStringList({"Loaded"}));
    scene.GetAnimationManager()->SetActiveAnimation(0);
    // Fetched anew instead of reusing the pointer from before the load.
    IAnimation* loadedAnimation = scene.GetAnimationManager()->GetActiveAnimation();
    ASSERT_EQ(loadedAnimation->GetId(), animationId);
    loadedAnimation->GetFrameParameter()->SetValue(5.0f);
    // Half of (10, 20, 30). The track of the old node would have led to 0.5 on each axis.
    EXPECT_EQ(scene.GetRoot().GetChildren()[0]->GetPositionParameter()->GetValue(), glm::vec3(5, 10, 15));
}
