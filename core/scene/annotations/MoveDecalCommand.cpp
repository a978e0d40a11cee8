/*
 * Moves a decal between two stored placements, each holding a point, a direction and surface
 * buffers. The constructor records the old placement from the decal, so it has to run before the
 * decal is changed. Undo, redo and SetTarget then go through ApplyState, which writes a placement
 * back under the scene lock.
 */
#include "scene/annotations/MoveDecalCommand.h"

#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"
#include "scene/Scene.h"
#include "scene/annotations/DecalNode.h"
#include "scene/parameters/SceneLockGuard.h"

#include <algorithm>
#include <utility>

namespace {

// The front and back surfaces: the first two geometries of the whole list, hidden back included.
size_t SurfaceCount(const DecalNode& decal)
{
    return std::min<size_t>(2, decal.GetGeometryImplCount());
}

} // namespace

MoveDecalCommand::MoveDecalCommand(Scene* scene, DecalNode* decal, const glm::vec3& newPoint,
                                   const glm::vec3& newDirection, Buffers newBuffers)
    : m_pScene(scene), m_pDecal(decal), m_new{newPoint, newDirection, std::move(newBuffers)}
{
    // Without a decal the old placement stays at its defaults, which ApplyState doesn't use.
    if (!decal)
        return;
    m_old.point = decal->GetWorldPosition();
    m_old.direction = decal->GetWorldDirection();
    for (size_t index = 0; index < SurfaceCount(*decal); ++index)
        CopyGeometryData(m_old.buffers[index], decal->GetGeometryImpl(index), true);
}

MoveDecalCommand::~MoveDecalCommand() = default;

void MoveDecalCommand::undo()
{
    ApplyState(m_old);
}

void MoveDecalCommand::redo()
{
    ApplyState(m_new);
}

void MoveDecalCommand::SetTarget(const glm::vec3& newPoint, const glm::vec3& newDirection, Buffers newBuffers)
{
    // m_old is left alone, so one undo returns to the start of the drag.
    m_new = {newPoint, newDirection, std::move(newBuffers)};
    ApplyState(m_new);
}

void MoveDecalCommand::ApplyState(const sPlacement& placement)
{
    if (!m_pDecal)
        return;
    // Held until the return, so that position, direction and buffers change under a single lock.
    SceneLockGuard lock(m_pScene, SceneModificationGeometry);
    m_pDecal->SetWorldPosition(placement.point);
    m_pDecal->SetWorldDirection(placement.direction);
    // Counted afresh because the decal may hold fewer geometries than before; the limit of 2 keeps
    // the index inside the buffers.
    for (size_t index = 0; index < SurfaceCount(*m_pDecal); ++index)
        ApplyGeometryData(placement.buffers[index], m_pDecal->GetGeometryImpl(index));
}
