/*
 * Swaps materials on a fixed set of geometries. The constructor pairs each accepted geometry with
 * the material it has then, and undo and redo share Assign, which picks the recorded or the new
 * one.
 */
#include "scene/meshedits/MaterialCommand.h"

#include "scene/Geometry.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"

#include "IMaterial.h"

MaterialCommand::MaterialCommand(Scene* scene, const std::vector<IGeometry*>& geometries, IMaterial* material)
    : m_pScene(scene), m_pNewMaterial(material)
{
    for (IGeometry* geometry : geometries) {
        if (auto* implementation = qobject_cast<Geometry*>(geometry))
            m_records.push_back({implementation, implementation->GetMaterial()});
    }
}

MaterialCommand::~MaterialCommand() = default;

void MaterialCommand::undo()
{
    Assign(true);
}

void MaterialCommand::redo()
{
    Assign(false);
}

void MaterialCommand::Assign(bool useOld)
{
    SceneLockGuard lock(m_pScene, SceneModificationMaterials);
    for (const sRecord& record : m_records) {
        if (!record.geometry)
            continue;
        // A material that has died meanwhile reads as null here, and null is then what the
        // geometry gets.
        record.geometry->SetMaterial(useOld ? record.oldMaterial : m_pNewMaterial);
        emit m_pScene->geometryChanged(record.geometry, GeometryChangedMaterial);
    }
}
