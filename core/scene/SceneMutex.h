#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The scene's mutex. Recursive for the thread that holds it; any other thread waits until the last release.
// Unlike std::recursive_mutex, the last release may come from another thread than the one that locked: a load
// locks the scene on the caller's thread and its worker unlocks it when the load ends. Lower-case operations
// make it a standard Lockable and SharedLockable, so std::lock_guard, std::unique_lock and std::shared_lock
// take it.
//
// Beside the exclusive hold, threads that only read the scene (ray casting, drawing) hold it shared, several
// at once. Readers are counted per thread. A thread that holds the mutex either way nests a shared hold at
// once; other threads' shared requests wait while it is held exclusively or while an exclusive request waits,
// so a stream of readers cannot starve an edit. An exclusive request waits until no other thread holds the
// mutex either way. A thread holding only a shared hold must not ask for an exclusive one (asserted): two
// such threads would wait for each other. While no thread holds the mutex exclusively, is promised it or asks
// for it, a shared hold and its release are one atomic step each, which a pick at every pointer move can afford.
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
    // lock() that gives up after the timeout; true when the thread holds the mutex afterwards.
    template <typename Rep, typename Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout)
    {
        return TryLockUntil(std::chrono::steady_clock::now() + timeout);
    }
    // Ends one level of hold, from any thread; the last one frees the mutex and wakes the waiting threads.
    // Unlocking a free mutex is a programming error (asserted; ignored in release builds).
    void unlock();

    // A shared hold of the calling thread; it must be ended by unlock_shared on the same thread.
    void lock_shared();
    bool try_lock_shared();
    template <typename Rep, typename Period>
    bool try_lock_shared_for(const std::chrono::duration<Rep, Period>& timeout)
    {
        return TryLockSharedUntil(std::chrono::steady_clock::now() + timeout);
    }
    // Ends one of the calling thread's shared holds (asserted that it has one).
    void unlock_shared();

    // Hands the calling thread's hold to a worker that will adopt it: from now on no thread holds the mutex, the
    // caller's included, so every lock waits until the worker's last release. Asserted that the caller holds it.
    void PromiseHold();
    // Makes the calling thread the holder of a held mutex, keeping its depth, so a worker that takes over a
    // lock from the thread that started it can deepen it; false when the mutex is free.
    bool AdoptHold();
    bool IsHeldByCurrentThread() const;
    bool IsHeldSharedByCurrentThread() const;
    // Whether a thread holds it exclusively, or a worker is promised the hold; shared holds do not count.
    bool IsLocked() const;
    // Exclusive requests waiting now; tests use it to know that a thread has reached its wait.
    int WaitingWriters() const;

private:
    using Clock = std::chrono::steady_clock;

    // The shared count's flag: a thread holds the mutex exclusively, a worker is promised it or an exclusive
    // request waits. New readers then take the slow path under m_mutex.
    static constexpr uint32_t WritersFlag = 1u << 31;

    bool TryLockUntil(Clock::time_point deadline);
    bool TryLockSharedUntil(Clock::time_point deadline);
    // A shared hold as one atomic step while the writers' flag is clear; false when it is set.
    bool TryFastShared();
    // The calls below expect m_mutex to be held.
    bool HoldsExclusively(std::thread::id thread) const;
    // Whether no thread but this one holds the mutex in any way.
    bool IsFreeForCurrentThread() const;
    // Whether a new shared hold of another thread than the holders may begin.
    bool AdmitsNewReader() const;
    // Nests at once where the calling thread holds it already; false when the thread must wait.
    bool TryNestShared(std::thread::id thread);
    void TakeExclusive(std::thread::id thread);
    void AddReader();
    // Sets or clears the writers' flag after a change of m_iDepth or m_iWaitingWriters.
    void UpdateWritersFlag();

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    // No thread while the hold is promised to a worker that has not adopted it yet.
    std::thread::id m_holder;
    int m_iDepth = 0;
    // Exclusive requests waiting; new readers wait behind them.
    int m_iWaitingWriters = 0;
    // The shared holds of all threads, plus WritersFlag. Changed only by read-modify-writes, so a reader's
    // increment and a writer's setting of the flag come in one order that both see: either the writer counts
    // the reader, or the reader sees the flag and waits. Each thread counts its own holds per mutex beside it
    // (SceneMutex.cpp), for nesting and the asserts.
    std::atomic<uint32_t> m_shared{0};
};
