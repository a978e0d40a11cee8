/*
 * Passes the animation list and the index to ElementListEdit, which supplies undo and redo.
 */
#include "scene/animation/RemoveAnimationCommand.h"

#include "scene/animation/AnimationManager.h"

RemoveAnimationCommand::RemoveAnimationCommand(AnimationManager* manager, size_t index)
    : ElementListEdit(AnimationList(manager), index)
{
}

RemoveAnimationCommand::~RemoveAnimationCommand() = default;
