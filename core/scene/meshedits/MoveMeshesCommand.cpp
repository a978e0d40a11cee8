/*
 * Moves geometries from their mesh nodes into one receiver and back, rewriting their vertices so
 * that they keep their place in the world. The constructor notes owners and original vertices.
 * Redo settles the receiver, carries the geometries over and can take emptied owners out; undo
 * reverses these steps in the opposite order. m_bHoldsReceiver and m_removedNodes track the nodes
 * outside the tree, which the destructor deletes.
 */
#include "scene/meshedits/MoveMeshesCommand.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/meshedits/MeshRegrouping.h"
#include "scene/parameters/SceneLockGuard.h"

#include <algorithm>
#include <set>

MoveMeshesCommand::MoveMeshesCommand(Scene* scene, Node* target, const std::vector<Geometry*>& geometries,
                                     bool removeEmptied)
    : m_pScene(scene), m_bRemoveEmptied(removeEmptied), m_pTarget(target), m_savedSelection(scene->GetSelection())
{
    for (Geometry* geometry : geometries) {
        MeshNode* owner = geometry->GetOwner();
        // Geometries already in the target need no move. For the others the vertices are copied,
        // so that undo restores them exactly instead of carrying them back with new rounding.
        if (static_cast<Node*>(owner) != target)
            m_moves.push_back({geometry, owner, nullptr, geometry->GetVertices()});
    }
}

MoveMeshesCommand::~MoveMeshesCommand()
{
    // The flag is only ever set for a receiver that redo created, so a target that receives the
    // geometries itself is not deleted here.
    if (m_bHoldsReceiver)
        delete m_pReceiver.data();
    for (const sRemovedNode& removed : m_removedNodes)
        delete removed.node.data();
}

MeshNode* MoveMeshesCommand::GetReceiver() const
{
    return m_pReceiver;
}

void MoveMeshesCommand::undo()
{
    SceneLockGuard lock(m_pScene, SceneModificationGeometry);
    // Emptied owners return first, because geometries go back into them below, and last removed
    // first, so that a sibling removed later is in place again when it is needed as next.
    for (auto removed = m_removedNodes.rbegin(); removed != m_removedNodes.rend(); ++removed) {
        if (removed->node && removed->parent)
            removed->parent->InsertChild(removed->node, removed->next);
    }
    // These nodes are back in the tree; left in the list, they would be deleted by the destructor.
    m_removedNodes.clear();
    for (auto move = m_moves.rbegin(); move != m_moves.rend(); ++move) {
        // A geometry redo did not move stays where it is.
        if (!m_pReceiver || !move->geometry || !move->oldOwner || move->geometry->GetOwner() != m_pReceiver)
            continue;
        m_pReceiver->RemoveGeometry(move->geometry, false);
        move->geometry->SetVertices(move->formerVertices);
        move->oldOwner->InsertGeometry(move->geometry, move->next);
    }
    if (m_pReceiver && m_pTarget && m_pReceiver != m_pTarget && !m_bHoldsReceiver) {
        // Held only when it really left the target's list: the destructor frees what the command holds.
        const Node::ChildList& children = m_pTarget->GetChildren();
        m_bHoldsReceiver = std::find(children.begin(), children.end(), m_pReceiver.data()) != children.end();
        m_pTarget->RemoveChild(m_pReceiver, true);
    }
    m_pScene->SetSelection(m_savedSelection.GetElements(), SelectionReplace);
}

void MoveMeshesCommand::redo()
{
    SceneLockGuard lock(m_pScene, SceneModificationGeometry);
    if (!m_pTarget)
        return;
    // The receiver is settled once. Later redos bring the same node back, so pointers to it held
    // elsewhere stay valid.
    if (!m_bReceiverMade) {
        m_bReceiverMade = true;
        if (m_pTarget->IsMeshNode() && m_pTarget->GetType() != SceneElementDecalNode) {
            m_pReceiver = static_cast<MeshNode*>(m_pTarget.data());
        } else {
            m_pReceiver = static_cast<MeshNode*>(m_pScene->CreateNode(QStringLiteral("Extracted Meshes"),
                                                                      SceneElementMeshNode, true));
            // Marked as held, a new node goes through the insertion below just like one that undo
            // took out.
            m_bHoldsReceiver = true;
        }
    }
    if (!m_pReceiver)
        return;
    if (m_bHoldsReceiver) {
        // Inserted rather than appended as a bare child: the node regains its visibility and with it its place
        // in ray casting, which the undo's removal took away.
        m_pTarget->InsertChild(m_pReceiver, nullptr);
        m_bHoldsReceiver = false;
    }

    std::set<ISceneElement*> selection{m_pReceiver.data()};
    for (sGeometryMove& move : m_moves) {
        // formerVertices are in the recorded owner's coordinates, so a geometry that has since
        // left that owner is passed over.
        if (!move.geometry || !move.oldOwner || move.geometry->GetOwner() != move.oldOwner)
            continue;
        move.next = move.oldOwner->RemoveGeometry(move.geometry, false);
        // The vertices are computed from the original ones on each redo, so rounding does not
        // build up. They are set while the geometry is in neither node, so that neither lists it
        // with the other's coordinates.
        std::vector<sVertex> vertices;
        AppendCarriedVertices(vertices, move.formerVertices,
                              m_pReceiver->GetInverseWorldMatrix() * move.oldOwner->GetWorldMatrix(),
                              move.oldOwner->GetInverseWorldMatrix() * m_pReceiver->GetWorldMatrix());
        move.geometry->SetVertices(vertices);
        m_pReceiver->InsertGeometry(move.geometry, nullptr);
        selection.insert(move.geometry.data());
    }
    if (m_bRemoveEmptied)
        RemoveEmptiedOwners();
    m_pScene->SetSelection(selection, SelectionReplace);
}

void MoveMeshesCommand::RemoveEmptiedOwners()
{
    std::set<MeshNode*> visited;
    for (const sGeometryMove& move : m_moves) {
        MeshNode* owner = move.oldOwner;
        // An owner shared by several moves is looked at once, and one that still has geometries
        // stays. So does an ancestor of the receiver, since taking it out would take the receiver
        // along.
        if (!owner || !visited.insert(owner).second || owner->GetGeometryCount() != 0 ||
            owner->IsAncestorOf(m_pReceiver.data()))
            continue;
        auto* parent = static_cast<Node*>(owner->GetParent(SceneElementAll));
        if (!parent)
            continue;
        // The returned sibling is the place undo inserts before; once recorded, the node is the
        // destructor's to delete unless undo puts it back.
        auto* next = static_cast<Node*>(parent->RemoveChild(owner, true));
        m_removedNodes.push_back({owner, parent, next});
    }
}
