#pragma once

// The ray-casting benchmarks' scene: 16 mesh nodes, each a displaced height-field patch placed by its node's
// transform, with a double-sided material that renders, so that both sides accept the same first hits; beside it
// bare Embree holding the same triangles in world space in one geometry, without instance and without filter.

#include "BareTriangleScene.h"
#include "TestDocument.h"
#include "TestMaterial.h"

#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include <embree3/rtcore.h>

#include <glm/glm.hpp>

#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Bare Embree's casts get the floating-point mode our casts set for themselves.
inline void FlushDenormals()
{
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
}

struct sPatchScene
{
    static constexpr int NodeCount = 16;

    TestDocument document{nullptr};
    TestMaterial material{true, true};
    std::vector<MeshNode*> nodes;
    std::vector<glm::vec3> worldPositions;
    std::vector<uint32_t> worldIndices;
    RTCScene bare = nullptr;

    // Patches of columns x rows quads (256 x 128 give 65,536 triangles each).
    sPatchScene(int columns, int rows)
    {
        FlushDenormals();
        Scene& scene = document.GetSceneImpl();
        scene.LockScene(SceneModificationStructure);
        std::vector<sVertex> vertices;
        std::vector<uint32_t> indices;
        for (int index = 0; index < NodeCount; ++index) {
            MakePatch(index, columns, rows, vertices, indices);
            // Overlapping patches on a 4 x 4 grid, tilted and turned differently, so that rays cross several
            // instances.
            const glm::vec3 position(float(index % 4) * 0.8f, float(index / 4) * 0.8f, float(index % 3) * 0.3f);
            const glm::vec3 rotationDeg(float(index * 23 % 90) - 45.0f, float(index * 37 % 60) - 30.0f,
                                        float(index * 53 % 360));
            nodes.push_back(AddPlacedMesh(scene, QStringLiteral("patch"), position, rotationDeg, vertices, indices,
                                          &material));
        }
        scene.GetRoot().BuildRayTracingScene();
        scene.UnlockScene(SceneModificationStructure);
        bare = MakeBareCopy(scene.GetRayDevice(), nodes, worldPositions, worldIndices);
    }
    sPatchScene(const sPatchScene&) = delete;
    sPatchScene& operator=(const sPatchScene&) = delete;
    ~sPatchScene() { rtcReleaseScene(bare); }

    Scene& GetScene() { return document.GetSceneImpl(); }

private:
    // A 2 x 1 patch at z = 0, displaced by a few waves that differ per patch.
    static void MakePatch(int seed, int columns, int rows, std::vector<sVertex>& vertices,
                          std::vector<uint32_t>& indices)
    {
        const float phase = float(seed) * 0.7f;
        vertices.clear();
        for (int row = 0; row <= rows; ++row) {
            for (int column = 0; column <= columns; ++column) {
                const float x = 2.0f * float(column) / float(columns);
                const float y = float(row) / float(rows);
                const float z = 0.08f * std::sin(9.0f * x + phase) * std::cos(7.0f * y - phase) +
                                0.03f * std::sin(31.0f * x * y + 2.0f * phase);
                vertices.push_back({glm::vec3(x, y, z), glm::vec3(0.0f, 0.0f, 1.0f)});
            }
        }
        indices.clear();
        const uint32_t stride = uint32_t(columns) + 1;
        for (uint32_t row = 0; row < uint32_t(rows); ++row) {
            for (uint32_t column = 0; column < uint32_t(columns); ++column) {
                const uint32_t corner = row * stride + column;
                indices.insert(indices.end(), {corner, corner + 1, corner + stride + 1});
                indices.insert(indices.end(), {corner, corner + stride + 1, corner + stride});
            }
        }
    }
};

// A ray of the comparisons: origin, unit direction and length.
struct sBareRay
{
    glm::vec3 origin;
    glm::vec3 direction;
    float length;
};

// Embree's record of the ray, no hit yet.
inline void PrepareBareRay(RTCRayHit& rayHit, const sBareRay& ray)
{
    rayHit.ray.org_x = ray.origin.x;
    rayHit.ray.org_y = ray.origin.y;
    rayHit.ray.org_z = ray.origin.z;
    rayHit.ray.tnear = 0.0f;
    rayHit.ray.dir_x = ray.direction.x;
    rayHit.ray.dir_y = ray.direction.y;
    rayHit.ray.dir_z = ray.direction.z;
    rayHit.ray.time = 0.0f;
    rayHit.ray.tfar = ray.length;
    rayHit.ray.mask = ~0u;
    rayHit.ray.id = 0;
    rayHit.ray.flags = 0;
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rayHit.hit.primID = RTC_INVALID_GEOMETRY_ID;
    rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
}

// Bare Embree's pass over the rays: rtcIntersect1 one at a time with a default context, in the floating-point mode
// the caller set. The number of hits.
inline size_t CastBareRays(RTCScene scene, const std::vector<sBareRay>& rays)
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    size_t hits = 0;
    for (const sBareRay& ray : rays) {
        RTCRayHit rayHit;
        PrepareBareRay(rayHit, ray);
        rtcIntersect1(scene, &context, &rayHit);
        hits += rayHit.hit.geomID != RTC_INVALID_GEOMETRY_ID ? 1 : 0;
    }
    return hits;
}
