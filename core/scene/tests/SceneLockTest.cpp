#include "scene/Scene.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

bool TryLockOnAnotherThread(SceneMutex& mutex)
{
    bool locked = false;
    std::thread other([&] {
        locked = mutex.try_lock();
        if (locked)
            mutex.unlock();
    });
    other.join();
    return locked;
}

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
    Scene m_scene;
};

} // namespace

TEST_F(SceneLock, NestedLocksTakeTheMutexOnceAndAskForOneShadow)
{
    QSignalSpy locks(&m_scene, &Scene::sceneLock);
    QSignalSpy unlocks(&m_scene, &Scene::sceneUnlock);
    QSignalSpy shadow(&m_scene, &Scene::updateShadow);

    m_scene.LockScene(SceneModificationTransform);
    m_scene.LockScene(SceneModificationGeometry);
    EXPECT_FALSE(TryLockOnAnotherThread(m_scene.GetSceneMutex()));
    m_scene.UnlockScene(SceneModificationGeometry);
    EXPECT_FALSE(TryLockOnAnotherThread(m_scene.GetSceneMutex()));
    EXPECT_EQ(shadow.count(), 0);
    m_scene.UnlockScene(SceneModificationTransform);

    EXPECT_EQ(Counts(locks), (QList<int>{1, 2}));
    EXPECT_EQ(Counts(unlocks), (QList<int>{1, 0}));
    EXPECT_EQ(shadow.count(), 1);
    EXPECT_TRUE(TryLockOnAnotherThread(m_scene.GetSceneMutex()));
}

TEST_F(SceneLock, CameraKindAsksForAShadowOnlyWhenOneWasCancelled)
{
    QSignalSpy shadow(&m_scene, &Scene::updateShadow);
    m_scene.LockScene(SceneModificationCamera);
    m_scene.UnlockScene(SceneModificationCamera);
    EXPECT_EQ(shadow.count(), 0);

    m_scene.SetShadowValid(false);
    m_scene.LockScene(SceneModificationCamera);
    m_scene.UnlockScene(SceneModificationCamera);
    EXPECT_EQ(shadow.count(), 1);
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
    int unlocksSeenByWorker = -1;
    m_scene.LockScene(SceneModificationTransform);
    m_scene.LockScene(SceneModificationTransform);
    std::thread worker([&] {
        m_scene.LockScene(SceneModificationTransform);
        unlocksSeenByWorker = holderUnlocks.load();
        m_scene.UnlockScene(SceneModificationTransform);
    });
    m_scene.UnlockScene(SceneModificationTransform);
    holderUnlocks = 1;
    // A worker let in before the last unlock would see 0 or 1.
    holderUnlocks = 2;
    m_scene.UnlockScene(SceneModificationTransform);
    worker.join();
    EXPECT_EQ(unlocksSeenByWorker, 2);
    EXPECT_EQ(m_scene.GetLockCount(), 0);
}

TEST_F(SceneLock, AWorkerThatAdoptsTheLockNestsAndReleasesIt)
{
    EXPECT_FALSE(m_scene.AdoptSceneLock());
    m_scene.LockScene(SceneModificationStructure);
    std::thread worker([&] {
        EXPECT_TRUE(m_scene.AdoptSceneLock());
        m_scene.LockScene(SceneModificationMaterials);
        m_scene.UnlockScene(SceneModificationMaterials);
        m_scene.UnlockScene(SceneModificationStructure);
    });
    worker.join();
    EXPECT_EQ(m_scene.GetLockCount(), 0);
    EXPECT_TRUE(TryLockOnAnotherThread(m_scene.GetSceneMutex()));
}
