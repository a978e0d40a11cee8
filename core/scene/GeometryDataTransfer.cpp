#include "scene/GeometryDataTransfer.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"

void CopyGeometryData(sGeometryData& data, const Geometry* geometry, bool withUvSet3)
{
    data.vertices = geometry->Vertices();
    data.indices = geometry->Indices();
    for (int set = 0; set < 3; ++set)
        data.uvSets[set] = geometry->UvSet(set);
    if (withUvSet3)
        data.uvSets[3] = geometry->UvSet(3);
    data.skin = geometry->Skin();
    data.bindMatrix = geometry->BindMatrix();
    data.skeleton = geometry->GetSkeletonHandle();
}

void ApplyGeometryData(const sGeometryData& data, Geometry* geometry)
{
    geometry->SetIndices(data.indices);
    geometry->SetVertices(data.vertices);
    for (int set = 0; set < 4; ++set)
        geometry->SetUVSet(set, data.uvSets[set]);
    geometry->SetSkin(data.skin, data.bindMatrix, data.skeleton);
    if (MeshNode* owner = geometry->GetOwner())
        owner->RebuildRayTracingInstance();
}
