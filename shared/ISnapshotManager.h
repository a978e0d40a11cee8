#pragma once

#include "SharedGlobal.h"

#include <QObject>

#include <cstddef>

class ISnapshot;
struct sSnapshotDescription;

// The document's ordered list of snapshots, a member of the scene. It owns its snapshots.
class SHARED_EXPORT ISnapshotManager : public QObject
{
    Q_OBJECT

public:
    ISnapshotManager();

protected:
    ~ISnapshotManager() override;

signals:
    // After a snapshot is inserted (with it) or removed (with null), by an edit or by its undo or redo.
    void listChanged(ISnapshot* activeSnapshot);
    // After a parameter of the snapshot changed through an undoable edit, with the parameter's id.
    void stateChanged(ISnapshot* snapshot, int paramId);

public:
    virtual size_t GetSnapshotCount() = 0;
    // The index must be below GetSnapshotCount().
    virtual ISnapshot* GetSnapshot(size_t index) = 0;
    // A new snapshot "Untitled" with the current scene state, a preview and the current lightmap data,
    // appended as one undoable command.
    virtual ISnapshot* AddSnapshot() = 0;
    // A new snapshot from the description (with its camera only when hasCameraState is true), appended at
    // once without undo.
    virtual ISnapshot* AddSnapshotFromDescription(const sSnapshotDescription& description) = 0;
    // One undoable command; nothing when the snapshot is not listed.
    virtual void RemoveSnapshot(ISnapshot* snapshot) = 0;
    // One undoable command; nothing when the snapshot is not listed, already at the index, or the index is
    // not below the count.
    virtual void MoveSnapshot(ISnapshot* snapshot, size_t index) = 0;
};
