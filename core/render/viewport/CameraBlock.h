#pragma once

#include <glm/glm.hpp>

// The camera as one frame draws it: the scene camera's matrices fitted into the viewport, so that the camera's
// framing aspect stays inside and the longer side shows more of the scene.
struct sCameraBlock
{
    float viewportAspect = 1.0f;
    glm::vec2 fitScale{1.0f};
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::vec3 eye{0.0f};
    float nearDistance = 0.1f;
    float farDistance = 1000.0f;
    float cameraAspect = 1.0f;
};

// A camera aspect parameter held to [1e-4, 1e4], as the camera's projection holds it.
float ClampCameraAspect(float aspect);
// The block for a viewport aspect from the camera's matrices, world matrix and aspect parameter.
sCameraBlock MakeCameraBlock(float viewportAspect, float cameraAspect, const glm::mat4& view,
                             const glm::mat4& projection, const glm::mat4& world, float nearDistance,
                             float farDistance);
