#include "scene/animation/RemoveAnimationCommand.h"

#include "scene/animation/AnimationManager.h"

RemoveAnimationCommand::RemoveAnimationCommand(AnimationManager* manager, size_t index)
    : m_pManager(manager), m_index(index)
{
}

RemoveAnimationCommand::~RemoveAnimationCommand() = default;

void RemoveAnimationCommand::undo()
{
    m_pManager->InsertAnimation(std::move(m_pAnimation), m_index);
}

void RemoveAnimationCommand::redo()
{
    m_pAnimation = m_pManager->TakeAnimation(m_index);
}
