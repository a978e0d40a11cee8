/*
 * Switches the target between two complete animation lists, so neither direction depends on what
 * the list held just before. The target is not owned and must still exist whenever undo or redo
 * runs.
 */
#include "scene/StartupAnimationsSetCommand.h"

#include "scene/StartupAnimationsImpl.h"

StartupAnimationsSetCommand::StartupAnimationsSetCommand(StartupAnimationsImpl* target,
                                                         const std::vector<sStartupAnimation>& newList,
                                                         const std::vector<sStartupAnimation>& oldList)
    : m_pTarget(target), m_newList(newList), m_oldList(oldList)
{
}

StartupAnimationsSetCommand::~StartupAnimationsSetCommand() = default;

void StartupAnimationsSetCommand::undo()
{
    m_pTarget->SetAnimations(m_oldList);
}

void StartupAnimationsSetCommand::redo()
{
    m_pTarget->SetAnimations(m_newList);
}
