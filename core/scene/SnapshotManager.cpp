#include "scene/SnapshotManager.h"

SnapshotManager::SnapshotManager(Scene*) {}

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

void SnapshotManager::Clear() {}
