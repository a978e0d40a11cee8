#pragma once

#include "scene/parameters/SceneInternalModification.h"

class ModificationLock;

// Holds one LockScene of a kind until it is released or destroyed, so an exception thrown inside a
// modification leaves no lock behind. A null lock makes a guard that does nothing.
class SceneLockGuard
{
public:
    SceneLockGuard(ModificationLock* lock, eSceneInternalModification kind);
    ~SceneLockGuard();
    SceneLockGuard(const SceneLockGuard&) = delete;
    SceneLockGuard& operator=(const SceneLockGuard&) = delete;

    // Unlocks now; the destructor then does nothing.
    void Release();

private:
    ModificationLock* m_pLock;
    eSceneInternalModification m_eKind;
};
