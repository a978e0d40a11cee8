#include "LightmapTestScene.h"

#include "app/CoreInstance.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <QUndoStack>

namespace {

using LightmapLifetimeTest = LightmapTest;

// Holds the bake's first render worker until the bake is cancelled, and says when it got there.
void HoldTheRenderUntilCancelled(Lightmap& tool, std::atomic<bool>& inRender)
{
    tool.stepReached = [&inRender](Lightmap::eBakeStep step, const std::atomic<bool>& cancel) {
        if (step != Lightmap::StepRender)
            return;
        inRender.store(true);
        WaitUntil([&] { return cancel.load(); });
    };
}

// Once detached, the tool writes nothing: no bake, no Accept, no restore.
void ExpectTouchesNothing(std::unique_ptr<Lightmap> tool, Scene& scene)
{
    EXPECT_TRUE(tool->IsDetached());
    sBakeSpies spies(tool.get());
    tool->Compute();
    tool->Wait();
    tool->Accept();
    tool.reset();
    EXPECT_EQ(spies.ready.count(), 0);
    EXPECT_EQ(scene.GetUndoStack()->count(), 0);
    EXPECT_FALSE(scene.GetBakedLightmap());
    EXPECT_EQ(scene.GetLockCount(), 0);
}

} // namespace

TEST_F(LightmapLifetimeTest, ClearingTheDocumentDuringABakeDetachesTheTool)
{
    AddGroundAndCube();
    std::unique_ptr<Lightmap> tool = MakeTool();
    std::atomic<bool> inRender{false};
    HoldTheRenderUntilCancelled(*tool, inRender);
    tool->Compute();
    WaitUntil([&] { return inRender.load(); });

    m_scene.Clear();

    ExpectTouchesNothing(std::move(tool), m_scene);
}

// The load's worker clears the document while a bake traces; the file brings the geometries back with their ids,
// which the tool must leave alone.
TEST_F(LightmapLifetimeTest, ALoadDuringABakeDetachesTheTool)
{
    if (QThreadPool::globalInstance()->maxThreadCount() < 2)
        GTEST_SKIP() << "The tool's task and the load need two pool threads";
    const std::unique_ptr<CoreInstance> instance(qobject_cast<CoreInstance*>(ToolsApplication()->CreateCoreInstance()));
    ASSERT_TRUE(instance);
    Scene& scene = instance->GetSceneImpl();
    AddQuad(*AddMeshNode(scene.GetRoot(), "Mesh"), nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("quad.mivoScene");
    instance->SaveScene(path, {true, false, false});
    BuildRayCasting(scene);
    auto tool = std::make_unique<Lightmap>(&scene);
    tool->GetResolutionParameter()->SetValue(0);
    tool->GetQualityParameter()->SetValue(0);
    std::atomic<bool> inRender{false};
    HoldTheRenderUntilCancelled(*tool, inRender);
    tool->Compute();
    WaitUntil([&] { return inRender.load(); });

    ASSERT_TRUE(instance->LoadScene(path, {true, true}));

    ASSERT_EQ(scene.GetRoot().GetChildren().size(), 1u);
    auto* loaded = qobject_cast<MeshNode*>(scene.GetRoot().GetChildren()[0]);
    ASSERT_TRUE(loaded && loaded->GetGeometryImplCount() == 1);
    const sGeometryData file = Copy(loaded->GetGeometryImpl(0));
    ExpectTouchesNothing(std::move(tool), scene);
    ExpectHolds(loaded->GetGeometryImpl(0), file);
}
