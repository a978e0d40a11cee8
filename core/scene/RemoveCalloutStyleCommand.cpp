#include "scene/RemoveCalloutStyleCommand.h"

#include "scene/CalloutStyleImpl.h"
#include "scene/CalloutStyleManager.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

RemoveCalloutStyleCommand::RemoveCalloutStyleCommand(CalloutStyleManager* manager, size_t index)
    : m_pManager(manager), m_index(index)
{
}

RemoveCalloutStyleCommand::~RemoveCalloutStyleCommand() = default;

void RemoveCalloutStyleCommand::undo()
{
    SceneLockGuard lock(m_pManager->GetScene(), SceneModificationCalloutStyles);
    CalloutStyleImpl* style = m_pStyle.get();
    m_pManager->InsertStyle(std::move(m_pStyle), m_index);
    m_pManager->NotifyListChanged(style);
}

void RemoveCalloutStyleCommand::redo()
{
    SceneLockGuard lock(m_pManager->GetScene(), SceneModificationCalloutStyles);
    m_pStyle = m_pManager->TakeStyle(m_index);
    m_pManager->NotifyListChanged(nullptr);
}
