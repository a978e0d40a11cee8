/*
 * Builds segment rays and casts them through an Embree scene. MakeSegmentRay or MakeViewportRay
 * fills an sRayHit, CastRay wraps it in a context the filters can reach, and Embree writes the hit
 * into the same record.
 */
#include "scene/raycast/RayHit.h"

#include "scene/raycast/RayBatch.h"

#include <cstddef>

static_assert(offsetof(sRayContext, context) == 0, "Embree's context pointer must be the sRayContext's");

sRayContext::sRayContext(sRayHit& ray) : record(&ray)
{
    rtcInitIntersectContext(&context);
}

void CastRay(RTCScene scene, sRayHit& ray, const RayBatch&)
{
    sRayContext rayContext(ray);
    rtcIntersect1(scene, &rayContext.context, &ray.rayHit);
}

void CastRay(RTCScene scene, sRayHit& ray)
{
    // Lives until the cast has returned, then restores the thread's floating-point mode.
    const RayBatch batch;
    CastRay(scene, ray, batch);
}

void MakeSegmentRay(sRayHit& ray, const glm::vec3& from, const glm::vec3& to)
{
    const glm::vec3 segment = to - from;
    // The points must differ: a length of 0 would make the direction NaN.
    const float length = glm::length(segment);
    const glm::vec3 direction = segment / length;
    RTCRay& r = ray.rayHit.ray;
    r.org_x = from.x;
    r.org_y = from.y;
    r.org_z = from.z;
    r.tnear = 0.0f;
    r.dir_x = direction.x;
    r.dir_y = direction.y;
    r.dir_z = direction.z;
    r.time = 0.0f;
    // The direction has length 1, so distances along the ray are world units. Embree overwrites
    // tfar with the hit distance, so refill the record before casting again.
    r.tfar = length;
    r.mask = ~0u;
    r.id = 0;
    r.flags = 0;
    RTCHit& hit = ray.rayHit.hit;
    hit.geomID = RTC_INVALID_GEOMETRY_ID;
    hit.primID = RTC_INVALID_GEOMETRY_ID;
    hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    ray.hitMeshNode = nullptr;
    ray.hitGeometry = nullptr;
    ray.occlusion = 0;
    ray.backFace = 0;
}

glm::vec3 UnprojectPoint(const glm::mat4& inverseViewProjection, float x, float y, float z)
{
    const glm::vec4 point = inverseViewProjection * glm::vec4(x, y, z, 1.0f);
    return glm::vec3(point) / point.w;
}

void MakeViewportRay(sRayHit& ray, const glm::mat4& inverseViewProjection, float x, float y)
{
    MakeSegmentRay(ray, UnprojectPoint(inverseViewProjection, x, y, -1.0f),
                   UnprojectPoint(inverseViewProjection, x, y, 1.0f));
}
