#include "scene/SceneMutex.h"

#include <QtGlobal>

void SceneMutex::lock()
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (m_iDepth > 0 && m_holder == self) {
        ++m_iDepth;
        return;
    }
    m_released.wait(guard, [this] { return m_iDepth == 0; });
    m_holder = self;
    m_iDepth = 1;
}

bool SceneMutex::try_lock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const std::thread::id self = std::this_thread::get_id();
    if (m_iDepth > 0 && m_holder != self)
        return false;
    m_holder = self;
    ++m_iDepth;
    return true;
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
    return m_iDepth > 0 && m_holder == std::this_thread::get_id();
}

bool SceneMutex::IsLocked() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_iDepth > 0;
}
