#include "app/scenefile/SceneFileReading.h"

#include "app/scenefile/SceneFileExceptions.h"

#include "Loggers.h"
#include "PoolTasks.h"

#include <QThread>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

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

// Below this much data per thread, handing some to another costs more than it saves.
constexpr quint64 MinBytesPerHelper = quint64(1) << 20;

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
    quint64 totalBytes = 0;
    for (const sSceneReading::sStreamCheck& check : checks)
        totalBytes += quint64(check.count) * check.elementSize;
    const auto cores = size_t(std::max(1, QThread::idealThreadCount()));
    const size_t helperCount = size_t(std::min<quint64>({quint64(checks.empty() ? 0 : checks.size() - 1),
                                                         quint64(cores - 1), totalBytes / MinBytesPerHelper}));
    std::vector<std::exception_ptr> failures(checks.size());
    BlockingPoolMap(
        checks.size(),
        [&](size_t index) {
            try {
                CheckStream(reading.in, checks[index]);
            } catch (...) {
                failures[index] = std::current_exception();
            }
        },
        helperCount);
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}
