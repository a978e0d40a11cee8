/*
 * Takes the scene lock on construction and gives it back once, through Release or the destructor.
 */
#include "scene/parameters/SceneLockGuard.h"

#include "scene/parameters/ModificationLock.h"

SceneLockGuard::SceneLockGuard(ModificationLock* lock, eSceneInternalModification kind) : m_pLock(lock), m_eKind(kind)
{
    if (m_pLock)
        m_pLock->LockScene(m_eKind);
}

SceneLockGuard::~SceneLockGuard()
{
    Release();
}

void SceneLockGuard::Release()
{
    ModificationLock* lock = m_pLock;
    // Cleared before unlocking, so a second Release, or the destructor after a Release, finds null
    // and does not unlock twice.
    m_pLock = nullptr;
    if (lock)
        lock->UnlockScene(m_eKind);
}
