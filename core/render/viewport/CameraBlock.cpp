/*
 * Builds a frame's camera block by widening the camera's projection along whichever side of the
 * viewport has room to spare.
 */
#include "render/viewport/CameraBlock.h"

#include <algorithm>
#include <cmath>

float ClampCameraAspect(float aspect)
{
    // NaN fails the comparison and so gives 1e-4, as does minus infinity.
    if (!std::isfinite(aspect))
        return aspect > 0.0f ? 1e4f : 1e-4f;
    return std::min(std::max(aspect, 1e-4f), 1e4f);
}

sCameraBlock MakeCameraBlock(float viewportAspect, float cameraAspect, const glm::mat4& view,
                             const glm::mat4& projection, const glm::mat4& world, float nearDistance, float farDistance)
{
    sCameraBlock block;
    const float a = viewportAspect;
    const float c = ClampCameraAspect(cameraAspect);
    block.viewportAspect = a;
    block.cameraAspect = c;
    // With a = 2 and c = 1 the scale is (2, 1): projection[0][0] is halved and twice the width
    // comes into view.
    block.fitScale = c <= a ? glm::vec2(a / c, 1.0f) : glm::vec2(1.0f, c / a);
    block.view = view;
    block.projection = projection;
    block.projection[0][0] /= block.fitScale.x;
    block.projection[1][1] /= block.fitScale.y;
    block.viewProjection = block.projection * block.view;
    block.eye = glm::vec3(world[3]);
    block.nearDistance = nearDistance;
    block.farDistance = farDistance;
    return block;
}
