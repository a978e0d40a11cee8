/*
 * Swaps a target's whole start-up list between two copies that the command keeps. Undo and redo
 * differ only in the copy they give to Assign.
 */
#include "scene/animation/SetStartupAnimationsCommand.h"

#include "scene/ElementListEdit.h"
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
    Assign(m_oldList);
}

void SetStartupAnimationsCommand::redo()
{
    Assign(m_newList);
}

void SetStartupAnimationsCommand::Assign(const std::vector<sStartupAnimation>& list)
{
    // The lock needs a name to last until the assignment is done. With parentheses instead of the
    // braces, this line would declare a function and lock nothing.
    const ListEditLock<StartupAnimationList> lock{StartupAnimationList(m_pTarget)};
    m_pTarget->SetAnimations(list);
}
