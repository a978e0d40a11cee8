#include "app/scenefile/SceneFileReading.h"

#include "app/scenefile/SceneFileExceptions.h"

#include "Loggers.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

bool TakeReadId(sSceneReading& reading, const QString& readId, const QString& freshId)
{
    if (reading.fullLoad && !readId.isEmpty()) {
        if (!reading.idsInUse.contains(readId)) {
            reading.idsInUse.insert(readId);
            return true;
        }
        LogWarning()
            << QStringLiteral("Element id '%1' is taken already; the element keeps the id '%2'").arg(readId, freshId);
    }
    // A later element of the file may name the fresh id: it must not take it a second time.
    reading.idsInUse.insert(freshId);
    return false;
}

void NoteStream(sSceneReading& reading, size_t count, size_t elementSize, const QString& errorText,
                SceneChunkReader::PieceCheck elementCheck, const QString& elementErrorText)
{
    Q_ASSERT(!reading.apply);
    reading.streamChecks.push_back({reading.in.GetPlace(), count, elementSize, errorText, std::move(elementCheck),
                                    elementErrorText});
}

namespace {

// Runs work(index) for every index below count, on this thread and on the threads of the global pool that are free
// now, and returns when all are done. Helpers only ever start with tryStart, never queued: the caller may itself be
// a pool thread (a load), and queued helpers could wait behind callers like it. The hand-over and the completion
// go through std::atomic and std::mutex, which ThreadSanitizer sees.
template <typename TWork>
void RunOnFreePoolThreads(size_t count, const TWork& work)
{
    struct sShared
    {
        std::atomic<size_t> nextIndex{0};
        std::mutex mutex;
        std::condition_variable helperEnded;
        int runningHelpers = 0;
    };
    // Shared, so that a helper's last touch of the mutex never reaches a caller that has returned.
    const auto shared = std::make_shared<sShared>();
    const auto runIndices = [count, &work](sShared& state) {
        for (size_t index = state.nextIndex.fetch_add(1); index < count; index = state.nextIndex.fetch_add(1))
            work(index);
    };
    // Publishes what the caller prepared to the helpers, whose first fetch_add reads this store.
    shared->nextIndex.store(0, std::memory_order_release);
    QThreadPool* pool = QThreadPool::globalInstance();
    for (size_t helper = 1; helper < count; ++helper) {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            ++shared->runningHelpers;
        }
        const bool started = pool->tryStart([shared, runIndices]() {
            runIndices(*shared);
            std::lock_guard<std::mutex> lock(shared->mutex);
            --shared->runningHelpers;
            shared->helperEnded.notify_all();
        });
        if (!started) {
            std::lock_guard<std::mutex> lock(shared->mutex);
            --shared->runningHelpers;
            break;
        }
    }
    runIndices(*shared);
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->helperEnded.wait(lock, [&shared] { return shared->runningHelpers == 0; });
}

// Throws the stream's text when it does not inflate to its count, else the elements' text when they are refused:
// the reading finds a damaged stream before it looks at the elements.
void CheckStream(const SceneChunkReader& reader, const sSceneReading::sStreamCheck& check)
{
    SceneChunkReader in = reader;
    in.EnterPlace(check.place);
    bool refused = false;
    const SceneChunkReader::PieceCheck elementCheck = [&check, &refused](const unsigned char* elements,
                                                                         size_t elementCount) {
        refused = refused || !check.elementCheck(elements, elementCount);
        return true;
    };
    if (!in.VerifyStream(check.count, check.elementSize,
                         check.elementCheck ? elementCheck : SceneChunkReader::PieceCheck()))
        throw SceneLoaderException(check.errorText);
    if (refused)
        throw SceneLoaderException(check.elementErrorText);
}

} // namespace

void CheckNotedStreams(const sSceneReading& reading)
{
    const std::vector<sSceneReading::sStreamCheck>& checks = reading.streamChecks;
    std::vector<std::exception_ptr> failures(checks.size());
    RunOnFreePoolThreads(checks.size(), [&](size_t index) {
        try {
            CheckStream(reading.in, checks[index]);
        } catch (...) {
            failures[index] = std::current_exception();
        }
    });
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}
