#include "LightmapTestScene.h"

#include "scene/SceneMutex.h"

#include <chrono>
#include <future>
#include <thread>

namespace {

// Bounds a wait that only a deadlock would reach, so that the fault fails the test instead of hanging it.
constexpr auto DeadlockGuard = std::chrono::seconds(60);
// What the renderer waits for its shared hold at most: one frame interval.
constexpr auto FrameInterval = std::chrono::milliseconds(40);

using LightmapLocksTest = LightmapTest;

} // namespace

// While the document's render traces, one render worker is held at its first row: an edit on another thread, a
// shared try and the renderer's timed shared hold all get through, and the bake still ends ready.
TEST_F(LightmapLocksTest, DuringTheDocumentsRenderEditsAndReadersGetThrough)
{
    AddGroundAndCube();
    const std::unique_ptr<Lightmap> tool = MakeTool();
    tool->workerCount = 2;
    sBakeSpies spies(tool.get());
    std::atomic<bool> inRender{false};
    std::atomic<bool> released{false};
    tool->stepReached = [&](Lightmap::eBakeStep step, const std::atomic<bool>&) {
        if (step != Lightmap::StepRender)
            return;
        inRender.store(true);
        WaitUntil([&] { return released.load(); });
    };

    tool->Compute();
    WaitUntil([&] { return inRender.load(); });
    std::future<void> edit = std::async(std::launch::async, [&] { MoveNode(m_cube->GetOwner(), glm::vec3(1.0f)); });
    const bool edited = edit.wait_for(DeadlockGuard) == std::future_status::ready;
    SceneMutex& mutex = m_scene.GetSceneMutex();
    const bool tried = mutex.try_lock_shared();
    if (tried)
        mutex.unlock_shared();
    const bool timed = mutex.try_lock_shared_for(FrameInterval);
    if (timed)
        mutex.unlock_shared();
    released.store(true);
    tool->Wait();

    EXPECT_TRUE(edited);
    EXPECT_TRUE(tried);
    EXPECT_TRUE(timed);
    EXPECT_EQ(m_cube->GetOwner()->GetPositionParameter()->GetValue(), glm::vec3(1.0f));
    EXPECT_EQ(spies.ready.count(), 1);
}

// A lock asked for on another thread while a snapshot's arrangement is shown gets the scene only once the phase has
// put the nodes back.
TEST_F(LightmapLocksTest, DuringTheSnapshotPhaseALockWaitsForItsEnd)
{
    AddGroundAndCube();
    const glm::vec3 home(0.0f, 0.0f, 0.5f);
    MoveNode(m_cube->GetOwner(), glm::vec3(20.0f, 20.0f, 0.5f));
    AddSnapshot(true, true);
    MoveNode(m_cube->GetOwner(), home);
    const std::unique_ptr<Lightmap> tool = MakeTool();
    sBakeSpies spies(tool.get());
    std::atomic<bool> asking{false};
    std::future<glm::vec3> seen;
    tool->stepReached = [&](Lightmap::eBakeStep step, const std::atomic<bool>&) {
        if (step != Lightmap::StepSnapshotRender)
            return;
        seen = std::async(std::launch::async, [&] {
            asking.store(true);
            const SceneLockGuard lock(&m_scene, SceneModificationTransform);
            return m_cube->GetOwner()->GetPositionParameter()->GetValue();
        });
        WaitUntil([&] { return asking.load(); });
    };

    tool->Compute();
    tool->Wait();

    ASSERT_TRUE(seen.valid());
    ASSERT_EQ(seen.wait_for(DeadlockGuard), std::future_status::ready);
    EXPECT_EQ(seen.get(), home);
    EXPECT_EQ(spies.ready.count(), 1);
    EXPECT_EQ(m_scene.GetLockCount(), 0);
}

// Between two snapshots' renders the bake holds nothing: a lock tried on another thread gets the scene, an edit made
// there goes through, and the next snapshot puts back the arrangement with that edit.
TEST_F(LightmapLocksTest, BetweenTwoSnapshotsAnEditGetsThrough)
{
    AddGroundAndCube();
    MoveNode(m_cube->GetOwner(), glm::vec3(20.0f, 20.0f, 0.5f));
    AddSnapshot(true, true);
    MoveNode(m_cube->GetOwner(), glm::vec3(-20.0f, 20.0f, 0.5f));
    AddSnapshot(true, true);
    MoveNode(m_cube->GetOwner(), glm::vec3(0.0f, 0.0f, 0.5f));
    const glm::vec3 edited(2.0f, 0.0f, 0.5f);
    const std::unique_ptr<Lightmap> tool = MakeTool();
    sBakeSpies spies(tool.get());
    int between = 0;
    bool gotThrough = false;
    tool->stepReached = [&](Lightmap::eBakeStep step, const std::atomic<bool>&) {
        if (step != Lightmap::StepBetweenSnapshots)
            return;
        ++between;
        // A try, so that a hold kept across the snapshots fails the test instead of hanging it.
        std::thread editor([&] {
            SceneMutex& mutex = m_scene.GetSceneMutex();
            if (!mutex.try_lock())
                return;
            mutex.unlock();
            MoveNode(m_cube->GetOwner(), edited);
            gotThrough = true;
        });
        editor.join();
    };

    tool->Compute();
    tool->Wait();

    EXPECT_EQ(between, 1);
    EXPECT_TRUE(gotThrough);
    EXPECT_EQ(m_cube->GetOwner()->GetPositionParameter()->GetValue(), edited);
    EXPECT_EQ(spies.ready.count(), 1);
    EXPECT_EQ(m_scene.GetLockCount(), 0);
}

// Another thread holds the scene alone (as a load does) while the bake asks for a hold: Stop returns all the same.
TEST_F(LightmapLocksTest, AStopWhileAnotherThreadHoldsTheSceneReturns)
{
    AddGroundAndCube();
    const std::unique_ptr<Lightmap> tool = MakeTool();
    sBakeSpies spies(tool.get());
    for (const Lightmap::eBakeStep takenAt : {Lightmap::StepRasterizing, Lightmap::StepRender}) {
        SCOPED_TRACE(int(takenAt));
        std::atomic<bool> take{false};
        std::atomic<bool> held{false};
        std::atomic<bool> release{false};
        std::thread holder([&] {
            WaitUntil([&] { return take.load(); });
            const std::lock_guard<SceneMutex> hold(m_scene.GetSceneMutex());
            held.store(true);
            WaitUntil([&] { return release.load(); });
        });
        tool->stepReached = [&](Lightmap::eBakeStep step, const std::atomic<bool>&) {
            if (step != takenAt)
                return;
            take.store(true);
            WaitUntil([&] { return held.load(); });
        };

        tool->Compute();
        WaitUntil([&] { return held.load(); });
        tool->Stop();
        release.store(true);
        holder.join();
    }

    EXPECT_EQ(spies.ready.count(), 0);
    EXPECT_EQ(spies.failed.count(), 0);
    EXPECT_FALSE(m_scene.GetBakedLightmap());
}
