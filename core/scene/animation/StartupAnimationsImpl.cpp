/*
 * Keeps a list of self-starting animations by id while callers pass and receive list indices.
 * Reading resolves each id through the manager at that moment, and writing turns each index back
 * into an id, so both depend on the manager's current list.
 */
#include "scene/animation/StartupAnimationsImpl.h"

#include "scene/animation/AnimationManager.h"
#include "scene/Scene.h"
#include "scene/animation/SetStartupAnimationsCommand.h"

StartupAnimationsImpl::StartupAnimationsImpl(AnimationManager* manager, Scene* scene)
    : m_pManager(manager), m_pScene(scene)
{
}

StartupAnimationsImpl::~StartupAnimationsImpl() = default;

std::vector<sStartupAnimation> StartupAnimationsImpl::GetAnimations() const
{
    std::vector<sStartupAnimation> animations;
    for (const sEntry& entry : m_entries) {
        const int index = m_pManager->FindAnimationIndexById(entry.animationId);
        if (index < 0)
            continue;
        sStartupAnimation animation = entry.settings;
        // The copied index dates from the last SetAnimations and may be stale, so the fresh one
        // replaces it.
        animation.animation = index;
        animations.push_back(animation);
    }
    return animations;
}

void StartupAnimationsImpl::SetAnimations(const std::vector<sStartupAnimation>& animations)
{
    const size_t count = m_pManager->GetAnimationCount();
    m_entries.clear();
    for (const sStartupAnimation& animation : animations) {
        if (animation.animation < 0 || static_cast<size_t>(animation.animation) >= count)
            continue;
        m_entries.push_back({m_pManager->GetAnimation(static_cast<size_t>(animation.animation))->GetId(), animation});
    }
}

void StartupAnimationsImpl::SetAnimationsWithUndo(const std::vector<sStartupAnimation>& animations)
{
    // push() takes ownership and runs the command's redo at once, so GetAnimations() has to
    // capture the old list here, before the change.
    m_pScene->GetUndoStack()->push(new SetStartupAnimationsCommand(this, animations, GetAnimations()));
}

Scene* StartupAnimationsImpl::GetScene() const
{
    return m_pScene;
}
