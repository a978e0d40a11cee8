/*
 * Wraps the manager as an AnimationList and hands it, the new animation and its index to the
 * ElementListEdit base.
 */
#include "scene/animation/AddAnimationCommand.h"

#include "scene/animation/AnimationManager.h"

AddAnimationCommand::AddAnimationCommand(AnimationManager* manager, std::unique_ptr<AnimationImpl> animation,
                                         size_t index)
    : ElementListEdit(AnimationList(manager), std::move(animation), index)
{
}

AddAnimationCommand::~AddAnimationCommand() = default;
