#pragma once

#include "scene/SceneInternalModification.h"
#include "scene/SceneMutex.h"

#include <QObject>

#include <atomic>

// The document. So far only its modification lock: every change of the content lies between LockScene and
// UnlockScene of one kind.
class Scene : public QObject
{
    Q_OBJECT

public:
    Scene();
    ~Scene() override;

    // Begins a modification: raises the shadow-cancel flag, counts the nesting, emits sceneLock(kind, count).
    // The thread that holds the scene nests without waiting; any other thread first waits until the holder's
    // last unlock (or a direct holder of the mutex lets go) and then takes the mutex itself.
    void LockScene(eSceneInternalModification kind);
    // Ends it; must match a LockScene of the same kind, from any thread. The outermost unlock releases the
    // mutex and then emits updateShadow for a geometric kind (0, 1, 2, 3, 4, 9), or for another kind when a
    // shadow computation was cancelled meanwhile; every unlock ends with sceneUnlock(kind, count).
    void UnlockScene(eSceneInternalModification kind);

    // Implementation only API.
    int GetLockCount() const;
    // Taken directly by Clear, the destructor and the shadow task; LockScene takes it on the outermost level.
    SceneMutex& GetSceneMutex();
    // The calling thread takes over the hold of the scene lock that another thread took (a load's worker
    // takes over the structure lock its caller took), so that it can nest further locks; false when the
    // scene is not locked.
    bool AdoptSceneLock();
    bool IsShadowValid() const;
    void SetShadowValid(bool valid);

signals:
    void updateShadow();
    void shadowChanged();
    void lightmapChanged();
    void cameraChanged();
    void sceneLock(eSceneInternalModification sm, int lockCount);
    void sceneUnlock(eSceneInternalModification sm, int lockCount);

public slots:
    void onUpdateShadow();

private:
    SceneMutex m_mutex;
    std::atomic<int> m_iLockCount{0};
    std::atomic<bool> m_bShadowValid{true};
    std::atomic<bool> m_bShadowCancel{true};
};
