#pragma once

#include "geometry/GeometryData.h"

#include <QPointer>
#include <QUndoCommand>

#include <glm/glm.hpp>

#include <array>

class DecalNode;
class Scene;

// Drags a decal's projection over its target as one undo step, inside a geometry lock. The viewport projects
// the decal at every drag step; the first step makes the command and pushes it at once (the push's redo applies
// the first placement), later steps hand theirs to SetTarget on the command on the stack.
//
// A placement is the world projection point and direction and the buffers of the decal's first two geometries
// (front and back surface; the back counts for a single-sided decal too), fewer when the decal holds fewer.
// No text, never merges; a decal gone meanwhile is skipped.
class MoveDecalCommand final : public QUndoCommand
{
public:
    using Buffers = std::array<sGeometryData, 2>;

    // The old placement is read from the decal as it is now.
    MoveDecalCommand(Scene* scene, DecalNode* decal, const glm::vec3& newPoint, const glm::vec3& newDirection,
                     Buffers newBuffers);
    ~MoveDecalCommand() override;

    void undo() override;
    void redo() override;

    // Replaces the new placement and applies it at once.
    void SetTarget(const glm::vec3& newPoint, const glm::vec3& newDirection, Buffers newBuffers);

private:
    struct sPlacement
    {
        glm::vec3 point{0.0f};
        glm::vec3 direction{0.0f};
        Buffers buffers;
    };

    void ApplyState(const sPlacement& placement);

    Scene* m_pScene;
    QPointer<DecalNode> m_pDecal;
    sPlacement m_old;
    sPlacement m_new;
};
