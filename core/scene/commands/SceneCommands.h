#pragma once

#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <glm/glm.hpp>

#include <set>
#include <vector>

class Geometry;
class INode;
class ISceneElement;
class MeshNode;
class Node;
class Scene;

// The undo commands that change the shape of the element tree. Each has no text, never merges and applies its
// edit in its first redo (the push); redo and undo each run inside one scene lock of the command's kind. An
// element the command has taken out of the tree belongs to the command while it is out: the command's
// destructor frees it then, and only then. Elements are reached through handles that clear when they die, and a
// cleared handle is skipped.

// The selection a command restores, kept through handles: an element gone meanwhile is left out.
class SelectionHandles
{
public:
    SelectionHandles() = default;
    explicit SelectionHandles(const std::set<ISceneElement*>& elements);

    std::set<ISceneElement*> GetElements() const;

private:
    std::vector<QPointer<ISceneElement>> m_elements;
};

// Attaches a node made by Scene::CreateNode (detached, owned by the command until the first redo) as the last
// child of parent, the root when null, inside a geometry lock. Redo selects the node with a mesh node's
// geometries; undo takes the node out again and restores the selection from before the command was made. A
// creation that is undone frees its node when the command is deleted.
class CommandCreateNode final : public QUndoCommand
{
public:
    CommandCreateNode(Scene* scene, Node* node, Node* parent);
    ~CommandCreateNode() override;

    void undo() override;
    void redo() override;

private:
    Scene* m_pScene;
    QPointer<Node> m_pNode;
    QPointer<Node> m_pParent;
    bool m_bHoldsNode = true;
    SelectionHandles m_savedSelection;
};

// Deletes nodes with their subtrees and single geometries as one step, inside a geometry lock. Its work is done
// by child commands made in the constructor: the geometries first, then every node of the expanded subtrees,
// deepest and last first, so that a subtree is taken apart from the bottom and each node is held by exactly one
// child. Redo empties the selection; undo puts everything back, each element before the sibling that followed
// it, and selects the given elements of this scene again.
//
// Ignored: elements of another scene or outside this scene's tree, nodes without a parent (the root, the
// camera's node), and the geometries of decal nodes (those go only with their node).
class CommandDeleteElements final : public QUndoCommand
{
public:
    CommandDeleteElements(Scene* scene, const std::set<ISceneElement*>& elements);
    ~CommandDeleteElements() override;

    void undo() override;
    void redo() override;

private:
    Scene* m_pScene;
    SelectionHandles m_elements;
};

// A child of CommandDeleteElements: takes one node out of its parent (with notification) and holds it until
// undo inserts it back before the sibling that followed it.
class CommandDelete_DeleteNode final : public QUndoCommand
{
public:
    CommandDelete_DeleteNode(Node* node, QUndoCommand* parent);
    ~CommandDelete_DeleteNode() override;

    void undo() override;
    void redo() override;

private:
    QPointer<Node> m_pNode;
    QPointer<Node> m_pParent;
    QPointer<Node> m_pNext;
    bool m_bHoldsNode = false;
};

// A child of CommandDeleteElements: detaches one geometry from its mesh node and holds it until undo inserts it
// back before the geometry that followed it.
class CommandDelete_DeleteGeometry final : public QUndoCommand
{
public:
    CommandDelete_DeleteGeometry(Geometry* geometry, QUndoCommand* parent);
    ~CommandDelete_DeleteGeometry() override;

    void undo() override;
    void redo() override;

private:
    QPointer<Geometry> m_pGeometry;
    QPointer<MeshNode> m_pOwner;
    QPointer<Geometry> m_pNext;
    bool m_bHoldsGeometry = false;
};

// Moves nodes under target, before the target's child node that stands at index when the command is made (at
// the end when the index is not below the count of child nodes), inside a structure lock. With a group name
// the nodes go, in list order, into a new plain node of that name with the identity transform made at that
// place instead. Every moved node keeps its world matrix; undo gives back the exact local matrices and places
// and detaches the group (taking it out of the selection), which the command then holds again.
//
// Skipped: the target itself, nodes whose subtree holds the target, decal nodes, nodes without a parent or
// outside this scene's tree, repeats, and without a group the node at the insertion place. A target outside
// this scene's tree, or a listed node of another scene, leaves the command empty: it only locks and unlocks.
// A move that would take a node deeper than Node::MaxTreeDepth is refused whole (see Node::AcceptsSubtreeLevels):
// the command is empty and IsRefused, and the caller does not push it.
class CommandMoveNodes final : public QUndoCommand
{
public:
    CommandMoveNodes(Scene* scene, Node* target, size_t index, const QString& groupName,
                     const std::vector<INode*>& nodes);
    ~CommandMoveNodes() override;

    void undo() override;
    void redo() override;

    // Implementation only API.
    bool IsRefused() const { return m_bRefused; }

private:
    struct sMove
    {
        QPointer<Node> node;
        QPointer<Node> oldParent;
        QPointer<Node> next; // the sibling that followed the node in its old parent, set by redo
        glm::mat4 oldLocalMatrix;
    };

    Scene* m_pScene;
    QPointer<Node> m_pTarget;
    QPointer<Node> m_pGroup;
    QPointer<Node> m_pBefore;
    bool m_bHoldsGroup = true;
    bool m_bRefused = false;
    std::vector<sMove> m_moves;
};
