#include "scene/SceneMutex.h"

#include <QtGlobal>

#include <algorithm>

void SceneMutex::lock()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (HoldsExclusively(self)) {
        ++m_iDepth;
        return;
    }
    Q_ASSERT_X(SharedHolds(self) == 0, "SceneMutex::lock", "a thread holding the mutex shared asks for it exclusively");
    ++m_iWaitingWriters;
    m_released.wait(guard, [this, self] { return IsFreeFor(self); });
    --m_iWaitingWriters;
    TakeExclusive(self);
}

bool SceneMutex::try_lock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (HoldsExclusively(self)) {
        ++m_iDepth;
        return true;
    }
    if (!IsFreeFor(self))
        return false;
    TakeExclusive(self);
    return true;
}

bool SceneMutex::TryLockUntil(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (HoldsExclusively(self)) {
        ++m_iDepth;
        return true;
    }
    Q_ASSERT_X(SharedHolds(self) == 0, "SceneMutex::try_lock_for",
               "a thread holding the mutex shared asks for it exclusively");
    ++m_iWaitingWriters;
    const bool free = m_released.wait_until(guard, deadline, [this, self] { return IsFreeFor(self); });
    --m_iWaitingWriters;
    if (free) {
        TakeExclusive(self);
        return true;
    }
    // Readers held back behind this request may go on.
    guard.unlock();
    m_released.notify_all();
    return false;
}

void SceneMutex::unlock()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        Q_ASSERT_X(m_iDepth > 0, "SceneMutex::unlock", "the mutex is not locked");
        if (m_iDepth <= 0 || --m_iDepth > 0)
            return;
        m_holder = std::thread::id();
    }
    m_released.notify_all();
}

void SceneMutex::lock_shared()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (TryNestShared(self))
        return;
    m_released.wait(guard, [this] { return AdmitsNewReader(); });
    AddReader(self);
}

bool SceneMutex::try_lock_shared()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (TryNestShared(self))
        return true;
    if (!AdmitsNewReader())
        return false;
    AddReader(self);
    return true;
}

bool SceneMutex::TryLockSharedUntil(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (TryNestShared(self))
        return true;
    if (!m_released.wait_until(guard, deadline, [this] { return AdmitsNewReader(); }))
        return false;
    AddReader(self);
    return true;
}

void SceneMutex::unlock_shared()
{
    // Only exclusive requests wait for readers to leave.
    bool writersWait = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const auto entry = FindReader(std::this_thread::get_id());
        Q_ASSERT_X(entry != m_readers.end(), "SceneMutex::unlock_shared", "the thread holds no shared lock");
        if (entry == m_readers.end())
            return;
        if (--entry->second == 0) {
            *entry = m_readers.back();
            m_readers.pop_back();
        }
        --m_iReaderCount;
        writersWait = m_iWaitingWriters > 0;
    }
    if (writersWait)
        m_released.notify_all();
}

void SceneMutex::PromiseHold()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Q_ASSERT_X(HoldsExclusively(std::this_thread::get_id()), "SceneMutex::PromiseHold",
               "the thread does not hold the mutex");
    m_holder = std::thread::id();
}

bool SceneMutex::AdoptHold()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_iDepth == 0)
        return false;
    m_holder = std::this_thread::get_id();
    return true;
}

bool SceneMutex::IsHeldByCurrentThread() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return HoldsExclusively(std::this_thread::get_id());
}

bool SceneMutex::IsHeldSharedByCurrentThread() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return SharedHolds(std::this_thread::get_id()) > 0;
}

bool SceneMutex::IsLocked() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_iDepth > 0;
}

int SceneMutex::WaitingWriters() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_iWaitingWriters;
}

bool SceneMutex::HoldsExclusively(std::thread::id thread) const
{
    return m_iDepth > 0 && m_holder == thread;
}

int SceneMutex::SharedHolds(std::thread::id thread) const
{
    for (const auto& [reader, holds] : m_readers) {
        if (reader == thread)
            return holds;
    }
    return 0;
}

bool SceneMutex::IsFreeFor(std::thread::id thread) const
{
    return m_iDepth == 0 && m_iReaderCount == SharedHolds(thread);
}

bool SceneMutex::AdmitsNewReader() const
{
    return m_iDepth == 0 && m_iWaitingWriters == 0;
}

bool SceneMutex::TryNestShared(std::thread::id thread)
{
    if (!HoldsExclusively(thread) && SharedHolds(thread) == 0)
        return false;
    AddReader(thread);
    return true;
}

void SceneMutex::TakeExclusive(std::thread::id thread)
{
    m_holder = thread;
    m_iDepth = 1;
}

void SceneMutex::AddReader(std::thread::id thread)
{
    const auto entry = FindReader(thread);
    if (entry == m_readers.end())
        m_readers.emplace_back(thread, 1);
    else
        ++entry->second;
    ++m_iReaderCount;
}

std::vector<std::pair<std::thread::id, int>>::iterator SceneMutex::FindReader(std::thread::id thread)
{
    return std::find_if(m_readers.begin(), m_readers.end(),
                        [thread](const std::pair<std::thread::id, int>& entry) { return entry.first == thread; });
}
