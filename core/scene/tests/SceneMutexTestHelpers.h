#pragma once

#include "scene/SceneMutex.h"

#include <chrono>
#include <future>
#include <shared_mutex>
#include <thread>

// Whether another thread could take the mutex right now (it lets go again at once).
inline bool TryLockOnAnotherThread(SceneMutex& mutex)
{
    bool locked = false;
    std::thread other([&] {
        locked = mutex.try_lock();
        if (locked)
            mutex.unlock();
    });
    other.join();
    return locked;
}

// Whether another thread could take a shared hold right now (it lets go again at once).
inline bool TryLockSharedOnAnotherThread(SceneMutex& mutex)
{
    bool locked = false;
    std::thread other([&] {
        locked = mutex.try_lock_shared();
        if (locked)
            mutex.unlock_shared();
    });
    other.join();
    return locked;
}

// A thread that holds the mutex shared from its start until Release.
class SharedHolder
{
public:
    explicit SharedHolder(SceneMutex& mutex)
        : m_thread([this, &mutex] {
              std::shared_lock<SceneMutex> hold(mutex);
              m_held.set_value();
              m_release.get_future().wait();
          })
    {
        m_held.get_future().wait();
    }
    ~SharedHolder() { Release(); }

    void Release()
    {
        if (!m_thread.joinable())
            return;
        m_release.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_held;
    std::promise<void> m_release;
    std::thread m_thread;
};

// Waits until the condition holds; false when it never did within a minute, a bound on failures only.
template <typename Condition>
inline bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
