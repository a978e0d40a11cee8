/*
 * Converts a viewport pixel to a camera-frame point, and a surface normal to node axes or to
 * callout angles, without keeping state.
 */
#include "scene/AnnotationPlacement.h"

#include <cmath>

namespace {
constexpr float kDegreesPerRadian = 57.29578f;
}

glm::vec2 PixelToViewportPoint(int px, int py, int width, int height, float aspect)
{
    const float w = float(width);
    const float h = float(height);
    const float ratio = w / h;
    const float x = 2.0f * float(px) / w - 1.0f;
    const float y = 1.0f - 2.0f * float(py) / h;
    // A camera no wider than the viewport fills its height, so only x is stretched: at 400 x 200
    // with aspect 1, pixel x 300 gives 0.5 * 2 / 1 = 1, the frame's right edge.
    if (aspect <= ratio)
        return {x * ratio / aspect, y};
    return {x, y * aspect / ratio};
}

glm::vec3 NormalInNodeAxes(const glm::mat4& world, const glm::vec3& worldNormal)
{
    return {glm::dot(glm::vec3(world[0]), worldNormal), glm::dot(glm::vec3(world[1]), worldNormal),
            glm::dot(glm::vec3(world[2]), worldNormal)};
}

glm::vec3 RotationFacingNormal(const glm::vec3& n)
{
    const float yaw = std::atan2(n.y, n.x) * kDegreesPerRadian;
    const float pitch = std::atan2(n.z, std::sqrt(n.x * n.x + n.y * n.y)) * kDegreesPerRadian;
    return {0.0f, pitch, yaw};
}
