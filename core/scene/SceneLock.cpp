/*
 * Brackets scene edits between a lock and an unlock that carry the kind of change. A counter
 * tracks nesting, while the mutex is taken at the first level and released at the last. Unlocking
 * brings derived state up to date with the mutex still held, then announces the unlock. A hold can
 * also pass to another thread through promise and adoption.
 */
#include "scene/Scene.h"

#include "materials/MaterialRenderState.h"
#include "scene/Geometry.h"

#include "Loggers.h"
#include "ParameterIds.h"

#include <QMetaMethod>

namespace {

// Picks the kinds whose unlock refreshes the tree and, at the last level, asks for a new shadow.
bool IsGeometricKind(eSceneInternalModification kind)
{
    switch (kind) {
    case SceneModificationParameterUndo:
    case SceneModificationTransform:
    case SceneModificationAnimationFrame:
    case SceneModificationGeometry:
    case SceneModificationPivot:
    case SceneModificationStructure:
        return true;
    default:
        return false;
    }
}

} // namespace

void Scene::LockScene(eSceneInternalModification kind)
{
    m_groundShadow.Cancel();
    // Only the holder nests without the mutex; a thread that does not hold it waits for the holder's last
    // unlock, so no second thread edits the scene while, say, a load holds it.
    if (m_iLockCount.load() == 0 || !m_mutex.IsHeldByCurrentThread())
        m_mutex.lock();
    const int count = m_iLockCount.fetch_add(1) + 1;
    emit sceneLock(kind, count);
}

void Scene::UnlockScene(eSceneInternalModification kind)
{
    Q_ASSERT_X(m_iLockCount.load() > 0, "Scene::UnlockScene", "the scene is not locked");
    if (m_iLockCount.load() <= 0) {
        LogError() << QStringLiteral("Scene unlocked without a lock (kind %1)").arg(int(kind));
        return;
    }
    if (kind == SceneModificationStructure) {
        UpdateFloorParameterStates();
        OnParameterChanged(ParameterIds::SceneBackgroundMode);
        m_glowLevel.SetEnabled(m_glowEnabled.GetValue());
        // The threshold needs both conditions: with glow on but its level at 0 it stays disabled.
        m_glowThreshold.SetEnabled(m_glowEnabled.GetValue() && m_glowLevel.GetInternalValue() > 0.0f);
        m_shadowLevel.SetEnabled(m_floorEnabled.GetValue() || m_lightmapEnabled.GetValue());
        emit completelyChanged();
    }
    const bool geometric = IsGeometricKind(kind);
    if (geometric)
        RefreshTree();
    // What changed may be a layer, a picture or the floor: frames and workers only read the summaries.
    if (m_iLockCount.load() == 1)
        UpdateMaterialRenderSummaries(m_pMaterialManager.get());
    // The count drops before the mutex is released, so the next thread to get the mutex counts
    // from 0 again. An unlock at depth 2 only lowers the count to 1 and keeps the mutex.
    const int previous = m_iLockCount.fetch_sub(1);
    if (previous == 1) {
        m_mutex.unlock();
        if (geometric || !m_groundShadow.IsValid())
            emit updateShadow();
    }
    emit sceneUnlock(kind, previous - 1);
}

int Scene::GetLockCount() const
{
    return m_iLockCount.load();
}

SceneMutex& Scene::GetSceneMutex()
{
    return m_mutex;
}

void Scene::PromiseSceneLock()
{
    m_mutex.PromiseHold();
}

// The count carries over from the promising thread: after one promised lock, the adopter's single
// UnlockScene takes it from 1 to 0 and frees the mutex.
bool Scene::AdoptSceneLock()
{
    return m_iLockCount.load() > 0 && m_mutex.AdoptHold();
}

bool Scene::IsShadowValid() const
{
    return m_groundShadow.IsValid();
}

void Scene::SetShadowTraceHook(std::function<void(bool traced)> hook)
{
    m_groundShadow.SetTraceHook(std::move(hook));
}

void Scene::SetShadowValid(bool valid)
{
    m_groundShadow.SetValid(valid);
}

void Scene::NotifyNodeChanged(const INode* node, eNodeChanged what)
{
    if (what == NodeChangedShadowCasting)
        emit updateShadow();
    // Without a connected receiver the emission is skipped; connectNotify and disconnectNotify
    // keep the count.
    if (m_nodeChangedConnections.load(std::memory_order_relaxed) > 0)
        emit nodeChanged(node, what);
}

void Scene::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&IScene::nodeChanged))
        m_nodeChangedConnections.fetch_add(1, std::memory_order_relaxed);
}

void Scene::disconnectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&IScene::nodeChanged))
        m_nodeChangedConnections.fetch_sub(1, std::memory_order_relaxed);
}

void Scene::RefreshTree()
{
    m_root.UpdateWorldMatrices();
    m_root.UpdateInstanceTransforms();
    m_root.UpdateBoundingBoxes();
    // Embree's ray queries see changed geometry only after a commit.
    if (m_rayScene)
        rtcCommitScene(m_rayScene);
}
