#include "scene/MoveCalloutStyleCommand.h"

#include "scene/CalloutStyleImpl.h"
#include "scene/CalloutStyleManager.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

MoveCalloutStyleCommand::MoveCalloutStyleCommand(CalloutStyleManager* manager, size_t from, size_t to)
    : m_pManager(manager), m_from(from), m_to(to)
{
}

void MoveCalloutStyleCommand::undo()
{
    Move(m_to, m_from);
}

void MoveCalloutStyleCommand::redo()
{
    Move(m_from, m_to);
}

void MoveCalloutStyleCommand::Move(size_t from, size_t to)
{
    SceneLockGuard lock(m_pManager->GetScene(), SceneModificationCalloutStyles);
    std::unique_ptr<CalloutStyleImpl> style = m_pManager->TakeStyle(from);
    CalloutStyleImpl* moved = style.get();
    m_pManager->InsertStyle(std::move(style), to);
    m_pManager->NotifyListChanged(moved);
}
