#pragma once

#include <QImage>
#include <QUndoCommand>
#include <QVariantMap>

#include <cstddef>

class SnapshotImpl;
class SnapshotManager;

// The undo commands of the snapshot list and of a snapshot's stored state. None of them locks the scene, has a
// text or merges. The manager outlives them (the scene clears its undo stack first). A snapshot taken out of
// the list belongs to the command that took it until that command puts it back or is dropped.

// Stores the scene's state and a preview in a snapshot; each direction ends with stateChanged(snapshot, 68).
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

// What adding and removing share: the command holds its snapshot, and deletes it when dropped, while the
// snapshot is not listed.
class SnapshotListCommand : public QUndoCommand
{
public:
    ~SnapshotListCommand() override;

protected:
    SnapshotListCommand(SnapshotManager* manager, SnapshotImpl* snapshot, size_t index, bool held);

    // Lists the held snapshot at the index.
    void Insert();
    // Takes the snapshot out of the list wherever it stands now and holds it.
    void Take();

private:
    SnapshotManager* m_pManager;
    SnapshotImpl* m_pSnapshot;
    size_t m_iIndex;
    bool m_bHeld;
};

// A snapshot not yet listed, held from the start: redo inserts it at the index, undo takes it out again.
class AddSnapshotCommand final : public SnapshotListCommand
{
public:
    AddSnapshotCommand(SnapshotManager* manager, SnapshotImpl* snapshot, size_t index);

    void undo() override;
    void redo() override;
};

// A listed snapshot: redo takes it out, undo puts it back at its index.
class RemoveSnapshotCommand final : public SnapshotListCommand
{
public:
    RemoveSnapshotCommand(SnapshotManager* manager, SnapshotImpl* snapshot, size_t index);

    void undo() override;
    void redo() override;
};

// Takes the snapshot at one index out and inserts it at the other.
class MoveSnapshotCommand final : public QUndoCommand
{
public:
    MoveSnapshotCommand(SnapshotManager* manager, size_t from, size_t to);
    ~MoveSnapshotCommand() override;

    void undo() override;
    void redo() override;

private:
    void Move(size_t from, size_t to);

    SnapshotManager* m_pManager;
    size_t m_iFrom;
    size_t m_iTo;
};
