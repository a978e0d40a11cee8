/*
 * Finds what an import added by comparing the child, material and snapshot lists copied in the
 * constructor with the lists as RecordAddedElements finds them, then moves that difference out of
 * the scene and back. The first redo, run by the push, finds the command applied already, so it
 * records, drops what has left the lists and selects the children. Later undo and redo calls do
 * their work in SetApplied. m_bApplied says both which direction is due and whether the destructor
 * has to delete the recorded elements.
 */
#include "scene/commands/SceneImportCommand.h"

#include "materials/MaterialRenderState.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "IMaterial.h"
#include "IMaterialManager.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Copies the manager's list into a vector of its own, so that it can still be compared after the
// manager's list has changed; without a manager the result is empty.
std::vector<IMaterial*> ListedMaterials(IMaterialManager* manager)
{
    std::vector<IMaterial*> materials;
    if (!manager)
        return materials;
    const size_t count = manager->GetMaterialCount();
    materials.reserve(count);
    for (size_t index = 0; index < count; ++index)
        materials.push_back(manager->GetMaterial(int(index)));
    return materials;
}

// The entries of now that were not in before, in the order of now.
template <typename T, typename List>
std::vector<T*> Added(const std::vector<T*>& before, const List& now)
{
    // Entries are compared by address, through a set to keep lookups cheap: with before {A, B} and
    // now {A, C, B, D} the result is {C, D}.
    const std::unordered_set<const T*> old(before.begin(), before.end());
    std::vector<T*> added;
    for (T* entry : now) {
        if (!old.count(entry))
            added.push_back(entry);
    }
    return added;
}

// Keeps the entries of recorded that now still lists, in their order.
template <typename T, typename List>
void KeepListed(std::vector<T*>& recorded, const List& now)
{
    if (recorded.empty())
        return;
    const std::unordered_set<const T*> listed(now.begin(), now.end());
    // Only pointers are dropped here; the elements themselves are not deleted.
    recorded.erase(std::remove_if(recorded.begin(), recorded.end(),
                                  [&listed](const T* entry) { return !listed.count(entry); }),
                   recorded.end());
}

} // namespace

SceneImportCommand::SceneImportCommand(Scene* scene, Node* node)
    : m_pScene(scene), m_pNode(node), m_oldMaterials(ListedMaterials(scene->GetMaterialManager())),
      m_oldSnapshots(scene->GetSnapshotManagerImpl().GetSnapshots())
{
    // Without a node the child lists stay empty and the command covers materials and snapshots
    // alone.
    if (node)
        m_oldChildren.assign(node->GetChildren().begin(), node->GetChildren().end());
}

SceneImportCommand::~SceneImportCommand()
{
    if (m_bApplied)
        return;
    // Taken out by undo: nothing else points at them any more.
    for (Node* child : m_newChildren)
        delete child;
    // The manager is fetched from the scene here, so the scene must outlive a command that is
    // destroyed while undone.
    for (IMaterial* material : m_newMaterials)
        DeleteDetachedMaterial(m_pScene->GetMaterialManager(), material);
    for (SnapshotImpl* snapshot : m_newSnapshots)
        delete snapshot;
}

void SceneImportCommand::RecordAddedElements()
{
    // A second run would compare against the old lists emptied below and take everything listed
    // for added.
    if (m_bRecorded)
        return;
    m_bRecorded = true;
    if (m_pNode)
        m_newChildren = Added(m_oldChildren, m_pNode->GetChildren());
    m_newMaterials = Added(m_oldMaterials, ListedMaterials(m_pScene->GetMaterialManager()));
    m_newSnapshots = Added(m_oldSnapshots, m_pScene->GetSnapshotManagerImpl().GetSnapshots());
    // Only the difference was needed; what it pointed at may go with later edits.
    m_oldChildren = {};
    m_oldMaterials = {};
    m_oldSnapshots = {};
}

bool SceneImportCommand::IsEmpty() const
{
    return m_newChildren.empty() && m_newMaterials.empty() && m_newSnapshots.empty();
}

void SceneImportCommand::KeepListedElements()
{
    // Once the node is gone there is no list to check the children against, so their pointers are
    // forgotten without being followed.
    if (m_pNode)
        KeepListed(m_newChildren, m_pNode->GetChildren());
    else
        m_newChildren.clear();
    KeepListed(m_newMaterials, ListedMaterials(m_pScene->GetMaterialManager()));
    KeepListed(m_newSnapshots, m_pScene->GetSnapshotManagerImpl().GetSnapshots());
}

void SceneImportCommand::undo()
{
    SetApplied(false);
}

void SceneImportCommand::redo()
{
    // m_bApplied starts out true, so the push passes this branch; it is false only after an undo.
    if (!m_bApplied) {
        SetApplied(true);
        return;
    }
    // The push: the content is in place already.
    RecordAddedElements();
    // If the importer recorded earlier, an edit may have taken elements out since. Left in the
    // record, they would be detached by a later undo and deleted by the destructor although
    // another command holds them.
    KeepListedElements();
    m_pScene->SetSelection(std::set<ISceneElement*>(m_newChildren.begin(), m_newChildren.end()), SelectionReplace);
}

void SceneImportCommand::SetApplied(bool applied)
{
    if (applied == m_bApplied)
        return;
    SceneLockGuard lock(m_pScene, SceneModificationStructure);
    IMaterialManager* materials = m_pScene->GetMaterialManager();
    SnapshotManager& snapshots = m_pScene->GetSnapshotManagerImpl();
    if (m_pNode) {
        // The ray tracing scene is released before the child list changes and built again
        // afterwards, from the new children.
        m_pNode->ReleaseRayTracingScene();
        if (applied)
            m_pNode->AppendChildren(m_newChildren);
        else
            m_pNode->DetachChildren(m_newChildren);
        m_pNode->BuildRayTracingScene();
        m_pScene->NotifyNodeChanged(m_pNode, NodeChangedChildren);
    }
    if (applied)
        AppendMaterials(materials, m_newMaterials);
    else
        DetachMaterials(materials, m_newMaterials);
    NotifyMaterialListChanged(materials);
    if (applied)
        snapshots.AppendSnapshots(m_newSnapshots);
    else
        snapshots.DetachSnapshots(m_newSnapshots);
    snapshots.NotifyListChanged(nullptr);
    m_bApplied = applied;
    // Undo leaves the selection empty instead of restoring an earlier one, so no taken-out child
    // stays selected.
    m_pScene->SetSelection(applied ? std::set<ISceneElement*>(m_newChildren.begin(), m_newChildren.end())
                                   : std::set<ISceneElement*>(),
                           SelectionReplace);
    lock.Release();
}
