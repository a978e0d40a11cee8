/*
 * Checks that pool tasks and blocking maps finish, run each index once, carry an alternate signal
 * stack and deal with exceptions. The tests share the global thread pool, so those that start
 * tasks wait for the pool to empty before their locals go away. Results come back through promises
 * and atomics, because tasks and map calls may run on other threads. The hardest case fills every
 * pool thread and runs a map on the last one.
 */
#include "PoolTasks.h"

#include <QStringList>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <csignal>

namespace {

// Bounds only a failure: a map that never returns would otherwise stop the whole suite.
constexpr auto HangBound = std::chrono::minutes(2);

// Pool tasks that stay busy until opened, each saying when it runs.
class Gate
{
public:
    // The wait releases the mutex, so further tasks can arrive meanwhile. The gate never closes
    // again, so a task that comes after Open() passes straight through.
    void ArriveAndWait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    // Compares for equality, so count must be the number of tasks that will arrive in all. For 0
    // it returns at once.
    void WaitForArrivals(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this, count] { return m_arrived == count; });
    }
    // Woken tasks still use the mutex after this returns, so the gate must outlive them.
    void Open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_open = false;
};

// With no new stack given, sigaltstack only reports the current one. The setting belongs to the
// calling thread, so this has to run on the thread in question.
bool HasAlternateSignalStack()
{
    stack_t current = {};
    return sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);
}

// Filled on the pool thread and handed to the test through a promise.
struct sMapOutcome
{
    int busyThreads = 0;
    std::vector<int> calls;
};

} // namespace

TEST(PoolTasks, ABlockingMapOnAThreadOfAFullPoolEnds)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // Leftover tasks would take threads and upset the counts below.
    WaitForPoolTasks();
    // With 4 threads, three tasks block at the gate and the map runs on the fourth, so busyThreads
    // should be 4. With a single thread nothing blocks and the map takes it.
    const int threadCount = pool->maxThreadCount();
    Gate gate;
    for (int index = 0; index < threadCount - 1; ++index)
        StartPoolTask([&gate] { gate.ArriveAndWait(); });
    gate.WaitForArrivals(threadCount - 1);

    std::promise<sMapOutcome> mapped;
    StartPoolTask([&mapped, pool] {
        sMapOutcome outcome;
        outcome.busyThreads = pool->activeThreadCount();
        outcome.calls.assign(64, 0);
        // No thread is free for a helper, so the map has to get through all 64 elements without
        // one.
        BlockingPoolMap(outcome.calls, [](int& calls) { ++calls; });
        mapped.set_value(outcome);
    });
    std::future<sMapOutcome> outcome = mapped.get_future();
    const bool ended = outcome.wait_for(HangBound) == std::future_status::ready;
    // Freed threads would also let a map that waits for queued blocks end, so nothing is left hanging.
    gate.Open();
    EXPECT_TRUE(ended);
    // Waits without a bound, which is why the gate is opened first.
    const sMapOutcome result = outcome.get();
    EXPECT_EQ(result.busyThreads, threadCount);
    EXPECT_EQ(result.calls, std::vector<int>(64, 1));
    WaitForPoolTasks();
}

TEST(PoolTasks, ABlockingMapCallsEveryIndexOnceWithAnAlternateSignalStack)
{
    // Covers no calls at all, a single one, and many more than there are threads.
    for (const size_t count : {size_t(0), size_t(1), size_t(2), size_t(1000)}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> calls(count);
        std::atomic<int> withoutStack{0};
        BlockingPoolMap(count, [&](size_t index) {
            ++calls[index];
            // Asked inside each call, since the caller's own thread may run some of them.
            if (!HasAlternateSignalStack())
                ++withoutStack;
        });
        for (const std::atomic<int>& call : calls)
            EXPECT_EQ(call.load(), 1);
        EXPECT_EQ(withoutStack.load(), 0);
    }
}

TEST(PoolTasks, WithoutHelpersTheCallerRunsEveryIndex)
{
    // Each call writes only its own element, so no lock is needed. A skipped index would keep the
    // empty thread id and fail the comparison.
    std::vector<std::thread::id> ranOn(100);
    BlockingPoolMap(
        ranOn.size(), [&ranOn](size_t index) { ranOn[index] = std::this_thread::get_id(); }, 0);
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(100, std::this_thread::get_id()));
}

TEST(PoolTasks, TheFirstFailureReachesTheCallerOnceNoCallRuns)
{
    std::atomic<int> running{0};
    try {
        BlockingPoolMap(256, [&running](size_t index) {
            ++running;
            if (index == 3) {
                // The throw skips the decrement at the end, so the count is lowered here first.
                --running;
                throw std::runtime_error("index 3");
            }
            // Keeps other calls busy while index 3 fails; volatile stops the compiler from
            // dropping the loop.
            volatile double sum = 0.0;
            for (int step = 0; step < 10000; ++step)
                sum = sum + double(step);
            --running;
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "index 3");
        // The calls use this function's locals by reference, so none may still run once the
        // exception arrives.
        EXPECT_EQ(running.load(), 0);
    }
}

TEST(PoolTasks, APoolTaskRunsWithAnAlternateSignalStack)
{
    std::promise<bool> seen;
    StartPoolTask([&seen] { seen.set_value(HasAlternateSignalStack()); });
    EXPECT_TRUE(seen.get_future().get());
    // get() can return while the task is still inside set_value(), so the promise must not be
    // destroyed before the task is over.
    WaitForPoolTasks();
}

TEST(PoolTasks, AnExceptionLeavingAPoolTaskIsLoggedAndGoesNoFurther)
{
    // Static because a lambda used as a message handler can't capture. The lock is needed as
    // messages may come from any thread.
    static std::mutex mutex;
    static QStringList errors;
    errors.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            const std::lock_guard<std::mutex> lock(mutex);
            if (type == QtCriticalMsg)
                errors.append(text);
        });
    StartPoolTask([] { throw std::runtime_error("the task's failure"); });
    std::atomic<bool> ranAfter{false};
    // Shows that the pool still runs tasks after one has thrown.
    StartPoolTask([&ranAfter] { ranAfter = true; });
    WaitForPoolTasks();
    // Restored only after the tasks have ended, or the failure could be logged past the list.
    qInstallMessageHandler(previous);
    EXPECT_EQ(errors, QStringList{"A pool task failed: the task's failure"});
    EXPECT_TRUE(ranAfter.load());
}
