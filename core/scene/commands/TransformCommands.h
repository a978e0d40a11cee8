#pragma once

#include <QPointer>
#include <QUndoCommand>

#include <glm/glm.hpp>

#include <vector>

class INode;
class Node;
class Scene;

// Moves a set of nodes as one undo step, inside a transform lock. A node with a listed ancestor is left out:
// it follows that ancestor. Undo writes back each node's own position, rotation and scale values exactly as
// they were (no decomposition of a matrix); redo sets the local matrices that the last ApplyMatrix gave.
//
// Made with skip set, the edit happens while the command is built (a drag, PutOnFloor) through ApplyMatrix, and
// the first redo, run by the push, only clears the flag. No text, never merges; a node gone meanwhile is
// skipped.
class TransformationCommand final : public QUndoCommand
{
public:
    TransformationCommand(Scene* scene, const std::vector<INode*>& nodes, bool skip);
    ~TransformationCommand() override;

    void undo() override;
    void redo() override;

    // Places every node at delta x its world matrix from when the command was made, and keeps the resulting
    // local matrices for redo.
    void ApplyMatrix(const glm::mat4& delta);

private:
    struct sRecord
    {
        QPointer<Node> node;
        glm::vec3 startPosition;
        glm::vec3 startRotationDeg;
        glm::vec3 startScale;
        glm::mat4 localMatrix;
        glm::mat4 startWorldMatrix;
    };

    Scene* m_pScene;
    bool m_bSkip;
    std::vector<sRecord> m_records;
};

// Sets the visibility of a set of nodes as one undo step, inside a geometry lock, also for nodes that have it
// already; undo gives each node its own former value. Each change propagates down the subtree and notifies
// NodeChangedVisibility. No text, never merges; a node gone meanwhile is skipped.
class VisibilityCommand final : public QUndoCommand
{
public:
    VisibilityCommand(Scene* scene, const std::vector<INode*>& nodes, bool visible);
    ~VisibilityCommand() override;

    void undo() override;
    void redo() override;

private:
    struct sRecord
    {
        QPointer<Node> node;
        bool oldVisible;
        bool newVisible;
    };

    void Apply(bool useOld);

    Scene* m_pScene;
    std::vector<sRecord> m_records;
};
