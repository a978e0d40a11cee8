#pragma once

#include "SharedGlobal.h"

// Gives the calling thread an alternate signal stack unless it has one already, so that a handler installed with
// SA_ONSTACK still runs when the thread has overflowed its own stack (the crash handler's record). Once per thread;
// the stack is released when the thread ends. Cheap after the first call. Without memory for it the thread keeps
// none, silently. Every thread that runs our code calls it first: pool threads through PoolTasks.h.
SHARED_EXPORT void EnsureAlternateSignalStack();
