#pragma once

// Happens-before edges that ThreadSanitizer cannot see for itself: Debian's Qt is not instrumented, so the order its
// thread pool, event queue and QMutex give is invisible to the sanitizer. What a thread did before MarkHandOver(key)
// happens before what another thread does after MarkTakeOver(key) with the same key. Outside the ThreadSanitizer
// build both do nothing. A key is any address both sides know without reading memory the other side wrote: an
// object's own address (this) or one passed along with the work.

#if defined(__SANITIZE_THREAD__)
#define MIVO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MIVO_THREAD_SANITIZER 1
#endif
#endif

#if defined(MIVO_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

inline void MarkHandOver([[maybe_unused]] const void* key)
{
#if defined(MIVO_THREAD_SANITIZER)
    __tsan_release(const_cast<void*>(key));
#endif
}

inline void MarkTakeOver([[maybe_unused]] const void* key)
{
#if defined(MIVO_THREAD_SANITIZER)
    __tsan_acquire(const_cast<void*>(key));
#endif
}
