/*
 * Tests how the scene's snapshots are written for the web: their flags, node and geometry states,
 * materials, shadows and lightmaps. A test puts the scene into some state, stores it with
 * AddSnapshot, changes the scene again and then calls Write. The writer applies stored states to
 * the live scene to work out what depends on them, so several tests compare the whole scene state
 * before and after, including when writing fails halfway.
 */
#include "export/web/WebSnapshots.h"

#include "WebSceneTestSupport.h"

#include "MeshTestScene.h"
#include "TestMaterial.h"

#include "scene/snapshots/SnapshotImpl.h"

#include "Exceptions.h"
#include "IBooleanParameter.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "ISnapshotManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr unsigned CompleteState = 1;
// Shadows are the pictures of this size that are made from data, so counting those counts the
// shadows.
constexpr int ShadowSide = 256;

// The snapshot's switches to exactly the flags (its visible-to-the-user switch aside).
void SetSwitches(ISnapshot& snapshot, unsigned flags)
{
    // The masked value is either 0 or the flag's own bit, and any nonzero value converts to true.
    snapshot.GetHasCameraStateParameter()->SetValue(flags & SceneStateCamera);
    snapshot.GetHasTransformationsParameter()->SetValue(flags & SceneStateTransforms);
    snapshot.GetHasVisibilityParameter()->SetValue(flags & SceneStateVisibility);
    snapshot.GetHasAssignedMaterialsParameter()->SetValue(flags & SceneStateGeometries);
    snapshot.GetAffectsSelectionParameter()->SetValue(flags & SceneStateSelection);
    snapshot.GetHasLightmapParameter()->SetValue(flags & SceneStateLightmap);
    snapshot.GetHasEnvironmentParameter()->SetValue(flags & SceneStateEnvironment);
    snapshot.GetHasBackgroundParameter()->SetValue(flags & SceneStateBackground);
}

// Two quads above the floor, so that hiding one changes the ground shadow.
class WebSnapshots : public WebSceneFixture
{
protected:
    WebSnapshots()
    {
        Scene& scene = GetScene();
        m_pFirst = AddMeshNode(scene.GetRoot(), "First");
        AddQuad(*m_pFirst, &m_opaque, 1.0f, eQuadFacing::FrontTowardsEye, glm::vec2(-1.0f, 0.0f));
        m_pSecond = AddMeshNode(scene.GetRoot(), "Second");
        AddQuad(*m_pSecond, &m_opaque, 1.0f, eQuadFacing::FrontTowardsEye, glm::vec2(1.0f, 0.0f));
        // Follows the two quads so that both are part of the scene when it is built.
        BuildRayCasting(scene);
        scene.GetFloorEnabledParameter()->SetValue(true);
    }

    // The snapshot holds the scene as it stands at this call, so a test has to set up the state
    // first. The flags then choose which parts of it count.
    ISnapshot& AddSnapshot(unsigned flags)
    {
        ISnapshot& snapshot = *GetScene().GetSnapshotManager()->AddSnapshot();
        SetSwitches(snapshot, flags);
        return snapshot;
    }

    // Repeated calls in one test share the fixture's session unless it is reset in between. A
    // missing "snapshots" key reads as an empty list.
    QVariantList Write()
    {
        QVariantMap root;
        Locked([&] { WriteWebSnapshots(Session(), root); });
        return root.value("snapshots").toList();
    }

    // Before the document, whose geometries point at it.
    TestMaterial m_opaque{false, true};
    MeshNode* m_pFirst = nullptr;
    MeshNode* m_pSecond = nullptr;
};

