/*
 * Checks a recursive shared and exclusive mutex whose exclusive hold can be handed from one thread
 * to another. The tests follow a common pattern: one thread takes a hold, helper threads try to
 * get in, and an atomic or a recorded order shows who entered when. Threads are joined before
 * their plain results are read, which makes those reads well ordered. The last test replaces such
 * staged sequences with a stress run of competing readers and writers.
 */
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
    // Two holds were taken and one is released, so the mutex is still closed to others.
    EXPECT_FALSE(TryLockOnAnotherThread(mutex));
    mutex.unlock();
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_TRUE(TryLockOnAnotherThread(mutex));
}

// An exclusive hold is not tied to the thread that took it: the worker never locks, yet its unlock
// frees the mutex.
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
    // Stored before the final unlock, since the waiter may read it the moment that unlock lets it
    // in. A waiter admitted after the first release could read 1.
    depthReleased = 2;
    mutex.unlock();
    waiter.join();
    EXPECT_EQ(seenByWaiter, 2);
}

TEST(SceneMutex, AdoptedHoldNestsOnTheNewThread)
{
    SceneMutex mutex;
    // Adoption needs a promised hold, and a free mutex has none.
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
        // Nests on the adopted hold. Two unlocks follow, one for this lock and one for the hold
        // taken by the main thread.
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
    // The main thread and this helper now hold the mutex shared at the same time, so the writer
    // below has two separate readers to wait for.
    SharedHolder second(mutex);
    EXPECT_TRUE(mutex.IsHeldSharedByCurrentThread());
    EXPECT_FALSE(mutex.IsLocked());
    EXPECT_FALSE(TryLockOnAnotherThread(mutex));

    // The order list has a mutex of its own, so recording it does not lean on the mutex being
    // tested.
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
    // Started only once the writer is known to be waiting, so this reader has to queue behind it
    // although the mutex is held merely shared.
    std::thread lateReader([&] {
        std::shared_lock<SceneMutex> hold(mutex);
        lateReaderIn = true;
        note("late reader");
    });
    // This thread already has a shared hold. If nesting had to wait behind the writer, the two
    // would block each other, as the writer waits for this very hold to end.
    EXPECT_TRUE(mutex.try_lock_shared()) << "a reader nests at once";
    mutex.unlock_shared();

    // Gives up the main thread's first hold, the nested one being gone already. From here only the
    // helper keeps the writer out.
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
    // Ends the exclusive hold but not the shared one nested in it, which leaves the thread as an
    // ordinary reader: other readers may enter, writers may not.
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
    // Starts as true so that the later false must have been written by the failed request.
    bool sharedTaken = true;
    milliseconds sharedWaited{};
    std::thread reader([&] {
        const auto start = steady_clock::now();
        sharedTaken = mutex.try_lock_shared_for(milliseconds(20));
        // The cast truncates, so 19.9 ms would count as 19 and fail the lower bound. The upper
        // bound of 2000 is loose, to tolerate a slow machine.
        sharedWaited = duration_cast<milliseconds>(steady_clock::now() - start);
    });
    reader.join();
    EXPECT_FALSE(sharedTaken);
    EXPECT_GE(sharedWaited.count(), 20);
    EXPECT_LT(sharedWaited.count(), 2000);
    mutex.unlock();

    // The shared hold belongs to another thread, so the exclusive requests below compete with it
    // instead of nesting.
    SharedHolder holder(mutex);
    EXPECT_FALSE(mutex.try_lock());
    EXPECT_FALSE(mutex.try_lock_for(milliseconds(5)));
    EXPECT_TRUE(TryLockSharedOnAnotherThread(mutex)) << "a writer that gave up holds no reader back";
    holder.Release();
    EXPECT_TRUE(mutex.try_lock_for(milliseconds(5)));
    mutex.unlock();
}

