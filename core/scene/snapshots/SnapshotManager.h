#pragma once

#include "ISnapshotManager.h"
#include "ThreadCalls.h"

#include <QVariantMap>

#include <type_traits>
#include <vector>

class ISnapshot;
class Scene;
class SnapshotImpl;

// The document's ordered list of snapshots (see ISnapshotManager.h). It owns the listed snapshots; one taken
// out of the list belongs to the undo command or caller that took it. Adding, removing and moving are undo
// commands on the scene's stack that run under the scene's lock of the snapshots' kind, as does adding from a
// description. AddSnapshot may be called from any thread: the preview is drawn there, the rest runs on the
// scene's thread.
class SnapshotManager : public ISnapshotManager
{
    Q_OBJECT

public:
    explicit SnapshotManager(Scene* scene);
    ~SnapshotManager() override;

    size_t GetSnapshotCount() override;
    // Null out of range.
    ISnapshot* GetSnapshot(size_t index) override;
    ISnapshot* AddSnapshot() override;
    ISnapshot* AddSnapshotFromDescription(const sSnapshotDescription& description) override;
    void RemoveSnapshot(ISnapshot* snapshot) override;
    void MoveSnapshot(ISnapshot* snapshot, size_t index) override;

    // Implementation only API.
    SnapshotImpl* GetSnapshotImpl(size_t index) const;
    // Before the index, appended when it is not below the count; then NotifyListChanged(snapshot).
    void InsertSnapshot(SnapshotImpl* snapshot, size_t index);
    // The caller owns the result; null (and nothing changes) out of range. Then NotifyListChanged(null).
    SnapshotImpl* TakeSnapshot(size_t index);
    // listChanged(snapshot), then the scene's start snapshot (24) emits changed() and the scene's rule for 24
    // runs.
    void NotifyListChanged(ISnapshot* snapshot);
    // A new snapshot named state["name"] with the state and a 1 x 1 preview, appended without undo (under the
    // snapshots' lock).
    ISnapshot* AddSnapshotFromState(const QVariantMap& state);
    // -1 when no snapshot has the id (an empty id included).
    int FindSnapshotIndex(const QString& id) const;
    // A listed snapshot's stored geometry states name the material ("m").
    bool IsMaterialNamed(const QString& materialName) const;
    // The list as it is, for the import command.
    const std::vector<SnapshotImpl*>& GetSnapshots() const;
    // Take exactly these snapshots out of the list / append them again, without signals (the import command
    // notifies once).
    void DetachSnapshots(const std::vector<SnapshotImpl*>& snapshots);
    void AppendSnapshots(const std::vector<SnapshotImpl*>& snapshots);
    // Deletes every snapshot, last first; no signal.
    void Clear();
    Scene* GetScene() const;
    // Runs the call on the scene's thread and returns its result: directly there, otherwise through a
    // blocking queued call, which gives a default result (null) when the scene goes before the call ran. An
    // exception of the call is thrown again on the calling thread. The scene's thread must never wait for
    // such a caller.
    template <typename TCall>
    auto RunOnSceneThread(TCall call) -> decltype(call());

private:
    QObject* SceneObject() const;

    Scene* m_pScene;
    std::vector<SnapshotImpl*> m_snapshots;
};

template <typename TCall>
auto SnapshotManager::RunOnSceneThread(TCall call) -> decltype(call())
{
    using TResult = decltype(call());
    if constexpr (std::is_void_v<TResult>) {
        CallOnThreadOf(SceneObject(), call);
    } else {
        TResult result{};
        CallOnThreadOf(SceneObject(), [&call, &result] { result = call(); });
        return result;
    }
}
