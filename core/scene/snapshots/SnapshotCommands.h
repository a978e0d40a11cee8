#pragma once

#include "scene/ElementListEdit.h"

#include <QImage>
#include <QUndoCommand>
#include <QVariantMap>

#include <cstddef>
#include <memory>

class SnapshotImpl;
class SnapshotManager;

// The undo commands of the snapshot list and of a snapshot's stored state. None of them has a text or merges;
// each direction runs under the scene's lock of the snapshots' kind. The manager outlives them (the scene clears
// its undo stack first).

// Stores the scene's state and a preview in a snapshot; each direction ends with stateChanged(snapshot, 68). The
// snapshot is listed when the command is pushed, and stays alive while the command can run: only later commands
// take it out of the list.
class UpdateSnapshotCommand final : public QUndoCommand
{
public:
    UpdateSnapshotCommand(SnapshotImpl* snapshot, const QVariantMap& oldState, const QVariantMap& newState,
                          const QImage& oldPreview, const QImage& newPreview);
    ~UpdateSnapshotCommand() override;

    void undo() override;
    void redo() override;

private:
    void Assign(const QVariantMap& state, const QImage& preview);

    SnapshotImpl* m_pSnapshot;
    QVariantMap m_oldState;
    QVariantMap m_newState;
    QImage m_oldPreview;
    QImage m_newPreview;
};

// A snapshot not yet listed, held from the start: redo inserts it at the index, undo takes it out again.
class AddSnapshotCommand final : public ElementListEdit<SnapshotList>
{
public:
    AddSnapshotCommand(SnapshotManager* manager, std::unique_ptr<SnapshotImpl> snapshot, size_t index);
    ~AddSnapshotCommand() override;
};

// The listed snapshot at the index: redo takes it out and holds it, undo puts it back there.
class RemoveSnapshotCommand final : public ElementListEdit<SnapshotList>
{
public:
    RemoveSnapshotCommand(SnapshotManager* manager, size_t index);
    ~RemoveSnapshotCommand() override;
};

// Takes the snapshot at one index out and inserts it at the other; both lie below the count.
class MoveSnapshotCommand final : public ElementListEdit<SnapshotList>
{
public:
    MoveSnapshotCommand(SnapshotManager* manager, size_t from, size_t to);
    ~MoveSnapshotCommand() override;
};
