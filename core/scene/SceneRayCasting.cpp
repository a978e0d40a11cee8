#include "scene/Scene.h"

#include "materials/MaterialRenderState.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/raycast/RayBatch.h"
#include "scene/raycast/TextureHit.h"

#include "Loggers.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void EmbreeErrorCallback(void*, RTCError code, const char* message)
{
    static const char* const Names[] = {"none",          "unknown",         "invalid argument", "invalid operation",
                                        "out of memory", "unsupported CPU", "cancelled"};
    const int index = int(code);
    const char* name = index >= 0 && index < int(std::size(Names)) ? Names[index] : "unknown";
    LogError() << QStringLiteral("Embree (%1) error: %2")
                      .arg(QString::fromLatin1(name), message ? QString::fromUtf8(message) : QString());
}

RTCDevice Scene::GetRayDevice() const
{
    return m_rayDevice;
}

RTCScene Scene::GetRayScene() const
{
    return m_rayScene;
}

glm::vec3 Scene::Unproject(float x, float y, float z)
{
    return UnprojectPoint(GetInverseViewProjection(), x, y, z);
}

void Scene::MakeViewportRay(sRayHit& ray, float x, float y)
{
    ::MakeViewportRay(ray, GetInverseViewProjection(), x, y);
}

bool Scene::IntersectRay(sRayHit& ray)
{
    const RayBatch batch;
    return IntersectRay(ray, batch);
}

bool Scene::IntersectRay(sRayHit& ray, const RayBatch& batch)
{
    if (!m_rayScene)
        return false;
    ray.hitMeshNode = nullptr;
    ray.hitGeometry = nullptr;
    ray.backFace = 0;
    CastRay(m_rayScene, ray, batch);
    const RTCHit& hit = ray.rayHit.hit;
    if (hit.geomID == RTC_INVALID_GEOMETRY_ID || hit.primID == RTC_INVALID_GEOMETRY_ID)
        return false;
    ray.hitMeshNode = HitInstanceNode(ray);
    ray.hitGeometry = HitGeometry(ray);
    return true;
}

float Scene::TraceTransmission(sRayHit& ray, float length)
{
    const RayBatch batch;
    return TraceTransmission(ray, length, batch);
}

float Scene::TraceTransmission(sRayHit& ray, float length, const RayBatch& batch)
{
    ray.rayHit.ray.tnear = length * 0.00001f;
    float transmission = 1.0f;
    if (!m_rayScene)
        return transmission;
    do {
        ray.rayHit.ray.tfar = length;
        ray.rayHit.hit.primID = RTC_INVALID_GEOMETRY_ID;
        ray.rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        ray.rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        ray.hitGeometry = nullptr;
        CastRay(m_rayScene, ray, batch);
        if (ray.rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            return transmission;
        MeshNode* node = HitInstanceNode(ray);
        if (!node)
            return transmission;
        ray.hitMeshNode = node;
        if (Geometry* geometry = HitGeometry(ray)) {
            transmission *= GetMaterialTransmission(geometry->GetMaterial(), ray, GetMappedHitTexCoord);
            if (transmission == 0.0f)
                return 0.0f;
        }
        ray.rayHit.ray.tnear = ray.rayHit.ray.tfar * 1.0001f;
    } while (ray.rayHit.ray.tnear < length);
    return transmission;
}

glm::mat4 Scene::GetInverseViewProjection() const
{
    return m_camera.GetInverseViewProjectionMatrix();
}

MeshNode* Scene::HitInstanceNode(const sRayHit& ray) const
{
    const unsigned instance = ray.rayHit.hit.instID[0];
    if (instance == RTC_INVALID_GEOMETRY_ID)
        return nullptr;
    // The filter named the geometry of the last hit it accepted: when its owner's instance is the one hit, the
    // owner is that instance's user data, and Embree need not be asked.
    if (MeshNode* owner = ray.hitGeometry ? ray.hitGeometry->GetOwner() : nullptr;
        owner && owner->GetInstanceId() == instance)
        return owner;
    RTCGeometry geometry = rtcGetGeometry(m_rayScene, instance);
    return geometry ? static_cast<MeshNode*>(rtcGetGeometryUserData(geometry)) : nullptr;
}

Geometry* Scene::HitGeometry(const sRayHit& ray) const
{
    // The filter of every mesh node's geometry writes itself into the record. Only when that geometry
    // belongs to the hit node is the node surely a mesh node (tests enter other content), and the node's own
    // scene then names the geometry of the final hit.
    MeshNode* node = ray.hitMeshNode;
    if (!node || !ray.hitGeometry || ray.hitGeometry->GetOwner() != node || !node->GetRayTracingScene())
        return nullptr;
    // Ids name attached geometries only, so a geometry of the node with the hit's id is the one at that id.
    if (ray.hitGeometry->GetRayGeometryId() == ray.rayHit.hit.geomID)
        return ray.hitGeometry;
    RTCGeometry geometry = rtcGetGeometry(node->GetRayTracingScene(), ray.rayHit.hit.geomID);
    return geometry ? static_cast<Geometry*>(rtcGetGeometryUserData(geometry)) : nullptr;
}
