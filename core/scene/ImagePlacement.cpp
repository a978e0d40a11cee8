/*
 * Computes where a picture lands on the viewport: fitted to the camera frame, scaled, turned,
 * positioned by percentages and snapped to whole pixels. PlaceImage works in half-pixels from the
 * viewport's centre, so a picture's full size in pixels serves as its half extent, and dividing by
 * the viewport size gives clip coordinates.
 */
#include "scene/ImagePlacement.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr float DegreesToRadians = 0.017453292f;

bool IsPositive(const glm::vec2& size)
{
    // Also false for NaN.
    return size.x > 0.0f && size.y > 0.0f;
}

// The half-pixel coordinate of a box's low edge moved to the nearest whole pixel; the box keeps its extent.
float SnapLowEdge(float centre, float extent, float viewportSide)
{
    // For centre 0, extent 101 and side 800 the low edge is at pixel 349.5; it rounds to 350 and
    // the centre becomes 1.
    return 2.0f * std::round((centre - extent + viewportSide) * 0.5f) - viewportSide + extent;
}

} // namespace

glm::vec2 CameraFrameSize(const glm::vec2& viewportSize, float aspect)
{
    // An 800 x 600 viewport gives 800 x 400 for aspect 2 and 600 x 600 for aspect 1.
    if (viewportSize.y * aspect > viewportSize.x)
        return glm::vec2(viewportSize.x, viewportSize.x / aspect);
    return glm::vec2(viewportSize.y * aspect, viewportSize.y);
}

glm::vec2 ImageDrawnSize(const glm::vec2& pictureSize, const glm::vec2& frameSize, const sImagePlacement& placement)
{
    if (!IsPositive(pictureSize))
        return glm::vec2(0.0f);
    glm::vec2 size = pictureSize;
    if (placement.resizeWithViewport) {
        if (frameSize.y * pictureSize.x > frameSize.x * pictureSize.y)
            size = glm::vec2(frameSize.x, frameSize.x * pictureSize.y / pictureSize.x);
        else
            size = glm::vec2(frameSize.y * pictureSize.x / pictureSize.y, frameSize.y);
    }
    return size * placement.scale;
}

bool PlaceImage(const glm::vec2& viewportSize, float aspect, const glm::vec2& pictureSize,
                const sImagePlacement& placement, sImageScreenRect& rect)
{
    if (!IsPositive(viewportSize))
        return false;
    const glm::vec2 frame = CameraFrameSize(viewportSize, aspect);
    const glm::vec2 size = ImageDrawnSize(pictureSize, frame, placement);
    if (!IsPositive(frame) || !IsPositive(size))
        return false;

    // Percentages run from the top left: (0, 0) gives (-1, 1) and (100, 100) gives (1, -1).
    const glm::vec2 ndc(placement.positionPercent.x * 0.02f - 1.0f, 1.0f - placement.positionPercent.y * 0.02f);
    const glm::vec2 centre = ndc * frame;

    glm::mat4 m = glm::rotate(glm::mat4(1.0f), placement.angleDeg * DegreesToRadians, glm::vec3(0.0f, 0.0f, 1.0f));
    // The box around the turned picture.
    const glm::vec2 extent(std::fabs(m[0][0]) * size.x + std::fabs(m[1][0]) * size.y,
                           std::fabs(m[1][1]) * size.y + std::fabs(m[0][1]) * size.x);
    // Scaled only now, since the extent above needs the pure rotation.
    m[0] *= size.x;
    m[1] *= size.y;

    // Slides the box inwards so that 0 and 100 percent align its edges with the frame's: for a
    // frame of 800 and an extent of 100, 0 percent gives -700.
    glm::vec2 t = centre - glm::clamp(ndc, -1.0f, 1.0f) * extent;
    t.x = SnapLowEdge(t.x, extent.x, viewportSize.x);
    t.y = SnapLowEdge(t.y, extent.y, viewportSize.y);
    m[3] = glm::vec4(t, 0.0f, 1.0f);

    const glm::mat4 toClip = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / viewportSize, 1.0f));
    rect.matrix = toClip * m;
    rect.centre = centre / viewportSize;
    return true;
}
