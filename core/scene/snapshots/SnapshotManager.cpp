/*
 * Keeps the scene's ordered list of snapshots, which owns its entries through raw pointers. Adding
 * from the scene, removing and moving push undo commands, while snapshots built from a description
 * or a state map are appended at once with no command. InsertSnapshot and TakeSnapshot change the
 * list and announce it, passing ownership in and out. Detaching, appending and clearing work
 * silently.
 */
#include "scene/snapshots/SnapshotManager.h"

#include "scene/ElementListEdit.h"
#include "scene/Scene.h"
#include "scene/parameters/ValueConversions.h"
#include "scene/snapshots/SnapshotCommands.h"
#include "scene/snapshots/SnapshotImpl.h"

#include <algorithm>
#include <memory>

namespace {

// Any flags but 0 capture the camera and the nodes in full.
constexpr unsigned CompleteState = 1;

// Rotation, zoom and pan enabled; depth of field adds 8.
constexpr int DescriptionCameraFlags = 7;
constexpr int DescriptionCameraFlagsWithDepthOfField = 15;

// Writes the same keys that SnapshotImpl::GetDescription reads, so a description survives the trip
// into a state map and back.
QVariantMap CameraMapOf(const sSnapshotDescription& description)
{
    QVariantMap camera;
    camera.insert(QStringLiteral("flags"),
                  description.depthOfField ? DescriptionCameraFlagsWithDepthOfField : DescriptionCameraFlags);
    Vec3ToVariantMap(camera, QStringLiteral("target"), description.target);
    Vec3ToVariantMap(camera, QStringLiteral("rotation"),
                     glm::vec3(description.roll, description.pitch, description.yaw));
    camera.insert(QStringLiteral("dist"), description.distance);
    camera.insert(QStringLiteral("aspect"), description.aspect);
    camera.insert(QStringLiteral("fov"), description.fov);
    camera.insert(QStringLiteral("farZ"), description.farZ);
    camera.insert(QStringLiteral("nearZ"), description.nearZ);
    // The lens values are stored only with depth of field on; otherwise fStop and focusDistance of
    // the description are dropped.
    if (description.depthOfField) {
        QVariantMap depthOfField;
        depthOfField.insert(QStringLiteral("fStop"), description.fStop);
        depthOfField.insert(QStringLiteral("focusDistance"), description.focusDistance);
        camera.insert(QStringLiteral("depthOfField"), depthOfField);
    }
    return camera;
}

} // namespace

SnapshotManager::SnapshotManager(Scene* scene) : m_pScene(scene) {}

SnapshotManager::~SnapshotManager()
{
    // Has to happen in the destructor's body: each snapshot's next-snapshot choice disconnects
    // from this manager as it is destroyed, and the manager is still whole here.
    Clear();
}

size_t SnapshotManager::GetSnapshotCount()
{
    return m_snapshots.size();
}

ISnapshot* SnapshotManager::GetSnapshot(size_t index)
{
    return GetSnapshotImpl(index);
}

ISnapshot* SnapshotManager::AddSnapshot()
{
    // The preview is drawn where the caller is; the capture and the push belong on the scene's thread.
    const QImage preview = m_pScene->RenderPreviewImage();
    return RunOnSceneThread([this, &preview]() -> ISnapshot* {
        auto snapshot = std::make_unique<SnapshotImpl>(m_pScene, QStringLiteral("Untitled"));
        snapshot->SetState(m_pScene->GetSceneState(CompleteState));
        snapshot->SetLightmap(m_pScene->GetBakedLightmap());
        snapshot->SetPreview(preview);
        // Taken before the move below, which leaves the unique_ptr empty.
        SnapshotImpl* added = snapshot.get();
        // The current size as index puts the new snapshot at the end: with three listed it becomes
        // index 3.
        m_pScene->PushCommand(new AddSnapshotCommand(this, std::move(snapshot), m_snapshots.size()));
        return added;
    });
}

ISnapshot* SnapshotManager::AddSnapshotFromDescription(const sSnapshotDescription& description)
{
    QVariantMap state;
    // AddSnapshotFromState takes the snapshot's name from this entry.
    state.insert(QStringLiteral("name"), description.name);
    if (description.hasCameraState)
        state.insert(QStringLiteral("camera"), CameraMapOf(description));
    return AddSnapshotFromState(state);
}

void SnapshotManager::RemoveSnapshot(ISnapshot* snapshot)
{
    const auto found = std::find(m_snapshots.begin(), m_snapshots.end(), snapshot);
    // A null pointer or a snapshot not in the list ends here, so no command is pushed for it.
    if (found == m_snapshots.end())
        return;
    m_pScene->PushCommand(new RemoveSnapshotCommand(this, size_t(found - m_snapshots.begin())));
}

