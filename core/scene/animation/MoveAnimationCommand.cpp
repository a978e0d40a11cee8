/*
 * Passes the animation list and both indices to ElementListEdit, which supplies undo and redo.
 */
#include "scene/animation/MoveAnimationCommand.h"

#include "scene/animation/AnimationManager.h"

MoveAnimationCommand::MoveAnimationCommand(AnimationManager* manager, size_t from, size_t to)
    : ElementListEdit(AnimationList(manager), from, to)
{
}

MoveAnimationCommand::~MoveAnimationCommand() = default;
