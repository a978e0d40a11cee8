/*
 * Implements undo and redo for editing, adding, removing and moving snapshots. Adding and removing
 * are mirror images built on the same Insert and Take, and m_bHeld records whether the command or
 * the manager's list owns the snapshot at the moment. That flag must flip with every transfer, or
 * a snapshot would be deleted twice or leak.
 */
#include "scene/SnapshotCommands.h"

#include "scene/SnapshotImpl.h"
#include "scene/SnapshotManager.h"

#include "ParameterIds.h"

#include <algorithm>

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
    m_pSnapshot->SetState(state);
    m_pSnapshot->SetPreview(preview);
    // Sent last, so that listeners find the state and the preview already belonging together.
    m_pSnapshot->OnParameterChanged(ParameterIds::SnapshotState);
}

SnapshotListCommand::SnapshotListCommand(SnapshotManager* manager, SnapshotImpl* snapshot, size_t index, bool held)
    : m_pManager(manager), m_pSnapshot(snapshot), m_iIndex(index), m_bHeld(held)
{
}

SnapshotListCommand::~SnapshotListCommand()
{
    // An undone addition or a performed removal still holds its snapshot here. A listed one
    // belongs to the list and is left alone.
    if (m_bHeld)
        delete m_pSnapshot;
}

void SnapshotListCommand::Insert()
{
    // Not holding the snapshot means it is not this command's to give, and inserting it again
    // would list it twice.
    if (!m_bHeld)
        return;
    m_pManager->InsertSnapshot(m_pSnapshot, m_iIndex);
    m_bHeld = false;
}

void SnapshotListCommand::Take()
{
    const std::vector<SnapshotImpl*>& snapshots = m_pManager->GetSnapshots();
    // Searched by pointer, as other changes may have shifted it from m_iIndex. The position found
    // is not stored, so Insert still uses the original index.
    const auto listed = std::find(snapshots.begin(), snapshots.end(), m_pSnapshot);
    if (m_bHeld || listed == snapshots.end())
        return;
    m_pManager->TakeSnapshot(size_t(listed - snapshots.begin()));
    m_bHeld = true;
}

AddSnapshotCommand::AddSnapshotCommand(SnapshotManager* manager, SnapshotImpl* snapshot, size_t index)
    : SnapshotListCommand(manager, snapshot, index, true)
{
}

void AddSnapshotCommand::undo()
{
    Take();
}

void AddSnapshotCommand::redo()
{
    Insert();
}

RemoveSnapshotCommand::RemoveSnapshotCommand(SnapshotManager* manager, SnapshotImpl* snapshot, size_t index)
    : SnapshotListCommand(manager, snapshot, index, false)
{
}

void RemoveSnapshotCommand::undo()
{
    Insert();
}

void RemoveSnapshotCommand::redo()
{
    Take();
}

MoveSnapshotCommand::MoveSnapshotCommand(SnapshotManager* manager, size_t from, size_t to)
    : m_pManager(manager), m_iFrom(from), m_iTo(to)
{
}

MoveSnapshotCommand::~MoveSnapshotCommand() = default;

void MoveSnapshotCommand::undo()
{
    Move(m_iTo, m_iFrom);
}

void MoveSnapshotCommand::redo()
{
    Move(m_iFrom, m_iTo);
}

void MoveSnapshotCommand::Move(size_t from, size_t to)
{
    // The target index counts in the list after the removal. Moving 0 to 2 in A, B, C leaves B, C
    // and then gives B, C, A; undo moves 2 to 0 and restores A, B, C.
    if (SnapshotImpl* snapshot = m_pManager->TakeSnapshot(from))
        m_pManager->InsertSnapshot(snapshot, to);
}
