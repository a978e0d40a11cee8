/*
 * Takes the mutex in timed tries until one succeeds or the flag is raised, and remembers whether
 * it did so itself.
 */
#include "scene/CancellableHold.h"

#include "scene/SceneMutex.h"

#include <chrono>

namespace {

constexpr auto HoldTry = std::chrono::milliseconds(10);

} // namespace

CancellableHold::CancellableHold(SceneMutex& mutex, eMode mode, const std::atomic<bool>& cancel, bool take)
    : m_mutex(mutex), m_eMode(mode)
{
    if (!take) {
        m_bHeld = true;
        return;
    }
    while (!m_bTaken && !cancel.load()) {
        m_bTaken = mode == Shared ? mutex.try_lock_shared_for(HoldTry) : mutex.try_lock_for(HoldTry);
    }
    m_bHeld = m_bTaken;
}

CancellableHold::~CancellableHold()
{
    Release();
}

void CancellableHold::Release()
{
    // A hold that the caller already had is not unlocked here. Clearing both flags makes a second
    // call do nothing.
    if (m_bTaken) {
        if (m_eMode == Shared)
            m_mutex.unlock_shared();
        else
            m_mutex.unlock();
    }
    m_bTaken = false;
    m_bHeld = false;
}
