/*
 * Turns pixels, normals and sizes into the values annotations are stored with. The two percent
 * functions share PercentAlong and differ in the span they pass it; the rest stand alone and keep
 * no state.
 */
#include "scene/annotations/AnnotationPlacement.h"

#include "geometry/BoundingBox.h"
#include "scene/annotations/ImagePlacement.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

// The pixel's offset from the viewport's centre over the span that reaches from 0 to 100 percent.
float PercentAlong(int pixel, float viewportSide, float span)
{
    // With a side of 200 and a span of 100, pixel 50 gives 0, pixel 100 gives 0.5 and pixel 150
    // gives 1.
    const float fraction = (2.0f * float(pixel) - viewportSide) / span * 0.5f + 0.5f;
    // A frame without area (an empty viewport) gives no fraction: the centre.
    if (std::isnan(fraction))
        return 50.0f;
    // The NaN test has to come first, because clamp would hand a NaN through.
    return std::clamp(fraction, 0.0f, 1.0f) * 100.0f;
}

} // namespace

glm::vec2 PixelToViewportPoint(int px, int py, int width, int height, float aspect)
{
    const float w = float(width);
    const float h = float(height);
    const float ratio = w / h;
    const float x = 2.0f * float(px) / w - 1.0f;
    const float y = 1.0f - 2.0f * float(py) / h;
    // In a 200 x 100 viewport with aspect 1, pixel x 150 gives 0.5 * 2 / 1 = 1, the frame's right
    // edge; pixels beyond it exceed 1.
    if (aspect <= ratio)
        return {x * ratio / aspect, y};
    return {x, y * aspect / ratio};
}

glm::vec3 NormalInNodeAxes(const glm::mat4& world, const glm::vec3& worldNormal)
{
    // The result is not normalized: a node scaled by 2 doubles it.
    return {glm::dot(glm::vec3(world[0]), worldNormal), glm::dot(glm::vec3(world[1]), worldNormal),
            glm::dot(glm::vec3(world[2]), worldNormal)};
}

glm::vec3 RotationFacingNormal(const glm::vec3& n)
{
    // Straight up, (0, 0, 1), gives yaw 0 and pitch 90.
    const float yaw = std::atan2(n.y, n.x) * kDegreesPerRadian;
    const float pitch = std::atan2(n.z, std::sqrt(n.x * n.x + n.y * n.y)) * kDegreesPerRadian;
    return {0.0f, pitch, yaw};
}

glm::vec2 NotePositionPercent(int px, int py, const glm::vec2& viewportSize, float aspect)
{
    const glm::vec2 frame = CameraFrameSize(viewportSize, aspect);
    return {PercentAlong(px, viewportSize.x, frame.x), PercentAlong(py, viewportSize.y, frame.y)};
}

glm::vec2 WatermarkPositionPercent(int px, int py, const glm::vec2& viewportSize, float aspect,
                                   const glm::vec2& pictureSize)
{
    const glm::vec2 frame = CameraFrameSize(viewportSize, aspect);
    sImagePlacement fitted;
    fitted.resizeWithViewport = true;
    const glm::vec2 size = ImageDrawnSize(pictureSize, frame, fitted);
    // With frame and viewport 400 wide and a fitted width of 80, the span is 380: pixel 10 gives 0
    // and pixel 390 gives 100.
    return {PercentAlong(px, viewportSize.x, frame.x - 0.25f * size.x),
            PercentAlong(py, viewportSize.y, frame.y - 0.25f * size.y)};
}

float LargestWorldExtent(const sBoundingBox& box, const glm::mat4& world)
{
    if (IsEmpty(box))
        return 0.0f;
    const sBoundingBox carried = Carry(box, world);
    const glm::vec3 extent = carried.max - carried.min;
    return std::max({extent.x, extent.y, extent.z});
}

float DecalLevelOfDetail(const glm::vec2& decalSize, float largestExtent)
{
    const float level = std::max(decalSize.x, decalSize.y) / (0.125f * largestExtent);
    // Written as a negation so that NaN, from a zero size over a zero extent, also ends at 1.
    if (!(level > 1.0f))
        return 1.0f;
    return std::min(level, 32.0f);
}

float DecalOffset(float farPlane)
{
    return farPlane * 0.000025f;
}
