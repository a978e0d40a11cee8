#include "scene/animation/MoveAnimationCommand.h"

#include "scene/animation/AnimationManager.h"

MoveAnimationCommand::MoveAnimationCommand(AnimationManager* manager, size_t from, size_t to)
    : m_pManager(manager), m_from(from), m_to(to)
{
}

void MoveAnimationCommand::undo()
{
    m_pManager->InsertAnimation(m_pManager->TakeAnimation(m_to), m_from);
}

void MoveAnimationCommand::redo()
{
    m_pManager->InsertAnimation(m_pManager->TakeAnimation(m_from), m_to);
}
