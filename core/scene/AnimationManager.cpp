/*
 * Keeps no state: the constructor drops its scene and the setters discard their arguments, so the
 * answers are constants and calls may come in any order. Callers have to handle the null that the
 * creating calls return.
 */
#include "scene/AnimationManager.h"

AnimationManager::AnimationManager(Scene*) {}

AnimationManager::~AnimationManager() = default;

size_t AnimationManager::GetAnimationCount()
{
    return 0;
}

IAnimation* AnimationManager::GetAnimation(size_t)
{
    return nullptr;
}

void AnimationManager::SetActiveAnimation(int) {}

int AnimationManager::GetActiveAnimationIndex()
{
    return -1;
}

IAnimation* AnimationManager::GetActiveAnimation()
{
    return nullptr;
}

IAnimation* AnimationManager::CreateAnimation(float, float)
{
    return nullptr;
}

IAnimation* AnimationManager::AddAnimation()
{
    return nullptr;
}

void AnimationManager::RemoveAnimation(IAnimation*) {}

void AnimationManager::MoveAnimation(IAnimation*, size_t) {}

void AnimationManager::Clear() {}
