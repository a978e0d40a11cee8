#include "scene/Scene.h"

#include "scene/Geometry.h"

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

// TODO: keyframe flags, posing at the active frame and stopping playback come with the scene's rules and
// playback.
void Scene::OnAnimationFrameChanged(IAnimation*) {}

// TODO: keyframe flags, selectionChanged and keyframesChanged come with the scene's rules.
void Scene::OnAnimationCameraControlChanged(IAnimation*) {}

// TODO: the keyframe flags of the selection come with the scene's rules.
void Scene::UpdateAnimationKeyframeFlags() {}

// TODO: re-evaluates skinned geometry at the current frame once animations exist.
void Scene::UpdateSkinnedGeometry() {}
