/*
 * Moves mesh data between a Geometry and a plain sGeometryData, and tells whether the two still
 * agree. A caller can copy the data out, alter it, apply it and later ask whether the geometry has
 * changed since. The setters may repair what they are given, so the geometry can differ from the
 * applied data straight away; a fresh copy is the surer thing to compare with.
 */
#include "scene/GeometryDataTransfer.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"

#include <cstring>

namespace {

// Bit for bit, so that a NaN written is still what was written.
template <typename Item>
bool SameBytes(const std::vector<Item>& a, const std::vector<Item>& b)
{
    // An empty vector may return a null pointer, which memcmp does not accept even for a size of
    // zero.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Item)) == 0);
}

} // namespace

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

bool GeometryHoldsData(const Geometry* geometry, const sGeometryData& data)
{
    for (int set = 0; set < 4; ++set) {
        if (!SameBytes(geometry->UvSet(set), data.uvSets[size_t(set)]))
            return false;
    }
    // Neither ordered before the other means one shared control block, so this needs no lock and
    // still works once the skeleton is gone.
    const std::weak_ptr<ISkeleton>& skeleton = geometry->GetSkeletonHandle();
    return SameBytes(geometry->Indices(), data.indices) && SameBytes(geometry->Vertices(), data.vertices) &&
           SameBytes(geometry->Skin(), data.skin) &&
           std::memcmp(&geometry->BindMatrix(), &data.bindMatrix, sizeof(glm::mat4)) == 0 &&
           !skeleton.owner_before(data.skeleton) && !data.skeleton.owner_before(skeleton);
}