void SnapshotManager::MoveSnapshot(ISnapshot* snapshot, size_t index)
{
    const auto found = std::find(m_snapshots.begin(), m_snapshots.end(), snapshot);
    // The target must be an existing position: with three snapshots, 2 is the last one accepted.
    if (found == m_snapshots.end() || index >= m_snapshots.size())
        return;
    const size_t from = size_t(found - m_snapshots.begin());
    // Moving a snapshot onto its own place would only leave an undo step that changes nothing.
    if (from == index)
        return;
    m_pScene->PushCommand(new MoveSnapshotCommand(this, from, index));
}

SnapshotImpl* SnapshotManager::GetSnapshotImpl(size_t index) const
{
    return index < m_snapshots.size() ? m_snapshots[index] : nullptr;
}

void SnapshotManager::InsertSnapshot(SnapshotImpl* snapshot, size_t index)
{
    // An index past the end is cut to the size, so 5 in a list of three inserts at 3. The list
    // owns the snapshot from here on.
    m_snapshots.insert(m_snapshots.begin() + std::min(index, m_snapshots.size()), snapshot);
    NotifyListChanged(snapshot);
}

SnapshotImpl* SnapshotManager::TakeSnapshot(size_t index)
{
    if (index >= m_snapshots.size())
        return nullptr;
    SnapshotImpl* snapshot = m_snapshots[index];
    m_snapshots.erase(m_snapshots.begin() + index);
    // Null tells listeners that a snapshot left. The signal goes out after the erase, so they see
    // the shorter list, and the caller now owns the returned snapshot.
    NotifyListChanged(nullptr);
    return snapshot;
}

void SnapshotManager::NotifyListChanged(ISnapshot* snapshot)
{
    emit listChanged(snapshot);
    // The cast is unchecked, so the scene's start snapshot parameter must remain a
    // SnapshotEnumParamImpl.
    static_cast<SnapshotEnumParamImpl*>(m_pScene->GetStartSnapshotParameter())->NotifyChanged();
}

ISnapshot* SnapshotManager::AddSnapshotFromState(const QVariantMap& state)
{
    auto snapshot = std::make_unique<SnapshotImpl>(m_pScene, state.value(QStringLiteral("name")).toString());
    snapshot->SetState(state);
    // One black pixel stands in for a rendered picture, so the preview is not a null image.
    QImage preview(1, 1, QImage::Format_RGB32);
    preview.fill(Qt::black);
    snapshot->SetPreview(preview);
    // Taken after the snapshot is built and held to the return, so it covers both the change of
    // the list and its announcement.
    const ListEditLock<SnapshotList> lock{SnapshotList(this)};
    m_snapshots.push_back(snapshot.get());
    // Released only after push_back: had that thrown, the unique_ptr would still free the
    // snapshot.
    SnapshotImpl* added = snapshot.release();
    NotifyListChanged(added);
    return added;
}

int SnapshotManager::FindSnapshotIndex(const QString& id) const
{
    // An empty id means no choice, so it must not match a snapshot.
    if (id.isEmpty())
        return -1;
    const auto found = std::find_if(m_snapshots.begin(), m_snapshots.end(),
                                    [&id](const SnapshotImpl* snapshot) { return snapshot->GetId() == id; });
    return found == m_snapshots.end() ? -1 : int(found - m_snapshots.begin());
}

bool SnapshotManager::IsMaterialNamed(const QString& materialName) const
{
    // Searches listed snapshots only; one held by an undo command is not in m_snapshots and does
    // not count.
    for (const SnapshotImpl* snapshot : m_snapshots) {
        const QVariantMap geometries = snapshot->GetState().value(QStringLiteral("geometries")).toMap();
        for (const QVariant& geometry : geometries) {
            if (geometry.toMap().value(QStringLiteral("m")).toString() == materialName)
                return true;
        }
    }
    return false;
}

const std::vector<SnapshotImpl*>& SnapshotManager::GetSnapshots() const
{
    return m_snapshots;
}

void SnapshotManager::DetachSnapshots(const std::vector<SnapshotImpl*>& snapshots)
{
    // Removes without deleting, so the caller has to take over the snapshots. The rest keep their
    // order: A, B, C, D without B and D leaves A, C. No signal is emitted.
    m_snapshots.erase(std::remove_if(m_snapshots.begin(), m_snapshots.end(),
                                     [&snapshots](SnapshotImpl* snapshot) {
                                         return std::find(snapshots.begin(), snapshots.end(), snapshot) !=
                                                snapshots.end();
                                     }),
                      m_snapshots.end());
}

void SnapshotManager::AppendSnapshots(const std::vector<SnapshotImpl*>& snapshots)
{
    // Counterpart of DetachSnapshots: the list takes ownership, and again nobody is notified.
    m_snapshots.insert(m_snapshots.end(), snapshots.begin(), snapshots.end());
}

void SnapshotManager::Clear()
{
    while (!m_snapshots.empty()) {
        SnapshotImpl* last = m_snapshots.back();
        // Taken out before the delete, so the list never holds a freed snapshot while a destructor
        // runs.
        m_snapshots.pop_back();
        delete last;
    }
}

Scene* SnapshotManager::GetScene() const
{
    return m_pScene;
}

QObject* SnapshotManager::SceneObject() const
{
    return m_pScene;
}
