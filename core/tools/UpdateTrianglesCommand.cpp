#include "tools/UpdateTrianglesCommand.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

void WriteTriangleIndices(Geometry* geometry, const std::vector<uint32_t>& indices)
{
    geometry->SetIndices(indices);
    if (MeshNode* owner = geometry->GetOwner())
        owner->RebuildRayTracingInstance();
}

UpdateTrianglesCommand::UpdateTrianglesCommand(Scene* scene, std::vector<sIndicesUpdate> records)
    : m_pScene(scene), m_records(std::move(records))
{
}

void UpdateTrianglesCommand::undo()
{
    Write(&sIndicesUpdate::before);
}

void UpdateTrianglesCommand::redo()
{
    if (m_bSkipFirstRedo) {
        m_bSkipFirstRedo = false;
        return;
    }
    Write(&sIndicesUpdate::after);
}

void UpdateTrianglesCommand::Write(std::vector<uint32_t> sIndicesUpdate::*state)
{
    SceneLockGuard lock(m_pScene, SceneModificationGeometry);
    for (const sIndicesUpdate& record : m_records)
        WriteTriangleIndices(record.geometry, record.*state);
}
