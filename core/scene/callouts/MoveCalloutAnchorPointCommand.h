#pragma once

#include <QPointer>
#include <QUndoCommand>

#include <glm/glm.hpp>

class CalloutNode;
class INode;
class Node;
class Scene;

// Drags a callout's anchor over the surfaces of the scene as one undo step, inside a structure lock. The
// viewport makes the command on the first drag step, calls MoveAnchor on every step (the callout changes at
// once) and pushes it on release: the push's redo only clears the skip flag. The callout's scale is (1, 1, 1)
// after every move, undo and redo.
//
// On a node the callout becomes its last child, placed at the point in its axes and turned so that its X axis
// follows the surface normal, seen within 70 degrees; over empty space it goes under the root, facing the
// camera and seen from every side. Back over its former parent it returns before the sibling that followed it
// there. Its visibility distance is three times the point's depth in front of the camera.
//
// No text, never merges; the callout, the parents and that sibling are reached through handles that clear when
// they die, and a cleared handle is skipped.
class MoveCalloutAnchorPointCommand final : public QUndoCommand
{
public:
    // Records the callout's parent, position, rotation, visibility angle and distance as old and new values.
    MoveCalloutAnchorPointCommand(Scene* scene, CalloutNode* callout);
    ~MoveCalloutAnchorPointCommand() override;

    void undo() override;
    void redo() override;

    // Moves the callout to the world point on the hit node's surface of the world normal. The scene's root, a
    // null node, a node of another scene, and the callout or a node below it (which would make the callout its
    // own descendant) all count as nothing hit.
    void MoveAnchor(INode* hitNode, const glm::vec3& worldPoint, const glm::vec3& worldNormal);

private:
    struct sPlacement
    {
        glm::vec3 position{0.0f};
        glm::vec3 rotationDeg{0.0f};
        float visibilityAngle = 0.0f;
        float visibilityDistance = 0.0f;
    };

    // The hit node MoveAnchor attaches to: the root unless the node is a proper anchor.
    Node* AnchorNode(INode* hitNode) const;
    // Takes the callout out of its parent (with notification) and inserts it into parent before `before`
    // (appended when null or no child). Nothing when parent holds it already or the callout is out of its
    // parent's list. Gives the sibling that followed it in the parent it left, or null.
    Node* Reparent(Node* parent, Node* before);
    // Undo and redo: the callout into parent (unless gone) before `before`, then placed, inside the lock.
    void Restore(Node* parent, Node* before, const sPlacement& placement);
    void Place(const sPlacement& placement);

    Scene* m_pScene;
    QPointer<CalloutNode> m_pCallout;
    bool m_bSkip = true;
    QPointer<Node> m_pOldParent;
    QPointer<Node> m_pNewParent;
    sPlacement m_old;
    sPlacement m_new;
    // The sibling that followed the callout in its old parent, recorded when the callout leaves it.
    QPointer<Node> m_pOldNext;
};
