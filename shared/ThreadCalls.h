#pragma once

#include "SharedGlobal.h"

#include <functional>

class QObject;

// Calls handed to the thread a QObject belongs to, through Qt's event queue. Qt orders the hand-over with a QMutex
// and a QSemaphore that ThreadSanitizer cannot see (Debian's Qt is not instrumented), and a queued lambda or member
// pointer lives in a slot object Qt makes on one thread and frees on another; these mark every touch of it, so in
// the ThreadSanitizer build only real races report. Use them, not QMetaObject::invokeMethod, across threads.

// Runs call on the thread context belongs to and returns once it has returned: at once when the caller is on that
// thread, otherwise through a blocking queued call, which needs that thread's event loop to turn and must never be
// made from a thread it waits for. When context dies before its thread reaches the call, the call is dropped and
// this returns. An exception of the call is thrown again here.
SHARED_EXPORT void CallOnThreadOf(QObject* context, const std::function<void()>& call);

// Queues call to the event loop of the thread context belongs to and returns at once, also on that thread. The call
// is dropped when context dies first, so it may point at context. An exception leaving it is logged as an error and
// goes no further.
SHARED_EXPORT void PostToThreadOf(QObject* context, std::function<void()> call);
