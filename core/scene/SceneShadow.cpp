/*
 * Decides when the ground shadow is computed and keeps the displayed shadow and lightmap pictures
 * up to date. The shadow work is delegated to m_groundShadow, while the lightmap is kept here as a
 * baked source and a displayed picture derived from it and the shadow level. Pictures are replaced
 * under a SceneLockGuard, and the matching signals follow once that guard is gone. The direct
 * computation instead expects its caller to hold the lock already.
 */
#include "scene/Scene.h"

#include "scene/parameters/SceneLockGuard.h"

#include "IApplicationContext.h"
#include "Loggers.h"
#include "ThreadCalls.h"

#include <QThread>

void Scene::onUpdateShadow()
{
    if (!m_groundShadow.HasPictures())
        return;
    // The timer and the parameters belong to the scene's thread.
    if (QThread::currentThread() != thread()) {
        // The posted call starts again from the top, so every condition is tested anew on the
        // scene's thread.
        PostToThreadOf(this, [this] { onUpdateShadow(); });
        return;
    }
    if (m_floorEnabled.GetValue() && m_shadowLevel.GetInternalValue() > 0.0f && !m_animationEnabled.GetValue())
        m_groundShadow.StartTimer();
}

bool Scene::IsShadowTimerActive() const
{
    return m_groundShadow.IsTimerActive();
}

void Scene::calcShadow()
{
    // A positive count alone could come from another thread's lock, so the mutex must also be held
    // by this very thread.
    if (GetLockCount() <= 0 || !m_mutex.IsHeldByCurrentThread()) {
        LogError() << QStringLiteral(
            "Scene::calcShadow should be called only when the scene is locked for modification");
        return;
    }
    // Written as a negated comparison, the test also turns away a NaN level, which "<= 0" would
    // let through.
    if (!m_floorEnabled.GetValue() || !(m_shadowLevel.GetInternalValue() > 0.0f))
        return;
    m_groundShadow.ComputeOnThisThread();
}

void Scene::ClearShadow()
{
    m_groundShadow.Clear();
}

bool Scene::WaitForShadow()
{
    return m_groundShadow.WaitForTask();
}

void Scene::UpdateShadowAndLightmapImages()
{
    const bool shadow = m_groundShadow.HasPictures() && m_groundShadow.IsValid();
    const bool lightmap = m_pBakedLightmap != nullptr;
    if (!shadow && !lightmap)
        return;
    {
        const SceneLockGuard lock(this, SceneModificationImages);
        if (shadow)
            m_groundShadow.UpdateDisplayedPicture();
        if (lightmap)
            UpdateDisplayedLightmap();
    }
    if (shadow)
        emit shadowChanged();
    if (lightmap)
        emit lightmapChanged();
}

void Scene::SetLightmap(std::shared_ptr<IImage> lightmap)
{
    // Null does not remove the current lightmap, ClearLightmap does that. Passing the same image
    // again causes neither a lock nor a signal.
    if (!lightmap || lightmap == m_pBakedLightmap)
        return;
    {
        const SceneLockGuard lock(this, SceneModificationImages);
        m_pBakedLightmap = std::move(lightmap);
        UpdateDisplayedLightmap();
    }
    // The guard's block has closed by now, so slots do not run inside this function's lock.
    emit lightmapChanged();
}

void Scene::ClearLightmap()
{
    bool dropped = false;
    {
        const SceneLockGuard lock(this, SceneModificationImages);
        dropped = DropLightmap();
    }
    if (dropped)
        emit lightmapChanged();
}

// Neither locks nor signals: the caller does both, and uses the result to stay silent when there
// was nothing to drop.
bool Scene::DropLightmap()
{
    const bool hadLightmap = m_pBakedLightmap || m_pDisplayedLightmap;
    m_pBakedLightmap.reset();
    m_pDisplayedLightmap.reset();
    return hadLightmap;
}

void Scene::UpdateDisplayedLightmap()
{
    // The old picture is moved in as the starting point for the new one, so the member is empty
    // until the result is assigned.
    m_pDisplayedLightmap = UpdateLightmapImage(std::move(m_pDisplayedLightmap), m_pBakedLightmap);
}

std::shared_ptr<IImage> Scene::UpdateLightmapImage(std::shared_ptr<IImage> picture,
                                                   const std::shared_ptr<IImage>& lightmap) const
{
    DarkenByShadowLevel(m_pApplicationContext ? m_pApplicationContext->GetImageManager() : nullptr,
                        m_shadowLevel.GetInternalValue(), picture, lightmap);
    return picture;
}

std::shared_ptr<IImage> Scene::GetBakedLightmap() const
{
    return m_pBakedLightmap;
}

std::shared_ptr<IImage> Scene::GetComputedShadowImage() const
{
    return m_groundShadow.GetComputedPicture();
}

std::shared_ptr<IImage> Scene::GetDisplayedShadowImage() const
{
    return m_groundShadow.GetDisplayedPicture();
}

std::shared_ptr<IImage> Scene::GetDisplayedLightmap() const
{
    return m_pDisplayedLightmap;
}

sBoundingBox Scene::GetShadowBox() const
{
    return m_groundShadow.GetBox();
}
