/*
 * Carries out the undoable edits of snapshots. An update swaps a whole stored state and preview
 * through one routine shared by both directions, while add, remove and move only pass their
 * arguments to the ElementListEdit constructor that fits them.
 */
#include "scene/snapshots/SnapshotCommands.h"

#include "scene/Scene.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "ParameterIds.h"

UpdateSnapshotCommand::UpdateSnapshotCommand(SnapshotImpl* snapshot, const QVariantMap& oldState,
                                             const QVariantMap& newState, const QImage& oldPreview,
                                             const QImage& newPreview)
    : m_pSnapshot(snapshot), m_oldState(oldState), m_newState(newState), m_oldPreview(oldPreview),
      m_newPreview(newPreview)
{
}

UpdateSnapshotCommand::~UpdateSnapshotCommand() = default;

void UpdateSnapshotCommand::undo()
{
    Assign(m_oldState, m_oldPreview);
}

void UpdateSnapshotCommand::redo()
{
    Assign(m_newState, m_newPreview);
}

void UpdateSnapshotCommand::Assign(const QVariantMap& state, const QImage& preview)
{
    // Held to the end of the function, so the state, the preview and the notification fall under
    // one lock.
    const ListEditLock<SnapshotList> lock(SnapshotList(&m_pSnapshot->GetScene()->GetSnapshotManagerImpl()));
    m_pSnapshot->SetState(state);
    m_pSnapshot->SetPreview(preview);
    // SetState and SetPreview announce nothing, so this call is what makes the manager emit
    // stateChanged; it comes last so that listeners find both values in place.
    m_pSnapshot->OnParameterChanged(ParameterIds::SnapshotState);
}

AddSnapshotCommand::AddSnapshotCommand(SnapshotManager* manager, std::unique_ptr<SnapshotImpl> snapshot, size_t index)
    : ElementListEdit(SnapshotList(manager), std::move(snapshot), index)
{
}

AddSnapshotCommand::~AddSnapshotCommand() = default;

RemoveSnapshotCommand::RemoveSnapshotCommand(SnapshotManager* manager, size_t index)
    : ElementListEdit(SnapshotList(manager), index)
{
}

RemoveSnapshotCommand::~RemoveSnapshotCommand() = default;

MoveSnapshotCommand::MoveSnapshotCommand(SnapshotManager* manager, size_t from, size_t to)
    : ElementListEdit(SnapshotList(manager), from, to)
{
}

MoveSnapshotCommand::~MoveSnapshotCommand() = default;
