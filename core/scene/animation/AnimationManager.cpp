/*
 * Owns a scene's animations and their order. AddAnimation, RemoveAnimation and MoveAnimation check
 * their arguments and push a command on the scene, while InsertAnimation and TakeAnimation do an
 * actual list change and emit listChanged once it is done. CreateAnimation inserts directly
 * without a command, so it leaves nothing to undo.
 */
#include "scene/animation/AnimationManager.h"

#include "scene/animation/AddAnimationCommand.h"
#include "scene/animation/MoveAnimationCommand.h"
#include "scene/animation/RemoveAnimationCommand.h"
#include "scene/Scene.h"

AnimationManager::AnimationManager(Scene* scene) : m_pScene(scene) {}

AnimationManager::~AnimationManager()
{
    Clear();
}

size_t AnimationManager::GetAnimationCount()
{
    return m_animations.size();
}

IAnimation* AnimationManager::GetAnimation(size_t index)
{
    return index < m_animations.size() ? m_animations[index].get() : nullptr;
}

void AnimationManager::SetActiveAnimation(int index)
{
    // Choosing the same index again returns early and so leaves the scene's animation-enabled
    // parameter alone.
    if (index == m_iActiveIndex)
        return;
    m_iActiveIndex = index;
    // Switching turns the enabled parameter off, without an undo step, before the keyframe flags
    // are refreshed and listeners are told.
    m_pScene->GetAnimationEnabledParameter()->SetValueNoUndo(false);
    m_pScene->UpdateAnimationKeyframeFlags();
    emit m_pScene->keyframesChanged();
}

int AnimationManager::GetActiveAnimationIndex()
{
    return m_iActiveIndex;
}

IAnimation* AnimationManager::GetActiveAnimation()
{
    // An index left past the end by a removal gives null here, as does the initial -1.
    if (m_iActiveIndex < 0 || static_cast<size_t>(m_iActiveIndex) >= m_animations.size())
        return nullptr;
    return m_animations[static_cast<size_t>(m_iActiveIndex)].get();
}

IAnimation* AnimationManager::CreateAnimation(float startFrame, float endFrame)
{
    std::unique_ptr<AnimationImpl> animation = NewAnimation();
    // Each value is clamped to the range its parameter has at that moment.
    animation->GetStartFrameParameter()->SetValueNoUndo(startFrame);
    animation->GetEndFrameParameter()->SetValueNoUndo(endFrame);
    animation->UpdateFrameRanges();
    // Taken before the move, which leaves the unique_ptr null.
    AnimationImpl* created = animation.get();
    InsertAnimation(std::move(animation), m_animations.size());
    return created;
}

IAnimation* AnimationManager::AddAnimation()
{
    std::unique_ptr<AnimationImpl> animation = NewAnimation();
    AnimationImpl* added = animation.get();
    // The index is the current count, so the animation goes to the end of the list.
    m_pScene->PushCommand(new AddAnimationCommand(this, std::move(animation), m_animations.size()));
    return added;
}

void AnimationManager::RemoveAnimation(IAnimation* animation)
{
    const int index = FindAnimation(animation);
    if (index < 0)
        return;
    m_pScene->PushCommand(new RemoveAnimationCommand(this, static_cast<size_t>(index)));
}

void AnimationManager::MoveAnimation(IAnimation* animation, size_t index)
{
    const int from = FindAnimation(animation);
    // A move to the same place pushes nothing, so it leaves no empty undo step. With 3 animations,
    // index 3 is refused.
    if (from < 0 || static_cast<size_t>(from) == index || index >= m_animations.size())
        return;
    m_pScene->PushCommand(new MoveAnimationCommand(this, static_cast<size_t>(from), index));
}

std::unique_ptr<AnimationImpl> AnimationManager::NewAnimation()
{
    return std::make_unique<AnimationImpl>(m_pScene, QStringLiteral("Animation %1").arg(m_animations.size() + 1));
}

void AnimationManager::InsertAnimation(std::unique_ptr<AnimationImpl> animation, size_t index)
{
    // Saved for the signal, since either branch below empties the unique_ptr.
    AnimationImpl* inserted = animation.get();
    if (index < m_animations.size())
        m_animations.insert(m_animations.begin() + static_cast<std::ptrdiff_t>(index), std::move(animation));
    else
        m_animations.push_back(std::move(animation));
    emit listChanged(inserted);
}

std::unique_ptr<AnimationImpl> AnimationManager::TakeAnimation(size_t index)
{
    Q_ASSERT(index < m_animations.size());
    if (index >= m_animations.size())
        return nullptr;
    // Moving the animation out first keeps it alive: erase then removes only an empty slot, and
    // listeners of the signal run while the animation still exists.
    std::unique_ptr<AnimationImpl> taken = std::move(m_animations[index]);
    m_animations.erase(m_animations.begin() + static_cast<std::ptrdiff_t>(index));
    emit listChanged(nullptr);
    return taken;
}

int AnimationManager::FindAnimation(const IAnimation* animation) const
{
    // Compares pointers without dereferencing the argument, so a null or unlisted animation gives
    // -1.
    for (size_t i = 0; i < m_animations.size(); ++i) {
        if (m_animations[i].get() == animation)
            return static_cast<int>(i);
    }
    return -1;
}

int AnimationManager::FindAnimationIndexById(const QString& id) const
{
    for (size_t i = 0; i < m_animations.size(); ++i) {
        if (m_animations[i]->GetId() == id)
            return static_cast<int>(i);
    }
    return -1;
}

std::set<QString> AnimationManager::GetAnimationIds() const
{
    std::set<QString> ids;
    for (const auto& animation : m_animations)
        ids.insert(animation->GetId());
    return ids;
}

void AnimationManager::Clear()
{
    m_animations.clear();
}

void AnimationManager::NotifyStateChanged(IAnimation* animation, int paramId)
{
    emit stateChanged(animation, paramId);
}

Scene* AnimationManager::GetScene() const
{
    return m_pScene;
}
