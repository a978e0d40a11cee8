#include "scene/parameters/SceneLockGuard.h"

#include "scene/Scene.h"

SceneLockGuard::SceneLockGuard(Scene* scene, eSceneInternalModification kind) : m_pScene(scene), m_eKind(kind)
{
    if (m_pScene)
        m_pScene->LockScene(m_eKind);
}

SceneLockGuard::~SceneLockGuard()
{
    Release();
}

void SceneLockGuard::Release()
{
    Scene* scene = m_pScene;
    m_pScene = nullptr;
    if (scene)
        scene->UnlockScene(m_eKind);
}
