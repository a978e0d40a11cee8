#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// The scene's mutex. Recursive for the thread that holds it; any other thread waits until the last release.
// Unlike std::recursive_mutex, the last release may come from another thread than the one that locked: a load
// locks the scene on the caller's thread and its worker unlocks it when the load ends. Lower-case operations
// make it a standard Lockable, so std::lock_guard and std::unique_lock take it.
//
// Only exclusive holders exist so far. A shared mode for workers that only read the scene would keep a reader
// count beside the depth, with lock() waiting for both to be zero.
class SceneMutex
{
public:
    SceneMutex() = default;
    SceneMutex(const SceneMutex&) = delete;
    SceneMutex& operator=(const SceneMutex&) = delete;

    // Takes the mutex, or deepens the hold when this thread holds it already.
    void lock();
    // lock() that gives up instead of waiting; true when the thread holds the mutex afterwards.
    bool try_lock();
    // Ends one level of hold, from any thread; the last one frees the mutex and wakes the waiting threads.
    // Unlocking a free mutex is a programming error (asserted; ignored in release builds).
    void unlock();

    // Makes the calling thread the holder of a held mutex, keeping its depth, so a worker that takes over a
    // lock from the thread that started it can deepen it; false when the mutex is free.
    bool AdoptHold();
    bool IsHeldByCurrentThread() const;
    bool IsLocked() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::thread::id m_holder;
    int m_iDepth = 0;
};
