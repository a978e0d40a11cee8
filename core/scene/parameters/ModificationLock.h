#pragma once

#include "scene/parameters/SceneInternalModification.h"

// The scene's modification lock as the parameters see it: edits and their undo lock the document without
// knowing the scene class. The scene implements it; see Scene::LockScene and Scene::UnlockScene.
class ModificationLock
{
public:
    virtual void LockScene(eSceneInternalModification kind) = 0;
    // Must match a LockScene of the same kind.
    virtual void UnlockScene(eSceneInternalModification kind) = 0;

protected:
    // The scene owns itself; nobody deletes it through its lock.
    ~ModificationLock() = default;
};
