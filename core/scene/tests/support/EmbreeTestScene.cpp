/*
 * Builds small Embree scenes for tests and asks whether a ray hits them. A unit cube is made as a
 * committed scene, can be placed in a top-level scene through an instance with its own transform,
 * and Hits then traces one ray. AttachInstance does not commit the top-level scene, so the caller
 * must do that after attaching and before tracing.
 */
#include "EmbreeTestScene.h"

#include <cfloat>

RTCScene EmbreeTestScene::MakeUnitCube(RTCDevice device)
{
    RTCScene scene = rtcNewScene(device);
    RTCGeometry cube = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(cube, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                 3 * sizeof(float), 8));
    for (int corner = 0; corner < 8; ++corner) {
        // The three low bits of the corner number are its x, y and z: corner 5, binary 101, lies
        // at (1, 0, 1).
        vertices[3 * corner + 0] = float(corner & 1);
        vertices[3 * corner + 1] = float((corner >> 1) & 1);
        vertices[3 * corner + 2] = float((corner >> 2) & 1);
    }
    // Two triangles per face, wound outwards.
    static const unsigned Faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                          {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(cube, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(unsigned), 12));
    for (int triangle = 0; triangle < 12; ++triangle) {
        for (int corner = 0; corner < 3; ++corner)
            indices[3 * triangle + corner] = Faces[triangle][corner];
    }
    rtcCommitGeometry(cube);
    rtcAttachGeometry(scene, cube);
    // The scene holds its own reference since the attach, so this release leaves the cube alive.
    // The returned scene is the caller's to release.
    rtcReleaseGeometry(cube);
    rtcCommitScene(scene);
    return scene;
}

unsigned EmbreeTestScene::AttachInstance(RTCDevice device, RTCScene topLevel, RTCScene content,
                                         const glm::mat4& transform, void* userData)
{
    RTCGeometry instance = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_INSTANCE);
    rtcSetGeometryInstancedScene(instance, content);
    // glm stores its columns one after another, which is the layout named here.
    rtcSetGeometryTransform(instance, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, &transform[0][0]);
    rtcSetGeometryUserData(instance, userData);
    rtcCommitGeometry(instance);
    const unsigned id = rtcAttachGeometry(topLevel, instance);
    rtcReleaseGeometry(instance);
    return id;
}

bool EmbreeTestScene::Hits(RTCScene scene, const glm::vec3& origin, const glm::vec3& direction)
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rayHit{};
    rayHit.ray.org_x = origin.x;
    rayHit.ray.org_y = origin.y;
    rayHit.ray.org_z = origin.z;
    rayHit.ray.dir_x = direction.x;
    rayHit.ray.dir_y = direction.y;
    rayHit.ray.dir_z = direction.z;
    rayHit.ray.tnear = 0.0f;
    rayHit.ray.tfar = FLT_MAX;
    rayHit.ray.mask = ~0u;
    // A miss leaves this value untouched, so the comparison at the end tells a hit from a miss.
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rayHit.hit.primID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &context, &rayHit);
    return rayHit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
}
