#include "scene/AddCalloutStyleCommand.h"

#include "scene/CalloutStyleImpl.h"
#include "scene/CalloutStyleManager.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

AddCalloutStyleCommand::AddCalloutStyleCommand(CalloutStyleManager* manager, std::unique_ptr<CalloutStyleImpl> style,
                                               size_t index)
    : m_pManager(manager), m_pStyle(std::move(style)), m_index(index)
{
}

AddCalloutStyleCommand::~AddCalloutStyleCommand() = default;

void AddCalloutStyleCommand::undo()
{
    SceneLockGuard lock(m_pManager->GetScene(), SceneModificationCalloutStyles);
    m_pStyle = m_pManager->TakeStyle(m_index);
    m_pManager->NotifyListChanged(nullptr);
}

void AddCalloutStyleCommand::redo()
{
    SceneLockGuard lock(m_pManager->GetScene(), SceneModificationCalloutStyles);
    CalloutStyleImpl* style = m_pStyle.get();
    m_pManager->InsertStyle(std::move(m_pStyle), m_index);
    m_pManager->NotifyListChanged(style);
}
