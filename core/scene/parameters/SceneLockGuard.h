#pragma once

#include "scene/parameters/SceneInternalModification.h"

class Scene;

// Holds one Scene::LockScene of a kind until it is released or destroyed, so an exception thrown inside a
// modification leaves no lock behind. A null scene makes a guard that does nothing.
class SceneLockGuard
{
public:
    SceneLockGuard(Scene* scene, eSceneInternalModification kind);
    ~SceneLockGuard();
    SceneLockGuard(const SceneLockGuard&) = delete;
    SceneLockGuard& operator=(const SceneLockGuard&) = delete;

    // Unlocks now; the destructor then does nothing.
    void Release();

private:
    Scene* m_pScene;
    eSceneInternalModification m_eKind;
};
