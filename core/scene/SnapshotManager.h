#pragma once

#include "ISnapshotManager.h"

class Scene;

// Stand-in for the snapshot list until snapshots replace this class whole: always empty; the operations that
// would add a snapshot give null and the others do nothing. See ISnapshotManager.h.
class SnapshotManager : public ISnapshotManager
{
    Q_OBJECT

public:
    explicit SnapshotManager(Scene* scene);
    ~SnapshotManager() override;

    size_t GetSnapshotCount() override;
    ISnapshot* GetSnapshot(size_t index) override;
    ISnapshot* AddSnapshot() override;
    ISnapshot* AddSnapshotFromDescription(const sSnapshotDescription& description) override;
    void RemoveSnapshot(ISnapshot* snapshot) override;
    void MoveSnapshot(ISnapshot* snapshot, size_t index) override;

    // Implementation only API.
    // Empties the list (a cleared scene).
    void Clear();
};
