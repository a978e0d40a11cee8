#pragma once

#include "geometry/GeometryData.h"
#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "scene/annotations/DecalNode.h"
#include "scene/parameters/SceneLockGuard.h"

#include "IScalarParameter.h"

#include <glm/glm.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

// Targets and decals for the decal tests of the scene and of the scene file.

// A grid of cells x cells squares over side x side units centred on the origin, lifted to z = height(x, y)
// with the normals of that surface, wound to face +z (for picking as in MeshTestScene.h: its back towards an
// eye on the -z side). A flat height gives a plane of normal +z.
inline void SetHeightField(Geometry& geometry, float side, int cells,
                           const std::function<float(float, float)>& height = {})
{
    const auto z = [&](float x, float y) { return height ? height(x, y) : 0.0f; };
    const float step = side / float(cells);
    const float delta = step * 0.01f;
    std::vector<sVertex> vertices;
    for (int row = 0; row <= cells; ++row) {
        for (int column = 0; column <= cells; ++column) {
            const float x = -0.5f * side + step * float(column);
            const float y = -0.5f * side + step * float(row);
            const glm::vec3 dx(2.0f * delta, 0.0f, z(x + delta, y) - z(x - delta, y));
            const glm::vec3 dy(0.0f, 2.0f * delta, z(x, y + delta) - z(x, y - delta));
            vertices.push_back({glm::vec3(x, y, z(x, y)), glm::normalize(glm::cross(dx, dy))});
        }
    }
    std::vector<uint32_t> indices;
    const auto stride = uint32_t(cells + 1);
    for (uint32_t row = 0; row < uint32_t(cells); ++row) {
        for (uint32_t column = 0; column < uint32_t(cells); ++column) {
            const uint32_t corner = row * stride + column;
            indices.insert(indices.end(), {corner, corner + stride + 1, corner + 1});
            indices.insert(indices.end(), {corner, corner + stride, corner + stride + 1});
        }
    }
    geometry.SetVertices(vertices);
    geometry.SetIndices(indices);
}

// Refreshes world matrices and boxes (which the projection reads) and builds ray casting, as a finished load.
inline void RefreshScene(Scene& scene)
{
    SceneLockGuard lock(&scene, SceneModificationStructure);
    scene.GetRoot().BuildRayTracingScene();
}

// How the scene's creation sizes and places a decal.
struct sDecalShape
{
    glm::vec2 size{10.0f};
    float offset = 0.025f;
    float levelOfDetail = 8.0f;
};

// A decal made as the scene makes one where a segment (world coordinates) meets the target: projected once,
// created under the target with the offset and level of detail, given the hit point and normal, and two
// geometries filled with the two surfaces. Null, with nothing created, when the projection fails.
inline DecalNode* AddDecal(MeshNode& target, IMaterial* material, const glm::vec3& p0, const glm::vec3& p1,
                           const sDecalShape& shape = sDecalShape())
{
    sGeometryData surfaces[2];
    glm::vec3 hitPoint(0.0f);
    glm::vec3 hitNormal(0.0f);
    if (!DecalNode::BuildDecalMesh(surfaces, hitPoint, hitNormal, &target, p0, p1, shape.offset, shape.size, 0.0f,
                                   shape.levelOfDetail))
        return nullptr;
    Scene* scene = target.GetScene();
    SceneLockGuard lock(scene, SceneModificationGeometry);
    auto* decal =
        qobject_cast<DecalNode*>(target.CreateChildNode(QStringLiteral("Decal"), SceneElementDecalNode, true));
    if (!decal)
        return nullptr;
    decal->GetOffsetParameter()->SetValueNoUndo(shape.offset);
    decal->GetLevelOfDetailParameter()->SetValueNoUndo(shape.levelOfDetail);
    decal->SetWorldPosition(hitPoint);
    decal->SetWorldDirection(hitNormal);
    for (const sGeometryData& surface : surfaces)
        ApplyGeometryData(surface, static_cast<Geometry*>(decal->AddGeometry(material)));
    return decal;
}

// The vertices, indices and first UV set of a geometry.
inline sGeometryData Surface(const Geometry& geometry)
{
    sGeometryData data;
    CopyGeometryData(data, &geometry, false);
    return data;
}

template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Bit for bit, in what a decal surface holds.
inline bool SameSurface(const sGeometryData& a, const sGeometryData& b)
{
    return SameBits(a.vertices, b.vertices) && SameBits(a.indices, b.indices) && SameBits(a.uvSets[0], b.uvSets[0]);
}

// The area a surface covers, the sum of its triangles'.
inline float SurfaceArea(const sGeometryData& surface)
{
    float area = 0.0f;
    for (size_t corner = 0; corner + 2 < surface.indices.size(); corner += 3) {
        const glm::vec3& a = surface.vertices[surface.indices[corner]].position;
        const glm::vec3& b = surface.vertices[surface.indices[corner + 1]].position;
        const glm::vec3& c = surface.vertices[surface.indices[corner + 2]].position;
        area += 0.5f * glm::length(glm::cross(b - a, c - a));
    }
    return area;
}

// Every position, normal and texture coordinate is finite.
inline bool IsFiniteSurface(const sGeometryData& surface)
{
    static_assert(sizeof(sVertex) == 6 * sizeof(float), "a vertex is its position and normal");
    const auto finite = [](const float* values, size_t count) {
        for (size_t index = 0; index < count; ++index) {
            if (!std::isfinite(values[index]))
                return false;
        }
        return true;
    };
    return finite(reinterpret_cast<const float*>(surface.vertices.data()), surface.vertices.size() * 6) &&
           finite(reinterpret_cast<const float*>(surface.uvSets[0].data()), surface.uvSets[0].size() * 2);
}