TEST_F(WebSnapshots, EqualNodeStatesShareOneShadow)
{
    Scene& scene = GetScene();
    const unsigned flags = SceneStateVisible | SceneStateVisibility | SceneStateTransforms | SceneStateLightmap;
    // The first two snapshots store the second quad hidden and the third stores it shown, which is
    // also the scene's state while writing. Three snapshots therefore need only two shadows.
    scene.SetNodesVisibility({m_pSecond}, false);
    AddSnapshot(flags);
    AddSnapshot(flags);
    scene.SetNodesVisibility({m_pSecond}, true);
    AddSnapshot(flags);
    const QVariantMap before = scene.GetSceneState(CompleteState);

    const QVariantList snapshots = Write();
    ASSERT_EQ(snapshots.size(), 3);
    // The scene's own shadow and the one of the hidden quad, nothing more.
    EXPECT_EQ(m_images.CountMade(ShadowSide, ShadowSide, true), 2);
    const QVariantMap hidden = snapshots[0].toMap().value("shadow").toMap();
    const QVariantMap shown = snapshots[2].toMap().value("shadow").toMap();
    EXPECT_EQ(snapshots[1].toMap().value("shadow").toMap(), hidden);
    // Hiding a quad changes the shadow box, and with it the mapping values.
    EXPECT_NE(hidden.value("m"), shown.value("m"));
    // The lowest bit of "f" is clear for a hidden node.
    EXPECT_EQ(snapshots[0].toMap().value("nodes").toMap().value(m_pSecond->GetId()).toMap().value("f").toInt() & 1, 0);
    EXPECT_EQ(scene.GetSceneState(CompleteState), before);
}

TEST_F(WebSnapshots, ACameraOnlySnapshotWritesEmptyNodeAndGeometryStates)
{
    ISnapshot& snapshot = AddSnapshot(SceneStateCamera);
    snapshot.GetNameParameter()->SetValue("<Front> & back");
    const QVariantList snapshots = Write();
    ASSERT_EQ(snapshots.size(), 1);
    const QVariantMap object = snapshots[0].toMap();
    // The visible flag appears although the test did not ask for it, because SetSwitches leaves
    // that switch alone.
    EXPECT_EQ(object.value("flags").toInt(), int(SceneStateVisible | SceneStateCamera));
    EXPECT_EQ(object.value("name").toString(), "&lt;Front&gt; &amp; back");
    EXPECT_TRUE(object.value("camera").toMap().size() > 0);
    // The key has to be there with an empty map; a missing key would give an invalid QVariant,
    // which is not equal to one. The keys in the loop below must be absent altogether.
    EXPECT_EQ(object.value("nodes"), QVariant(QVariantMap()));
    EXPECT_EQ(object.value("geometries"), QVariant(QVariantMap()));
    for (const char* key : {"environment", "background", "shadow", "next", "animations", "lightmap"})
        EXPECT_FALSE(object.contains(key)) << key;
}

TEST_F(WebSnapshots, StoredMaterialsBecomeKeysWhenTheyExist)
{
    IMaterial* red = GetScene().GetMaterialManager()->CreateMaterial("Red");
    ISnapshot& snapshot = AddSnapshot(SceneStateGeometries);
    auto& impl = static_cast<SnapshotImpl&>(snapshot);
    QVariantMap state = impl.GetState();
    // Replaces the stored geometry states by hand to cover three references: a material's name,
    // its guid, and a name that no material has. The last one must come through as it is.
    state.insert("geometries", QVariantMap{{"byName", QVariantMap{{"m", "Red"}}},
                                           {"byGuid", QVariantMap{{"m", red->GetGuid()}}},
                                           {"gone", QVariantMap{{"m", "Gone"}}}});
    impl.SetState(state);

    const QVariantMap geometries = Write().value(0).toMap().value("geometries").toMap();
    EXPECT_EQ(geometries.value("byName").toMap().value("m").toString(), GetMaterialKey(*red));
    EXPECT_EQ(geometries.value("byGuid").toMap().value("m").toString(), GetMaterialKey(*red));
    EXPECT_EQ(geometries.value("gone").toMap().value("m").toString(), "Gone");
    // Two geometries use the material, but it may be registered only once, and the unknown name
    // must add nothing.
    const std::vector<IMaterial*> only{red};
    EXPECT_EQ(Session().materials.GetDefined(), only);
    EXPECT_EQ(Session().materials.GetListed(), only);
}

