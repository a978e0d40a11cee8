#pragma once

#include <embree3/rtcore.h>

#include <glm/glm.hpp>

// Ray-casting content built by a test: a unit cube (0 to 1 on each axis) in a scene of its own, entered into
// a top-level scene as an instance, the way a mesh node enters its geometry.
class EmbreeTestScene
{
public:
    // The cube's scene on the device; the caller releases it with rtcReleaseScene.
    static RTCScene MakeUnitCube(RTCDevice device);
    // Attaches an instance of content to topLevel with the transform and user data; returns its geometry id.
    // The top-level scene is not committed.
    static unsigned AttachInstance(RTCDevice device, RTCScene topLevel, RTCScene content, const glm::mat4& transform,
                                   void* userData);
    // Whether a ray from origin along direction hits anything in the committed scene.
    static bool Hits(RTCScene scene, const glm::vec3& origin, const glm::vec3& direction);
};
