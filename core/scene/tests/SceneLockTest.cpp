/*
 * Exercises the lock count of a scene together with its mutex, its refresh work and its signals.
 * The fixture hangs a counting probe node below the root and can place cubes in the ray scene, so
 * refreshes are counted on the probe and commits are seen by casting rays. Signal spies and helper
 * threads then show when an unlock announces a change, asks for a shadow or lets another thread
 * in. Each lock is paired with an unlock of the same kind, though that unlock may come from a
 * different thread.
 */
#include "scene/Scene.h"

#include "EmbreeTestScene.h"
#include "ProbeNode.h"
#include "TestDocument.h"

#include <QSignalSpy>

#include "SceneMutexTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Takes argument 1 of each recorded emission, which for sceneLock and sceneUnlock is the lock
// count once that step is done. The recorded signal therefore needs at least two arguments.
QList<int> Counts(const QSignalSpy& spy)
{
    QList<int> counts;
    for (const QList<QVariant>& call : spy)
        counts << call.at(1).toInt();
    return counts;
}

class SceneLock : public ::testing::Test
{
protected:
    SceneLock() : m_scene(m_document.GetSceneImpl()), m_probe(new ProbeNode(QStringLiteral("Probe"), &m_scene))
    {
        m_scene.GetRoot().AddChild(m_probe, false);
        // The reset comes after the attachment, so updates caused by adding the node cannot leak
        // into the counts a test checks.
        m_probe->ResetCounts();
    }
    ~SceneLock() override
    {
        // The cube exists only in tests that attached one. This body runs before the members are
        // destroyed, so the document is still alive when the reference is dropped.
        if (m_cube)
            rtcReleaseScene(m_cube);
    }

    // Attaches a cube at x = offset to the ray scene without committing it; true once a ray finds it.
    void AttachCubeAt(float offset)
    {
        // One cube is built on first use and then shared by every instance the test attaches.
        if (!m_cube)
            m_cube = EmbreeTestScene::MakeUnitCube(m_scene.GetRayDevice());
        glm::mat4 transform(1.0f);
        // glm matrices are column-major, so column 3 carries the translation.
        transform[3] = glm::vec4(offset, 0.0f, 0.0f, 1.0f);
        EmbreeTestScene::AttachInstance(m_scene.GetRayDevice(), m_scene.GetRayScene(), m_cube, transform, nullptr);
    }
    bool CubeFoundAt(float offset)
    {
        // The ray starts at z = -5 and runs along +z, half a unit into the cube in x and y. For
        // offset 10 it starts at (10.5, 0.5, -5).
        return EmbreeTestScene::Hits(m_scene.GetRayScene(), glm::vec3(offset + 0.5f, 0.5f, -5.0f),
                                     glm::vec3(0.0f, 0.0f, 1.0f));
    }

    // Must stay declared before m_scene, which is bound to this document's scene during
    // construction.
    TestDocument m_document;
    Scene& m_scene;
    ProbeNode* m_probe;
    RTCScene m_cube = nullptr;
};

} // namespace

TEST_F(SceneLock, NestedLocksRefreshAtEachUnlockButTakeTheMutexAndAskForAShadowOnce)
{
    QSignalSpy locks(&m_scene, &Scene::sceneLock);
    QSignalSpy unlocks(&m_scene, &Scene::sceneUnlock);
    QSignalSpy shadow(&m_scene, &Scene::updateShadow);

    m_scene.LockScene(SceneModificationTransform);
    m_scene.LockScene(SceneModificationGeometry);
    AttachCubeAt(0.0f);
    // The try has to come from another thread, because on this one it would simply nest and
    // succeed.
    EXPECT_FALSE(TryLockOnAnotherThread(m_scene.GetSceneMutex()));
    m_scene.UnlockScene(SceneModificationGeometry);
    EXPECT_TRUE(CubeFoundAt(0.0f)) << "the inner unlock commits";
    EXPECT_FALSE(TryLockOnAnotherThread(m_scene.GetSceneMutex()));
    EXPECT_EQ(shadow.count(), 0);
    // The second cube stands at a new place, so a hit there can only come from a commit made after
    // the inner unlock.
    AttachCubeAt(10.0f);
    m_scene.UnlockScene(SceneModificationTransform);
    EXPECT_TRUE(CubeFoundAt(10.0f)) << "the outer unlock commits again";

    EXPECT_EQ(Counts(locks), (QList<int>{1, 2}));
    EXPECT_EQ(Counts(unlocks), (QList<int>{1, 0}));
    // Two unlocks give two refreshes of each sort, while the shadow below is requested once, by
    // the unlock that brings the count to 0.
    EXPECT_EQ(m_probe->worldMatrixUpdates, 2);
    EXPECT_EQ(m_probe->instanceTransformUpdates, 2);
    EXPECT_EQ(m_probe->boxUpdates, 2);
    EXPECT_EQ(shadow.count(), 1);
    EXPECT_TRUE(TryLockOnAnotherThread(m_scene.GetSceneMutex()));
}

