#pragma once

#include "SharedGlobal.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

// The one way our code hands work to Qt's global thread pool. Every pool thread running our code gets an alternate
// signal stack first (see AlternateSignalStack.h), and in the ThreadSanitizer build the hand-over and the completion
// are marked for the sanitizer: Debian's Qt is not instrumented, so the pool's queue and its QMutex order nothing
// the sanitizer can see. Callable from any thread.

// Queues task on the global pool and returns at once. The task takes its inputs by value and reports back through
// a queued signal or state its owner guards; whoever it points at must outlive it (wait for it, or hold a handle
// its end clears). An exception leaving the task is logged as an error and goes no further.
SHARED_EXPORT void StartPoolTask(std::function<void()> task);

// Calls work(index) once for every index in [0, count) and returns when every call has returned. The calling thread
// runs indexes itself and the pool threads free at the call help; nothing is queued behind busy threads, so a call
// from a pool thread of a full pool still ends (Qt 5's QtConcurrent::blockingMap queues its blocks and waits, and
// there never returns). Calls run in any order and at once: each index must touch only its own output. The first
// exception a call throws is rethrown here once every running call has returned; indexes not yet started are
// skipped. count 0 calls nothing. At most maxHelpers pool threads help (0: the caller runs every index).
SHARED_EXPORT void BlockingPoolMap(size_t count, const std::function<void(size_t index)>& work,
                                   size_t maxHelpers = std::numeric_limits<size_t>::max());

// The same over the items of a vector: work(item) for each, in place.
template <typename Item, typename Work>
void BlockingPoolMap(std::vector<Item>& items, Work work)
{
    BlockingPoolMap(items.size(), [&items, &work](size_t index) { work(items[index]); });
}

// Waits until the global pool has no task queued or running; what those tasks wrote is then safe to read.
SHARED_EXPORT void WaitForPoolTasks();
