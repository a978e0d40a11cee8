#include "scene/Scene.h"

#include "scene/Geometry.h"

#include "ParameterIds.h"

#include <algorithm>
#include <cmath>

void Scene::ApplyAnimationFrame()
{
    if (!m_animationManager.GetActiveAnimation())
        return;
    // TODO: pose skeletons, nodes and camera at the frame once animations exist.
}

void Scene::SetAnimationKeyframe() {}

void Scene::DeleteAnimationKeyframe() {}

QVariantList Scene::GetAnimationKeyframes()
{
    return QVariantList();
}

void Scene::CopyAnimationKeyframe() {}

void Scene::PasteAnimationKeyframe() {}

bool Scene::CanPasteAnimationKeyframe()
{
    return false;
}

std::vector<sStartupAnimation> Scene::GetStartupAnimations()
{
    return m_startupAnimations.GetAnimations();
}

void Scene::SetStartupAnimations(const std::vector<sStartupAnimation>& animations)
{
    m_startupAnimations.SetAnimationsWithUndo(animations);
}

AnimationManager& Scene::GetAnimationManagerImpl()
{
    return m_animationManager;
}

StartupAnimationsImpl& Scene::GetStartupAnimationsImpl()
{
    return m_startupAnimations;
}

void Scene::CleanupAnimationTracks()
{
    m_root.CleanupAnimationTracks(m_animationManager.GetAnimationIds());
}

void Scene::OnAnimationFrameChanged(IAnimation*)
{
    OnParameterChanged(ParameterIds::AnimationFrame);
}

void Scene::OnAnimationCameraControlChanged(IAnimation*)
{
    NotifySelectionChanged();
}

void Scene::SetFrameUpdateGuard(bool guard)
{
    m_bFrameUpdateGuard.store(guard);
}

bool Scene::IsFrameUpdateGuarded() const
{
    return m_bFrameUpdateGuard.load();
}

std::chrono::steady_clock::time_point Scene::GetLastFrameTime() const
{
    return m_lastFrameTime;
}

void Scene::SetLastFrameTime(std::chrono::steady_clock::time_point time)
{
    m_lastFrameTime = time;
}

// TODO: the keyframe flags of the selection come with playback.
void Scene::UpdateAnimationKeyframeFlags() {}

// TODO: re-evaluates skinned geometry at the current frame once animations exist.
void Scene::UpdateSkinnedGeometry() {}
