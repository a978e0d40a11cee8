#include "tools/ToolSelection.h"

#include "scene/Geometry.h"
#include "scene/meshedits/MeshRegrouping.h"

#include "Loggers.h"

std::vector<IGeometry*> ListToolGeometries(Scene& scene, const std::vector<IGeometry*>& geometries)
{
    const std::vector<Geometry*> listed = ListedMeshGeometries(scene, geometries);
    if (listed.size() < geometries.size()) {
        LogWarning() << QStringLiteral("Tool: %1 of the listed geometries are left out: null, repeated, of a decal, "
                                       "or not in a mesh node of the scene")
                            .arg(geometries.size() - listed.size());
    }
    return {listed.begin(), listed.end()};
}

void WarnOfUnusableIndices(const std::vector<sGeometryUpdate>& records)
{
    for (const sGeometryUpdate& record : records) {
        if (!record.before.IndicesInRange()) {
            LogWarning() << QStringLiteral("Tool: geometry %1 has indices past its vertices and is left unchanged")
                                .arg(record.id);
        }
    }
}
