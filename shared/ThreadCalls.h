#pragma once

#include "SharedGlobal.h"

#include <functional>

class QObject;

// Runs call on the thread context belongs to and returns once it has returned: at once when the caller is on that
// thread, otherwise through a blocking queued call, which needs that thread's event loop to turn and must never be
// made from a thread it waits for. When context dies before its thread reaches the call, the call is dropped and
// this returns. An exception of the call is thrown again here. In the ThreadSanitizer build the hand-over both ways
// is marked for the sanitizer, which cannot see Qt's event queue.
SHARED_EXPORT void CallOnThreadOf(QObject* context, const std::function<void()>& call);
