#include "scene/SceneMutex.h"

#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The calling thread's shared holds per mutex: few, since a thread reads one or two scenes at once, and a list
// keeps its room where a map would allocate at every first hold of a pick.
thread_local std::vector<std::pair<const SceneMutex*, int>> t_sharedHolds;

std::vector<std::pair<const SceneMutex*, int>>::iterator FindOwnHolds(const SceneMutex* mutex)
{
    return std::find_if(t_sharedHolds.begin(), t_sharedHolds.end(),
                        [mutex](const std::pair<const SceneMutex*, int>& entry) { return entry.first == mutex; });
}

int OwnSharedHolds(const SceneMutex* mutex)
{
    const auto entry = FindOwnHolds(mutex);
    return entry == t_sharedHolds.end() ? 0 : entry->second;
}

void AddOwnSharedHold(const SceneMutex* mutex)
{
    const auto entry = FindOwnHolds(mutex);
    if (entry == t_sharedHolds.end())
        t_sharedHolds.emplace_back(mutex, 1);
    else
        ++entry->second;
}

// False when the thread holds none.
bool RemoveOwnSharedHold(const SceneMutex* mutex)
{
    const auto entry = FindOwnHolds(mutex);
    if (entry == t_sharedHolds.end())
        return false;
    if (--entry->second == 0) {
        *entry = t_sharedHolds.back();
        t_sharedHolds.pop_back();
    }
    return true;
}

} // namespace

void SceneMutex::lock()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (HoldsExclusively(self)) {
        ++m_iDepth;
        return;
    }
    Q_ASSERT_X(OwnSharedHolds(this) == 0, "SceneMutex::lock",
               "a thread holding the mutex shared asks for it exclusively");
    ++m_iWaitingWriters;
    UpdateWritersFlag();
    m_released.wait(guard, [this] { return IsFreeForCurrentThread(); });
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
    // Raised before the count is read, so no reader slips in between the test and the hold.
    m_shared.fetch_or(WritersFlag, std::memory_order_relaxed);
    if (IsFreeForCurrentThread()) {
        TakeExclusive(self);
        return true;
    }
    UpdateWritersFlag();
    return false;
}

bool SceneMutex::TryLockUntil(Clock::time_point deadline)
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (HoldsExclusively(self)) {
        ++m_iDepth;
        return true;
    }
    Q_ASSERT_X(OwnSharedHolds(this) == 0, "SceneMutex::try_lock_for",
               "a thread holding the mutex shared asks for it exclusively");
    ++m_iWaitingWriters;
    UpdateWritersFlag();
    const bool free = m_released.wait_until(guard, deadline, [this] { return IsFreeForCurrentThread(); });
    --m_iWaitingWriters;
    if (free) {
        TakeExclusive(self);
        return true;
    }
    // Readers held back behind this request may go on.
    UpdateWritersFlag();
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
        UpdateWritersFlag();
    }
    m_released.notify_all();
}

void SceneMutex::lock_shared()
{
    if (TryFastShared())
        return;
    std::unique_lock<std::mutex> guard(m_mutex);
    if (TryNestShared(std::this_thread::get_id()))
        return;
    m_released.wait(guard, [this] { return AdmitsNewReader(); });
    AddReader();
}

bool SceneMutex::try_lock_shared()
{
    if (TryFastShared())
        return true;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (TryNestShared(std::this_thread::get_id()))
        return true;
    if (!AdmitsNewReader())
        return false;
    AddReader();
    return true;
}

bool SceneMutex::TryLockSharedUntil(Clock::time_point deadline)
{
    if (TryFastShared())
        return true;
    std::unique_lock<std::mutex> guard(m_mutex);
    if (TryNestShared(std::this_thread::get_id()))
        return true;
    if (!m_released.wait_until(guard, deadline, [this] { return AdmitsNewReader(); }))
        return false;
    AddReader();
    return true;
}

void SceneMutex::unlock_shared()
{
    const bool held = RemoveOwnSharedHold(this);
    Q_ASSERT_X(held, "SceneMutex::unlock_shared", "the thread holds no shared lock");
    if (!held)
        return;
    // Release: what this hold read comes before the changes of the writer that acquires the count.
    const uint32_t before = m_shared.fetch_sub(1, std::memory_order_release);
    if (!(before & WritersFlag))
        return;
    // Only exclusive requests wait for readers to leave. Taking m_mutex first: a waiting writer has either
    // tested the count after the decrement or is asleep, and hears the notification.
    bool writersWait = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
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
    return OwnSharedHolds(this) > 0;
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

bool SceneMutex::TryFastShared()
{
    // Acquire on success: the last writer cleared the flag with a release, after its changes.
    uint32_t state = m_shared.load(std::memory_order_relaxed);
    while (!(state & WritersFlag)) {
        if (m_shared.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            AddOwnSharedHold(this);
            return true;
        }
    }
    return false;
}

bool SceneMutex::HoldsExclusively(std::thread::id thread) const
{
    return m_iDepth > 0 && m_holder == thread;
}

bool SceneMutex::IsFreeForCurrentThread() const
{
    // Acquire: readers leave with a release, so what they read comes before this thread's changes.
    const uint32_t readers = m_shared.load(std::memory_order_acquire) & ~WritersFlag;
    return m_iDepth == 0 && readers == uint32_t(OwnSharedHolds(this));
}

bool SceneMutex::AdmitsNewReader() const
{
    return m_iDepth == 0 && m_iWaitingWriters == 0;
}

bool SceneMutex::TryNestShared(std::thread::id thread)
{
    if (!HoldsExclusively(thread) && OwnSharedHolds(this) == 0)
        return false;
    AddReader();
    return true;
}

void SceneMutex::TakeExclusive(std::thread::id thread)
{
    m_holder = thread;
    m_iDepth = 1;
}

void SceneMutex::AddReader()
{
    // Relaxed: m_mutex orders this hold after the last writer's release.
    m_shared.fetch_add(1, std::memory_order_relaxed);
    AddOwnSharedHold(this);
}

void SceneMutex::UpdateWritersFlag()
{
    if (!AdmitsNewReader())
        m_shared.fetch_or(WritersFlag, std::memory_order_relaxed);
    else
        m_shared.fetch_and(~WritersFlag, std::memory_order_release);
}