TEST_F(SceneLock, CameraKindRefreshesNothingAndAsksForAShadowOnlyWhenOneWasCancelled)
{
    QSignalSpy shadow(&m_scene, &Scene::updateShadow);
    m_scene.LockScene(SceneModificationCamera);
    m_scene.UnlockScene(SceneModificationCamera);
    EXPECT_EQ(shadow.count(), 0);
    EXPECT_EQ(m_probe->worldMatrixUpdates + m_probe->instanceTransformUpdates + m_probe->boxUpdates, 0);

    m_scene.SetShadowValid(false);
    // The same lock pair as above now yields a request, so the invalid shadow makes the difference
    // and not the kind.
    m_scene.LockScene(SceneModificationCamera);
    m_scene.UnlockScene(SceneModificationCamera);
    EXPECT_EQ(shadow.count(), 1);
}

TEST_F(SceneLock, MetadataIsWrittenUnderALockOfItsOwnKindThatRefreshesNothing)
{
    QSignalSpy locks(&m_scene, &Scene::sceneLock);
    QSignalSpy completely(&m_scene, &IScene::completelyChanged);

    m_scene.SetMetadata({{QStringLiteral("Export.OpenHtmlInBrowser"), false}});

    ASSERT_EQ(locks.count(), 1);
    // Argument 0 of sceneLock is the modification kind.
    EXPECT_EQ(locks.at(0).at(0).value<eSceneInternalModification>(), SceneModificationMetadata);
    EXPECT_EQ(m_probe->worldMatrixUpdates, 0);
    EXPECT_EQ(completely.count(), 0);
    EXPECT_EQ(m_scene.GetLockCount(), 0);
    EXPECT_EQ(m_scene.GetMetadata().value(QStringLiteral("Export.OpenHtmlInBrowser")), QVariant(false));
}

TEST_F(SceneLock, StructureUnlockAnnouncesTheWholeChangeWhileStillLocked)
{
    // Both handlers write to one list, so the comparison checks the order of the signals as well
    // as the lock count at each.
    QStringList events;
    QObject::connect(&m_scene, &IScene::completelyChanged,
                     [&] { events << QStringLiteral("completelyChanged at %1").arg(m_scene.GetLockCount()); });
    QObject::connect(&m_scene, &Scene::sceneUnlock, [&](eSceneInternalModification, int count) {
        events << QStringLiteral("sceneUnlock %1").arg(count);
    });

    m_scene.GetGlowEnabledParameter()->SetValueNoUndo(false);
    m_scene.LockScene(SceneModificationStructure);
    m_scene.UnlockScene(SceneModificationStructure);

    EXPECT_EQ(events, (QStringList{QStringLiteral("completelyChanged at 1"), QStringLiteral("sceneUnlock 0")}));
    // Glow was switched off before the lock, so its level and threshold must be disabled by now.
    // The shadow level does not depend on glow and stays enabled.
    EXPECT_FALSE(m_scene.GetGlowLevelParameter()->IsEnabled());
    EXPECT_FALSE(m_scene.GetGlowThresholdParameter()->IsEnabled());
    EXPECT_TRUE(m_scene.GetShadowLevelParameter()->IsEnabled());
    EXPECT_EQ(m_probe->worldMatrixUpdates, 1);
}

