#pragma once

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/raycast/RayHit.h"
#include "scene/Scene.h"

#include <glm/glm.hpp>

#include <vector>

// Mesh content for scene tests, seen by an eye on the -z side: every ray runs along +z from z = -5 to 5.
//
// A face is in front where the ray meets Embree's geometry normal from behind, (v1 - v0) x (v2 - v0)
// pointing along the ray: counter-clockwise in the xy plane faces the eye.
enum class eQuadFacing
{
    FrontTowardsEye,
    BackTowardsEye,
};

// A 2 x 2 square in the plane z = depth, centred on (centre, depth), as two triangles over four vertices.
inline void SetQuad(Geometry& geometry, float depth, eQuadFacing facing, const glm::vec2& centre = glm::vec2(0.0f))
{
    const glm::vec3 normal(0.0f, 0.0f, facing == eQuadFacing::FrontTowardsEye ? -1.0f : 1.0f);
    std::vector<sVertex> vertices;
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
        vertices.push_back({glm::vec3(centre + corner, depth), normal});
    geometry.SetVertices(vertices);
    if (facing == eQuadFacing::FrontTowardsEye)
        geometry.SetIndices({0, 1, 2, 0, 2, 3});
    else
        geometry.SetIndices({0, 2, 1, 0, 3, 2});
}

// A mesh node under the parent, visible, without geometry; no ray casting is built.
inline MeshNode* AddMeshNode(Node& parent, const char* name)
{
    return static_cast<MeshNode*>(parent.CreateChildNode(QString::fromLatin1(name), SceneElementMeshNode, true));
}

inline Geometry* AddQuad(MeshNode& node, IMaterial* material, float depth, eQuadFacing facing,
                         const glm::vec2& centre = glm::vec2(0.0f))
{
    auto* geometry = static_cast<Geometry*>(node.AddGeometry(material));
    SetQuad(*geometry, depth, facing, centre);
    return geometry;
}

// Builds the ray casting of the whole tree as a finished load does, committed by the unlock.
inline void BuildRayCasting(Scene& scene)
{
    scene.LockScene(SceneModificationStructure);
    scene.GetRoot().BuildRayTracingScene();
    scene.UnlockScene(SceneModificationStructure);
}

// The picking ray along +z through (x, y), traced by the scene.
inline sRayHit Pick(Scene& scene, const glm::vec2& at)
{
    sRayHit ray;
    MakeSegmentRay(ray, glm::vec3(at, -5.0f), glm::vec3(at, 5.0f));
    scene.IntersectRay(ray);
    return ray;
}

// The light passing along +z through (x, y) from z = -5 over 10 units, as the shadow computation asks.
inline float Transmission(Scene& scene, const glm::vec2& at, sRayHit* record = nullptr)
{
    sRayHit ray;
    MakeSegmentRay(ray, glm::vec3(at, -5.0f), glm::vec3(at, 5.0f));
    ray.occlusion = 1;
    const float transmission = scene.TraceTransmission(ray, 10.0f);
    if (record)
        *record = ray;
    return transmission;
}
