#pragma once

#include "scene/commands/SceneCommands.h"

#include "SceneTypes.h"

#include <QPointer>
#include <QUndoCommand>

#include <vector>

class Geometry;
class MeshNode;
class Node;
class Scene;

// Moves geometries out of their mesh nodes into one mesh node, every vertex kept at its world place, as one
// undo step inside a geometry lock. The receiver is the target itself when that is a mesh node (a decal node
// is not one here: it shows only its own projection), else a new mesh node "Extracted Meshes" that the first
// redo makes and appends under the target; the command holds that node while undone. Redo selects the receiver
// and the moved geometries; undo puts each geometry back before the one that followed it, with its exact former
// vertices, and restores the selection from before the command was made.
//
// With removeEmptied, redo also takes every mesh node it left without geometries out of the tree, with its
// children, and holds it until undo puts it back at its sibling position. An emptied node above the receiver
// stays, since the moved geometries would leave with it.
class MoveMeshesCommand final : public QUndoCommand
{
public:
    // The geometries as ListedMeshGeometries gives them; those already in the target are left out. The target
    // lies in the scene's tree.
    MoveMeshesCommand(Scene* scene, Node* target, const std::vector<Geometry*>& geometries, bool removeEmptied);
    ~MoveMeshesCommand() override;

    void undo() override;
    void redo() override;

    // Null until the first redo.
    MeshNode* GetReceiver() const;

private:
    void RemoveEmptiedOwners();

    struct sGeometryMove
    {
        QPointer<Geometry> geometry;
        QPointer<MeshNode> oldOwner;
        QPointer<Geometry> next; // the geometry that followed it in the old owner, set by redo
        std::vector<sVertex> formerVertices;
    };
    struct sRemovedNode
    {
        QPointer<Node> node;
        QPointer<Node> parent;
        QPointer<Node> next;
    };

    Scene* m_pScene;
    bool m_bRemoveEmptied;
    QPointer<Node> m_pTarget;
    QPointer<MeshNode> m_pReceiver;
    SelectionHandles m_savedSelection;
    bool m_bReceiverMade = false;
    bool m_bHoldsReceiver = false;
    std::vector<sGeometryMove> m_moves;
    // Filled by redo, emptied by undo: the nodes the command holds while done.
    std::vector<sRemovedNode> m_removedNodes;
};
