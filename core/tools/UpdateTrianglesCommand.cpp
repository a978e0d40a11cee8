/*
 * Writes index buffers into geometries for undo and redo; both directions share one loop, which is
 * told which buffer of a record to use through a pointer to member.
 */
#include "tools/UpdateTrianglesCommand.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"

void WriteTriangleIndices(Geometry* geometry, const std::vector<uint32_t>& indices)
{
    geometry->SetIndices(indices);
    // Comes after the new indices, which the rebuild must see; a geometry without an owner is
    // skipped.
    if (MeshNode* owner = geometry->GetOwner())
        owner->RebuildRayTracingInstance();
}

UpdateTrianglesCommand::UpdateTrianglesCommand(Scene* scene, std::vector<sIndicesUpdate> records)
    : ToolEditCommand(scene, SceneModificationGeometry), m_records(std::move(records))
{
}

void UpdateTrianglesCommand::WriteBefore()
{
    Write(&sIndicesUpdate::before);
}

void UpdateTrianglesCommand::WriteAfter()
{
    Write(&sIndicesUpdate::after);
}

void UpdateTrianglesCommand::Write(std::vector<uint32_t> sIndicesUpdate::*state) const
{
    for (const sIndicesUpdate& record : m_records)
        WriteTriangleIndices(record.geometry, record.*state);
}
