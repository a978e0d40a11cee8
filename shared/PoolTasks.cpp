#include "PoolTasks.h"

#include "AlternateSignalStack.h"
#include "Exceptions.h"
#include "Loggers.h"
#include "ThreadSanitizerMarks.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// Every started task hands its completion over here; WaitForPoolTasks takes them all over.
char g_poolCompletion;

// The pool's runnable for all our work. The pool calls run() from code the sanitizer cannot see, so run() takes
// the runnable over by its own address (a register, not memory the caller wrote) before touching a member.
class PoolRunnable : public QRunnable
{
public:
    explicit PoolRunnable(std::function<void()> body) : m_body(std::move(body))
    {
        setAutoDelete(true);
        MarkHandOver(this);
    }

    void run() override
    {
        MarkTakeOver(this);
        EnsureAlternateSignalStack();
        {
            // Destroyed here, so that what its captures release belongs to the completion too.
            const std::function<void()> body = std::move(m_body);
            try {
                body();
            } catch (...) {
                LogError() << QStringLiteral("A pool task failed: %1").arg(ExceptionText(std::current_exception()));
            }
        }
        MarkHandOver(&g_poolCompletion);
    }

private:
    std::function<void()> m_body;
};

// What a blocking map's caller and its helpers share. Helpers hold it shared, so a helper's last release never
// touches state its caller has already left behind.
struct sMapRun
{
    sMapRun(size_t indexCount, const std::function<void(size_t)>& mapWork) : count(indexCount), work(mapWork) {}

    // Runs indexes until none is left or one has failed.
    void RunIndexes()
    {
        for (size_t index = next++; index < count && !failed.load(); index = next++) {
            try {
                work(index);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                failed.store(true);
            }
        }
    }

    const size_t count;
    // The caller's, valid while it waits; helpers call it only for indexes claimed before the caller stopped waiting.
    const std::function<void(size_t)>& work;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable helpersDone;
    int runningHelpers = 0;     // under mutex
    std::exception_ptr failure; // under mutex
};

} // namespace

void StartPoolTask(std::function<void()> task)
{
    QThreadPool::globalInstance()->start(new PoolRunnable(std::move(task)));
}

void BlockingPoolMap(size_t count, const std::function<void(size_t index)>& work, size_t maxHelpers)
{
    if (count == 0)
        return;
#if defined(MIVO_FUZZING)
    // libFuzzer's comparison tracing writes tables every thread shares: helpers contending for them run several
    // times slower than the caller alone, and the fuzz targets already run one per core.
    maxHelpers = 0;
#endif
    // The caller runs indexes too.
    EnsureAlternateSignalStack();
    const auto run = std::make_shared<sMapRun>(count, work);
    QThreadPool* pool = QThreadPool::globalInstance();
    // Helpers only where a thread is free now: one queued behind busy threads could keep the caller waiting for
    // ever when the busy threads wait for the caller.
    const size_t helperCount = std::min(count - 1, maxHelpers);
    for (size_t helper = 0; helper < helperCount; ++helper) {
        {
            const std::lock_guard<std::mutex> lock(run->mutex);
            ++run->runningHelpers;
        }
        auto* runnable = new PoolRunnable([run] {
            run->RunIndexes();
            const std::lock_guard<std::mutex> lock(run->mutex);
            if (--run->runningHelpers == 0)
                run->helpersDone.notify_all();
        });
        if (!pool->tryStart(runnable)) {
            delete runnable;
            const std::lock_guard<std::mutex> lock(run->mutex);
            --run->runningHelpers;
            break;
        }
    }
    run->RunIndexes();
    std::unique_lock<std::mutex> lock(run->mutex);
    run->helpersDone.wait(lock, [&run] { return run->runningHelpers == 0; });
    if (run->failure)
        std::rethrow_exception(run->failure);
}

void WaitForPoolTasks()
{
    QThreadPool::globalInstance()->waitForDone();
    MarkTakeOver(&g_poolCompletion);
}
