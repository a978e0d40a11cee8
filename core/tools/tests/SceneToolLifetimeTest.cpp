#include "ToolTestScene.h"

#include "LogCapture.h"

#include "app/CoreInstance.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <QUndoStack>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using SceneToolLifetimeTest = ToolTest;

} // namespace

// Once the tree it pointed into is gone, a tool writes nothing: no compute, no Accept, no restore, not even into
// geometries that come back with the same ids.
TEST_F(SceneToolLifetimeTest, ClearingTheSceneDetachesAnOpenTool)
{
    auto tool = std::make_unique<LiftTool>(m_scene, Selection());
    tool->GetLiftParameter()->SetValue(1.0f);

    m_scene.Clear();

    EXPECT_TRUE(tool->IsDetached());
    EXPECT_EQ(tool->GetRecordCount(), 0u);
    LogCapture log;
    tool->GetLiftParameter()->SetValue(2.0f);
    tool->Accept();
    tool.reset();
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
    EXPECT_EQ(m_scene.GetLockCount(), 0);
    EXPECT_TRUE(ToolWarnings(log.Captured()).isEmpty()) << log.Captured().join('\n').toStdString();
}

TEST(SceneToolSceneEnd, AToolOutlivingItsSceneTouchesItNoMore)
{
    auto document = std::make_unique<TestDocument>(ToolsApplication());
    Scene& scene = document->GetSceneImpl();
    Geometry* geometry = AddQuad(*AddMeshNode(scene.GetRoot(), "Mesh"), nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    auto tool = std::make_unique<LiftTool>(scene, std::vector<IGeometry*>{geometry});
    tool->GetLiftParameter()->SetValue(1.0f);

    document.reset();

    EXPECT_TRUE(tool->IsDetached());
    tool->GetLiftParameter()->SetValue(2.0f);
    tool->Accept();
    tool.reset();
}

// The load's worker detaches the tool inside the scene's Clear: it cancels the tool's task and waits for it, and
// leaves the records to the tool's thread. The file brings the geometry back with its id, which the tool must not
// restore.
TEST_F(SceneToolLifetimeTest, ALoadOnTheDocumentsWorkerDetachesTheToolAndStopsItsTask)
{
    if (QThreadPool::globalInstance()->maxThreadCount() < 2)
        GTEST_SKIP() << "The tool's task and the load need two pool threads";
    const std::unique_ptr<CoreInstance> instance(qobject_cast<CoreInstance*>(ToolsApplication()->CreateCoreInstance()));
    ASSERT_TRUE(instance);
    Scene& scene = instance->GetSceneImpl();
    Geometry* geometry = AddQuad(*AddMeshNode(scene.GetRoot(), "Mesh"), nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    const QString id = geometry->GetId();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("quad.mivoScene");
    instance->SaveScene(path, {true, false, false});

    auto tool = std::make_unique<LiftTool>(scene, std::vector<IGeometry*>{geometry});
    tool->GetLiftParameter()->SetValue(1.0f);
    ASSERT_TRUE(tool->StartTaskUntilCancelled());
    while (!tool->taskStarted.load())
        std::this_thread::yield();

    ASSERT_TRUE(instance->LoadScene(path, {true, true}));

    EXPECT_TRUE(tool->IsDetached());
    EXPECT_FALSE(tool->IsTaskRunningNow());
    ASSERT_EQ(scene.GetRoot().GetChildren().size(), 1u);
    auto* loaded = qobject_cast<MeshNode*>(scene.GetRoot().GetChildren()[0]);
    ASSERT_TRUE(loaded && loaded->GetGeometryImplCount() == 1);
    Geometry* reloaded = loaded->GetGeometryImpl(0);
    EXPECT_EQ(reloaded->GetId(), id);
    const sGeometryData file = Copy(reloaded);
    LogCapture log;
    tool.reset();
    ExpectHolds(reloaded, file);
    EXPECT_EQ(reloaded->Vertices()[0].position.z, 0.0f);
    EXPECT_TRUE(ToolWarnings(log.Captured()).isEmpty()) << log.Captured().join('\n').toStdString();
}

// A load's worker detaches the tool while the document's thread destroys it: the worker is held inside the detach
// until the destructor waits for it, and the tool goes only once the detach has ended.
TEST_F(SceneToolLifetimeTest, DestroyingTheToolWaitsForADetachInProgress)
{
    auto tool = std::make_unique<LiftTool>(m_scene, Selection());
    tool->GetLiftParameter()->SetValue(1.0f);
    std::atomic<bool> inDetach{false};
    std::atomic<bool> release{false};
    tool->detachMarked = [&inDetach, &release] {
        inDetach.store(true);
        while (!release.load())
            std::this_thread::yield();
    };
    tool->awaitingDetach = [&release] { release.store(true); };
    std::thread loader([this] { m_scene.Clear(); });
    while (!inDetach.load())
        std::this_thread::yield();

    tool.reset();
    release.store(true);
    loader.join();

    EXPECT_TRUE(m_scene.GetRoot().GetChildren().empty());
    EXPECT_EQ(m_scene.GetLockCount(), 0);
}

// Merge, undo, another edit: the merged geometry the tool works on is freed with the discarded redo.
TEST_F(SceneToolLifetimeTest, AGeometryFreedWithDiscardedHistoryIsSkippedWithOneWarning)
{
    IGeometry* merged = m_scene.MergeMeshes(Selection());
    ASSERT_TRUE(merged);
    const QString id = merged->GetId();
    auto tool = std::make_unique<LiftTool>(m_scene, std::vector<IGeometry*>{merged});
    tool->GetLiftParameter()->SetValue(1.0f);
    QUndoStack* stack = m_scene.GetUndoStack();
    stack->undo();
    m_scene.SetNodesVisibility({m_scene.GetRoot().GetChildren()[0]}, false);
    ASSERT_EQ(stack->count(), 1);

    LogCapture log;
    tool.reset();

    EXPECT_EQ(ToolWarnings(log.Captured()),
              QStringList{QStringLiteral("WARNING Tool: geometry %1 is no longer in the scene").arg(id)});
    ExpectAsBefore();
}

// Another tool changed the geometry and was accepted while the first stayed open: closing the first keeps that change.
TEST_F(SceneToolLifetimeTest, AGeometryChangedAndAcceptedElsewhereIsLeftAsItIs)
{
    auto first = std::make_unique<LiftTool>(m_scene, Selection());
    first->GetLiftParameter()->SetValue(1.0f);
    {
        LiftTool second(m_scene, {m_geometries[0]});
        second.GetLiftParameter()->SetValue(2.0f);
        second.Accept();
    }

    LogCapture log;
    first.reset();

    EXPECT_EQ(ToolWarnings(log.Captured()),
              QStringList{QStringLiteral("WARNING Tool: geometry %1 was changed elsewhere and is not restored")
                              .arg(m_geometries[0]->GetId())});
    ExpectLifted(0, 3.0f);
    ExpectHolds(m_geometries[1], m_before[1]);
}