TEST(SceneMutex, EveryKindOfExclusiveHoldKeepsNewReadersOut)
{
    struct sCase
    {
        const char* name;
        // Lambdas without captures convert to this pointer. Each takes exactly one exclusive hold,
        // which matches the single unlock in the loop, and returns whether it got it.
        bool (*take)(SceneMutex&);
    };
    const sCase cases[] = {
        {"lock",
         [](SceneMutex& mutex) {
             mutex.lock();
             return true;
         }},
        {"try_lock", [](SceneMutex& mutex) { return mutex.try_lock(); }},
        {"try_lock_for", [](SceneMutex& mutex) { return mutex.try_lock_for(std::chrono::milliseconds(1)); }},
        {"promised",
         [](SceneMutex& mutex) {
             mutex.lock();
             mutex.PromiseHold();
             return true;
         }},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh mutex for each row keeps a failed case from spoiling the next.
        SceneMutex mutex;
        EXPECT_TRUE(TryLockSharedOnAnotherThread(mutex)) << "before";
        ASSERT_TRUE(row.take(mutex));
        EXPECT_FALSE(TryLockSharedOnAnotherThread(mutex));
        // Also ends the promised hold, although after PromiseHold this thread no longer counts as
        // its holder.
        mutex.unlock();
        EXPECT_TRUE(TryLockSharedOnAnotherThread(mutex)) << "after";
    }
}

TEST(SceneMutex, AWriterWaitsUntilEveryReaderHasLeft)
{
    constexpr int Readers = 3;
    SceneMutex mutex;
    // Each reader counts itself out while it still holds the mutex: a writer let in early sees it counted.
    std::atomic<int> stillReading{Readers};
    std::promise<void> release;
    // A shared future lets all readers wait on the same promise, so one set_value frees them
    // together.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> holding{0};
    std::vector<std::thread> readers;
    for (int index = 0; index < Readers; ++index) {
        readers.emplace_back([&] {
            std::shared_lock<SceneMutex> hold(mutex);
            ++holding;
            released.wait();
            --stillReading;
        });
    }
    // All three readers must be in before the writer starts. A reader arriving later would queue
    // behind the writer while the writer waits for the others.
    EXPECT_TRUE(Eventually([&] { return holding.load() == Readers; }));
    int readingAtEntry = -1;
    std::thread writer([&] {
        std::lock_guard<SceneMutex> hold(mutex);
        readingAtEntry = stillReading.load();
    });
    // Waiting for the writer to be queued makes the shared try below meaningful, since before that
    // moment a new reader would be admitted.
    EXPECT_TRUE(Eventually([&] { return mutex.WaitingWriters() == 1; }));
    EXPECT_FALSE(TryLockSharedOnAnotherThread(mutex)) << "a new reader waits behind the writer";
    release.set_value();
    for (std::thread& reader : readers)
        reader.join();
    writer.join();
    EXPECT_EQ(readingAtEntry, 0);
    EXPECT_TRUE(TryLockSharedOnAnotherThread(mutex));
}

TEST(SceneMutex, AWriterThatGaveUpHoldsNoReaderBack)
{
    SceneMutex mutex;
    SharedHolder holder(mutex);
    EXPECT_FALSE(mutex.try_lock());
    EXPECT_TRUE(TryLockSharedOnAnotherThread(mutex)) << "after try_lock";
    EXPECT_FALSE(mutex.try_lock_for(std::chrono::milliseconds(1)));
    EXPECT_TRUE(TryLockSharedOnAnotherThread(mutex)) << "after try_lock_for";
    // Neither the immediate try nor the timed one may leave itself counted as waiting, or new
    // readers would be held back for nothing.
    EXPECT_EQ(mutex.WaitingWriters(), 0);
}

