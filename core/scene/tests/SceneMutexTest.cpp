#include "scene/SceneMutex.h"

#include "SceneMutexTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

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
    mutex.PromiseHold();
    // Promised, the hold is no longer the promising thread's: it waits like any other.
    EXPECT_FALSE(mutex.IsHeldByCurrentThread());
    EXPECT_FALSE(mutex.try_lock());
    EXPECT_FALSE(mutex.try_lock_shared());
    EXPECT_TRUE(mutex.IsLocked());
    std::thread worker([&] {
        EXPECT_TRUE(mutex.AdoptHold());
        mutex.lock();
        mutex.unlock();
        mutex.unlock();
    });
    worker.join();
    EXPECT_FALSE(mutex.IsLocked());
}

TEST(SceneMutex, ReadersShareItAndAWaitingWriterHoldsBackNewReadersButNotNestedOnes)
{
    SceneMutex mutex;
    mutex.lock_shared();
    SharedHolder second(mutex);
    EXPECT_TRUE(mutex.IsHeldSharedByCurrentThread());
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_FALSE(TryLockOnAnotherThread(mutex));

    std::mutex orderMutex;
    std::vector<std::string> order;
    const auto note = [&](const char* what) {
        std::lock_guard<std::mutex> guard(orderMutex);
        order.push_back(what);
    };
    std::atomic<bool> writerIn{false};
    std::thread writer([&] {
        std::lock_guard<SceneMutex> hold(mutex);
        writerIn = true;
        note("writer");
    });
    // Once the writer waits, newcomers' shared tries fail.
    ASSERT_TRUE(Eventually([&] { return !TryLockSharedOnAnotherThread(mutex); }));
    std::atomic<bool> lateReaderIn{false};
    std::thread lateReader([&] {
        std::shared_lock<SceneMutex> hold(mutex);
        lateReaderIn = true;
        note("late reader");
    });
    EXPECT_TRUE(mutex.try_lock_shared()) << "a reader nests at once";
    mutex.unlock_shared();

    mutex.unlock_shared();
    EXPECT_FALSE(writerIn.load()) << "the second reader still holds it";
    EXPECT_FALSE(lateReaderIn.load());
    second.Release();
    writer.join();
    lateReader.join();
    EXPECT_EQ(order, (std::vector<std::string>{"writer", "late reader"}));
    EXPECT_TRUE(TryLockOnAnotherThread(mutex));
}

TEST(SceneMutex, TheExclusiveHolderNestsSharedHoldsAndKeepsOtherReadersOut)
{
    SceneMutex mutex;
    mutex.lock();
    EXPECT_TRUE(mutex.try_lock_shared());
    EXPECT_TRUE(mutex.IsHeldSharedByCurrentThread());
    EXPECT_FALSE(TryLockSharedOnAnotherThread(mutex));
    mutex.unlock();
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_FALSE(TryLockOnAnotherThread(mutex)) << "the remaining shared hold keeps writers out";
    EXPECT_TRUE(TryLockSharedOnAnotherThread(mutex));
    mutex.unlock_shared();
    EXPECT_FALSE(mutex.IsHeldSharedByCurrentThread());
    EXPECT_TRUE(TryLockOnAnotherThread(mutex));
}

TEST(SceneMutex, TimedRequestsGiveUpAfterTheirTimeout)
{
    using namespace std::chrono;
    SceneMutex mutex;
    mutex.lock();
    bool sharedTaken = true;
    milliseconds sharedWaited{};
    std::thread reader([&] {
        const auto start = steady_clock::now();
        sharedTaken = mutex.try_lock_shared_for(milliseconds(20));
        sharedWaited = duration_cast<milliseconds>(steady_clock::now() - start);
    });
    reader.join();
    EXPECT_FALSE(sharedTaken);
    EXPECT_GE(sharedWaited.count(), 20);
    EXPECT_LT(sharedWaited.count(), 2000);
    mutex.unlock();

    SharedHolder holder(mutex);
    EXPECT_FALSE(mutex.try_lock());
    EXPECT_FALSE(mutex.try_lock_for(milliseconds(5)));
    EXPECT_TRUE(TryLockSharedOnAnotherThread(mutex)) << "a writer that gave up holds no reader back";
    holder.Release();
    EXPECT_TRUE(mutex.try_lock_for(milliseconds(5)));
    mutex.unlock();
}
