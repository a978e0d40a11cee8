#pragma once

#include "scene/SceneMutex.h"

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
