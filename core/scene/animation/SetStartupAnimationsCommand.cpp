#include "scene/animation/SetStartupAnimationsCommand.h"

#include "scene/animation/StartupAnimationsImpl.h"

SetStartupAnimationsCommand::SetStartupAnimationsCommand(StartupAnimationsImpl* target,
                                                         const std::vector<sStartupAnimation>& newList,
                                                         const std::vector<sStartupAnimation>& oldList)
    : m_pTarget(target), m_newList(newList), m_oldList(oldList)
{
}

SetStartupAnimationsCommand::~SetStartupAnimationsCommand() = default;

void SetStartupAnimationsCommand::undo()
{
    m_pTarget->SetAnimations(m_oldList);
}

void SetStartupAnimationsCommand::redo()
{
    m_pTarget->SetAnimations(m_newList);
}
