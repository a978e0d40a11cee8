#pragma once

#include <embree3/rtcore.h>

#include <glm/glm.hpp>

#include <cstdint>

class Geometry;
class MeshNode;
class RayBatch;

// The record of one ray every ray caster casts with CastRay (picking, placement, ground shadow, lightmap
// baking): Embree's ray and hit, and what the geometries' intersection filter learns of the hit.
struct sRayHit
{
    RTCRayHit rayHit;
    MeshNode* hitMeshNode = nullptr; // user data of the hit instance; null until a hit is resolved
    Geometry* hitGeometry = nullptr; // written by the geometries' intersection filter
    uint8_t occlusion = 0;           // set for shadow and occlusion rays: transmission counts, not the first hit
    uint8_t backFace = 0;            // written by the filter
};

// The context CastRay hands Embree. Embree passes the caller's context pointer to every filter at every
// instance level, so the geometries' intersection filter takes it for this struct to reach the record.
struct sRayContext
{
    explicit sRayContext(sRayHit& ray);

    RTCIntersectContext context; // first: Embree's context pointer is the whole struct's
    sRayHit* record;
};

// Casts the record's ray through the committed scene with rtcIntersect1 and an sRayContext naming the
// record, in the batch's floating-point mode (see RayBatch). Every cast into a scene holding our geometries
// must come through here: their filter reads any context as an sRayContext. May run on any thread,
// concurrently with other casts.
void CastRay(RTCScene scene, sRayHit& ray, const RayBatch& batch);
// One cast in a batch of its own: denormals flushed for the cast only.
void CastRay(RTCScene scene, sRayHit& ray);

// The segment from `from` to `to`: origin from, unit direction, near distance 0, far distance its length,
// every mask bit, time and flags 0, no hit (ids invalid, node and geometry null), occlusion cleared.
void MakeSegmentRay(sRayHit& ray, const glm::vec3& from, const glm::vec3& to);

// The world point of a normalised viewport point: x and y from -1 (left, bottom) to 1 (right, top), z -1 on
// the near plane and 1 on the far plane; (x, y, z, 1) times the inverse view-projection, divided by w.
glm::vec3 UnprojectPoint(const glm::mat4& inverseViewProjection, float x, float y, float z);

// The segment ray from the near to the far plane through the viewport point (x, y).
void MakeViewportRay(sRayHit& ray, const glm::mat4& inverseViewProjection, float x, float y);