TEST_F(SceneLock, AWorkerThreadMayMakeTheLastUnlock)
{
    m_scene.LockScene(SceneModificationStructure);
    std::thread worker([&] { m_scene.UnlockScene(SceneModificationStructure); });
    worker.join();
    EXPECT_EQ(m_scene.GetLockCount(), 0);
    EXPECT_TRUE(TryLockOnAnotherThread(m_scene.GetSceneMutex()));
}

TEST_F(SceneLock, ASecondThreadWaitsForTheHoldersLastUnlock)
{
    std::atomic<int> holderUnlocks{0};
    // No real reading is -1, so a worker that never got its lock cannot pass by accident.
    int unlocksSeenByWorker = -1;
    int countSeenByWorker = -1;
    m_scene.LockScene(SceneModificationTransform);
    m_scene.LockScene(SceneModificationTransform);
    std::thread worker([&] {
        m_scene.LockScene(SceneModificationCamera);
        unlocksSeenByWorker = holderUnlocks.load();
        countSeenByWorker = m_scene.GetLockCount();
        m_scene.UnlockScene(SceneModificationCamera);
    });
    m_scene.UnlockScene(SceneModificationTransform);
    holderUnlocks = 1;
    // A worker let in before the last unlock would see 0 or 1.
    holderUnlocks = 2;
    // The 2 is stored before this call because the worker may enter as soon as the mutex is free.
    // Stored afterwards, it could still be read as 1.
    m_scene.UnlockScene(SceneModificationTransform);
    worker.join();
    EXPECT_EQ(unlocksSeenByWorker, 2);
    EXPECT_EQ(countSeenByWorker, 1);
    EXPECT_EQ(m_scene.GetLockCount(), 0);
}

TEST_F(SceneLock, ADirectHolderKeepsModificationsOfOtherThreadsOut)
{
    std::atomic<bool> released{false};
    bool releasedWhenLocked = false;
    m_scene.GetSceneMutex().lock();
    std::thread worker([&] {
        m_scene.LockScene(SceneModificationTransform);
        releasedWhenLocked = released.load();
        m_scene.UnlockScene(SceneModificationTransform);
    });
    released = true;
    m_scene.GetSceneMutex().unlock();
    worker.join();
    EXPECT_TRUE(releasedWhenLocked);
}

TEST_F(SceneLock, AWorkerThatAdoptsTheLockNestsAndReleasesIt)
{
    // With no lock in place there is nothing to adopt.
    EXPECT_FALSE(m_scene.AdoptSceneLock());
    m_scene.LockScene(SceneModificationStructure);
    std::thread worker([&] {
        EXPECT_TRUE(m_scene.AdoptSceneLock());
        // Without the adoption this would wait for the main thread, which is itself waiting in
        // join.
        m_scene.LockScene(SceneModificationMaterials);
        m_scene.UnlockScene(SceneModificationMaterials);
        m_scene.UnlockScene(SceneModificationStructure);
    });
    worker.join();
    EXPECT_EQ(m_scene.GetLockCount(), 0);
    EXPECT_TRUE(TryLockOnAnotherThread(m_scene.GetSceneMutex()));
}

TEST_F(SceneLock, SharedHoldsAreNoLocksButKeepModificationsOut)
{
    SceneMutex& mutex = m_scene.GetSceneMutex();
    std::atomic<bool> locked{false};
    // Declared outside the block because the editor can finish only after the reader has gone at
    // the block's end.
    std::thread editor;
    {
        SharedHolder reader(mutex);
        EXPECT_EQ(m_scene.GetLockCount(), 0);
        EXPECT_FALSE(mutex.IsLocked());
        editor = std::thread([&] {
            m_scene.LockScene(SceneModificationTransform);
            locked = true;
            m_scene.UnlockScene(SceneModificationTransform);
        });
        // The reader alone would let other readers in, so a failing shared try proves that the
        // editor is already waiting.
        ASSERT_TRUE(Eventually([&] { return !TryLockSharedOnAnotherThread(mutex); }));
        EXPECT_FALSE(locked.load());
    }
    editor.join();
    EXPECT_TRUE(locked.load());
}