TEST_F(WebSnapshots, ProgressCountsTheSnapshotsAndOneMore)
{
    std::vector<float> progress;
    Session().stageProgress = [&](int stage, float x) {
        EXPECT_EQ(stage, 3);
        progress.push_back(x);
    };
    // Without snapshots the callback is not called at all, not even for the extra step.
    EXPECT_TRUE(Write().isEmpty());
    EXPECT_TRUE(progress.empty());
    for (int index = 0; index < 3; ++index)
        AddSnapshot(SceneStateCamera);
    EXPECT_EQ(Write().size(), 3);
    // Three snapshots make four steps, so each adds 1/4. Quarters are exact in binary, which
    // allows comparing the floats directly.
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(WebSnapshots, AStoredLightmapIsWrittenOnlyWhenLightmapsAreExported)
{
    const int side = 8;
    std::shared_ptr<IImage> lightmap =
        TestApplicationContext()->GetImageManager()->CreateImage(side, side, IImage::Gray, IImage::Byte);
    ISnapshot& snapshot = AddSnapshot(SceneStateVisibility | SceneStateLightmap);
    static_cast<SnapshotImpl&>(snapshot).SetLightmap(lightmap);
    for (const bool exported : {false, true}) {
        // The export flag lives on the session, so each round starts with a new one.
        m_pSession.reset();
        Session().exportLightmap = exported;
        const QVariantMap object = Write().value(0).toMap();
        EXPECT_EQ(object.contains("lightmap"), exported);
        if (exported) {
            EXPECT_FALSE(object.value("lightmap").toMap().value("texture").toString().isEmpty());
        }
    }
}

// A failure inside the second snapshot, after the first applied its node states and environment.
TEST_F(WebSnapshots, TheSceneStateIsRestoredWhenASnapshotFails)
{
    // Two unrelated exception types, so restoring the scene cannot depend on catching one
    // particular type.
    const std::function<void()> failures[] = {[] { throw Exception("Test failure"); }, [] { throw std::bad_alloc(); }};
    Scene& scene = GetScene();
    const unsigned flags = SceneStateVisibility | SceneStateLightmap | SceneStateEnvironment;
    scene.SetNodesVisibility({m_pSecond}, false);
    scene.GetEnvironmentIntensityParameter()->SetValue(40.0f);
    AddSnapshot(flags);
    AddSnapshot(flags);
    // Moves the scene away from what the snapshots hold. If a snapshot's hidden quad or intensity
    // of 40 were left behind, the comparison with the state taken below would fail.
    scene.SetNodesVisibility({m_pSecond}, true);
    scene.GetEnvironmentIntensityParameter()->SetValue(100.0f);
    const QVariantMap before = scene.GetSceneState(CompleteState);

    for (const std::function<void()>& failure : failures) {
        // A new session cannot reuse pictures of the previous round, so the export has to make
        // them again and reaches the failing call.
        m_pSession.reset();
        m_images.made.clear();
        m_images.fail = failure;
        // Disarmed until the first progress report. If 7 pictures have been made by then, the
        // callback sets this to 8, and the next one fails.
        m_images.failOnCall = 0;
        // The next picture made after the first snapshot fails.
        Session().stageProgress = [&](int, float) { m_images.failOnCall = int(m_images.made.size()) + 1; };
        QVariantMap root;
        EXPECT_ANY_THROW(Locked([&] { WriteWebSnapshots(Session(), root); }));
        // The list must not reach the map half finished.
        EXPECT_FALSE(root.contains("snapshots"));
        EXPECT_EQ(scene.GetSceneState(CompleteState), before);
    }
    m_images.fail = nullptr;
}

} // namespace
