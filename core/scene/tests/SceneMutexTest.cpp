#include "scene/SceneMutex.h"

#include "SceneMutexTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(SceneMutex, HolderNestsWhileOtherThreadsAreKeptOut)
{
    SceneMutex mutex;
    mutex.lock();
    EXPECT_TRUE(mutex.try_lock());
    EXPECT_TRUE(mutex.IsHeldByCurrentThread());
    EXPECT_FALSE(TryLockOnAnotherThread(mutex));
    mutex.unlock();
    EXPECT_FALSE(TryLockOnAnotherThread(mutex));
    mutex.unlock();
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_TRUE(TryLockOnAnotherThread(mutex));
}

TEST(SceneMutex, AnotherThreadMayMakeTheLastRelease)
{
    SceneMutex mutex;
    mutex.lock();
    std::thread worker([&] { mutex.unlock(); });
    worker.join();
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_TRUE(TryLockOnAnotherThread(mutex));
}

TEST(SceneMutex, WaiterGetsItOnlyAfterTheLastRelease)
{
    SceneMutex mutex;
    std::atomic<int> depthReleased{0};
    mutex.lock();
    mutex.lock();
    int seenByWaiter = -1;
    std::thread waiter([&] {
        std::lock_guard<SceneMutex> hold(mutex);
        seenByWaiter = depthReleased.load();
    });
    depthReleased = 1;
    mutex.unlock();
    depthReleased = 2;
    mutex.unlock();
    waiter.join();
    EXPECT_EQ(seenByWaiter, 2);
}

TEST(SceneMutex, AdoptedHoldNestsOnTheNewThread)
{
    SceneMutex mutex;
    EXPECT_FALSE(mutex.AdoptHold());
    mutex.lock();
    std::thread worker([&] {
        EXPECT_TRUE(mutex.AdoptHold());
        mutex.lock();
        mutex.unlock();
        mutex.unlock();
    });
    worker.join();
    EXPECT_FALSE(mutex.IsLocked());
}
