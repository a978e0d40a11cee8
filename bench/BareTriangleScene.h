#pragma once

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <embree3/rtcore.h>

#include <glm/glm.hpp>

#include <atomic>
#include <cstdint>
#include <future>
#include <vector>

// The bare Embree side of the ray-casting comparisons: the triangles in world space as one geometry of one scene,
// high build quality, no instance and no filter, sharing the caller's lists, which must outlive the scene.
// positions gets a spare float of capacity for Embree's 16-byte loads.
inline RTCScene MakeBareTriangleScene(RTCDevice device, std::vector<glm::vec3>& positions,
                                      const std::vector<uint32_t>& indices)
{
    positions.reserve(positions.size() + 1);
    RTCScene scene = rtcNewScene(device);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetGeometryBuildQuality(geometry, RTC_BUILD_QUALITY_HIGH);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, positions.data(), 0,
                               sizeof(glm::vec3), positions.size());
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, indices.data(), 0,
                               3 * sizeof(uint32_t), indices.size() / 3);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
}

// 1 when the ray from origin along direction passes from 0.00001 length to length without meeting a triangle of the
// bare scene, else 0: what the scene's transmission gives for opaque geometry.
inline float BareTransmission(RTCScene scene, RTCIntersectContext& context, const glm::vec3& origin,
                              const glm::vec3& direction, float length)
{
    RTCRay ray;
    ray.org_x = origin.x;
    ray.org_y = origin.y;
    ray.org_z = origin.z;
    ray.dir_x = direction.x;
    ray.dir_y = direction.y;
    ray.dir_z = direction.z;
    ray.tnear = length * 0.00001f;
    ray.tfar = length;
    ray.time = 0.0f;
    ray.mask = ~0u;
    ray.id = 0;
    ray.flags = 0;
    rtcOccluded1(scene, &context, &ray);
    // An occluded ray comes back with tfar at minus infinity.
    return ray.tfar >= 0.0f ? 1.0f : 0.0f;
}

// Runs rows(nextRow, sink) on workerCount threads of their own, which share the row counter, and returns when all
// are done; each worker's sink keeps what it sums for nothing alive.
template <typename Rows>
void RunBareWorkers(int workerCount, Rows rows)
{
    std::atomic<int> nextRow{0};
    std::vector<float> sinks(size_t(workerCount), 0.0f);
    std::vector<std::future<void>> workers;
    for (int index = 0; index < workerCount; ++index) {
        workers.push_back(std::async(std::launch::async,
                                     [&rows, &nextRow, &sinks, index] { rows(nextRow, sinks[size_t(index)]); }));
    }
    for (std::future<void>& worker : workers)
        worker.get();
    benchmark::DoNotOptimize(sinks.data());
}

// A visible mesh node under the scene's root at the pose, with one geometry of the triangles; its ray casting is
// left to the caller.
inline MeshNode* AddPlacedMesh(Scene& scene, const QString& name, const glm::vec3& position,
                               const glm::vec3& rotationDeg, const std::vector<sVertex>& vertices,
                               const std::vector<uint32_t>& indices, IMaterial* material)
{
    auto* node = static_cast<MeshNode*>(scene.GetRoot().CreateChildNode(name, SceneElementMeshNode, true));
    node->SetTransform(position, rotationDeg, glm::vec3(1.0f));
    auto* geometry = static_cast<Geometry*>(node->AddGeometry(material));
    geometry->SetVertices(vertices);
    geometry->SetIndices(indices);
    return node;
}

// The bare scene of the nodes' first geometries carried into world space by the nodes' world matrices, filling
// the lists it shares.
inline RTCScene MakeBareCopy(RTCDevice device, const std::vector<MeshNode*>& nodes, std::vector<glm::vec3>& positions,
                             std::vector<uint32_t>& indices)
{
    for (MeshNode* node : nodes) {
        const Geometry* geometry = node->GetGeometryImpl(0);
        const uint32_t base = uint32_t(positions.size());
        for (const sVertex& vertex : geometry->Vertices())
            positions.push_back(glm::vec3(node->GetWorldMatrix() * glm::vec4(vertex.position, 1.0f)));
        for (uint32_t corner : geometry->Indices())
            indices.push_back(base + corner);
    }
    return MakeBareTriangleScene(device, positions, indices);
}
