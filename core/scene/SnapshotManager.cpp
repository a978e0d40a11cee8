/*
 * Behaves as a snapshot list without entries: lookups and additions return null, and removing,
 * moving or clearing has no effect. Only NotifyListChanged acts, by emitting listChanged.
 */
#include "scene/SnapshotManager.h"

// TODO: the snapshot list; until then always empty.
SnapshotManager::SnapshotManager(Scene* scene) : m_pScene(scene) {}

SnapshotManager::~SnapshotManager() = default;

size_t SnapshotManager::GetSnapshotCount()
{
    return 0;
}

ISnapshot* SnapshotManager::GetSnapshot(size_t)
{
    return nullptr;
}

ISnapshot* SnapshotManager::AddSnapshot()
{
    return nullptr;
}

ISnapshot* SnapshotManager::AddSnapshotFromDescription(const sSnapshotDescription&)
{
    return nullptr;
}

void SnapshotManager::RemoveSnapshot(ISnapshot*) {}

void SnapshotManager::MoveSnapshot(ISnapshot*, size_t) {}

// SnapshotListCommand::Take searches this list. Since nothing here adds entries, it finds no match
// and takes no ownership.
const std::vector<SnapshotImpl*>& SnapshotManager::GetSnapshots() const
{
    return m_snapshots;
}

void SnapshotManager::DetachSnapshots(const std::vector<SnapshotImpl*>&) {}

void SnapshotManager::AppendSnapshots(const std::vector<SnapshotImpl*>&) {}

void SnapshotManager::NotifyListChanged(ISnapshot* snapshot)
{
    emit listChanged(snapshot);
}

void SnapshotManager::Clear() {}