TEST(SceneMutex, SharedHoldsAreCountedPerMutex)
{
    SceneMutex first;
    SceneMutex second;
    first.lock_shared();
    EXPECT_TRUE(first.IsHeldSharedByCurrentThread());
    EXPECT_FALSE(second.IsHeldSharedByCurrentThread());
    second.lock_shared();
    // Released out of order on purpose: the hold on the second mutex must survive, which a single
    // count per thread could not tell apart.
    first.unlock_shared();
    EXPECT_FALSE(first.IsHeldSharedByCurrentThread());
    EXPECT_TRUE(second.IsHeldSharedByCurrentThread());
    EXPECT_TRUE(TryLockOnAnotherThread(first));
    EXPECT_FALSE(TryLockOnAnotherThread(second));
    second.unlock_shared();
    EXPECT_TRUE(TryLockOnAnotherThread(second));
}

// Readers and writers of every kind of request at once, over plain data the writers change: under
// ThreadSanitizer a hold that orders nothing shows as a race, and in any build a reader sees a half-made write or
// a writer meets a reader. The test's own counters are relaxed, so that only the mutex orders the threads.
TEST(SceneMutex, ReadersAndWritersNeverOverlapAndReadersSeeWholeWrites)
{
    constexpr int Readers = 4;
    constexpr int Writers = 2;
    constexpr int ReadRounds = 2000;
    constexpr int WriteRounds = 300;
    SceneMutex mutex;
    // Plain integers that writers raise together, so they are equal whenever no write is in
    // progress. A reader that finds them different has overlapped a writer.
    int halves[2] = {0, 0};
    std::atomic<int> readersIn{0};
    std::atomic<bool> writerIn{false};
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int index = 0; index < Readers; ++index) {
        // The index is captured by value because the loop variable changes while the thread runs.
        threads.emplace_back([&, index] {
            for (int round = 0; round < ReadRounds; ++round) {
                // Rotates through the three request kinds, shifted by thread. In round 0 reader 0
                // blocks, reader 1 tries and reader 2 uses the timed form.
                switch ((round + index) % 3) {
                case 0:
                    mutex.lock_shared();
                    break;
                case 1:
                    while (!mutex.try_lock_shared())
                        std::this_thread::yield();
                    break;
                default:
                    while (!mutex.try_lock_shared_for(std::chrono::milliseconds(1))) {
                    }
                    break;
                }
                readersIn.fetch_add(1, std::memory_order_relaxed);
                // Checked while holding the mutex shared, when no writer may be inside.
                if (writerIn.load(std::memory_order_relaxed) || halves[0] != halves[1])
                    faults.fetch_add(1, std::memory_order_relaxed);
                if (round % 5 == 0) {
                    // Nests at once, also while a writer waits.
                    mutex.lock_shared();
                    mutex.unlock_shared();
                }
                // Counts out before releasing. The other way round, a writer could enter in
                // between and report a reader that had already left.
                readersIn.fetch_sub(1, std::memory_order_relaxed);
                mutex.unlock_shared();
                // A gap in which writers that only try find the mutex free.
                std::this_thread::yield();
            }
        });
    }
    for (int index = 0; index < Writers; ++index) {
        threads.emplace_back([&, index] {
            for (int round = 0; round < WriteRounds; ++round) {
                switch ((round + index) % 3) {
                case 0:
                    mutex.lock();
                    break;
                case 1:
                    while (!mutex.try_lock())
                        std::this_thread::yield();
                    break;
                default:
                    while (!mutex.try_lock_for(std::chrono::milliseconds(1))) {
                    }
                    break;
                }
                // The exchange returns the previous value, so true means that another writer is
                // inside as well.
                if (readersIn.load(std::memory_order_relaxed) != 0 ||
                    writerIn.exchange(true, std::memory_order_relaxed))
                    faults.fetch_add(1, std::memory_order_relaxed);
                ++halves[0];
                ++halves[1];
                // Cleared before the unlock, or the next writer could find the flag still set and
                // count a false fault.
                writerIn.store(false, std::memory_order_relaxed);
                mutex.unlock();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
    // Two writers of 300 rounds give 600. A smaller sum would mean that increments were lost to
    // overlapping writers.
    EXPECT_EQ(halves[0], Writers * WriteRounds);
    EXPECT_EQ(halves[1], Writers * WriteRounds);
}
