/*
 * Computes where pictures and notes land in the viewport. Both placements take the same path: the
 * camera frame is fitted into the viewport, the percent position becomes a view coordinate, the
 * content is shifted inwards and snapped to whole pixels, and ToClip comes last. Up to that step
 * lengths are in half pixels, where a content size in pixels is also the distance from its centre
 * to its edge. PercentToView and ViewToPercent form a pair that has to stay exact in float
 * arithmetic.
 */
#include "scene/annotations/ImagePlacement.h"

#include "geometry/FloatPreimage.h"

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
    // The bracket is the low edge counted from the viewport's low side, and halving it gives
    // pixels. With centre 0, extent 50 and side 101 the edge lies at 25.5, rounds to 26, and the
    // centre moves to 1.
    return 2.0f * std::round((centre - extent + viewportSide) * 0.5f) - viewportSide + extent;
}

// The half-pixel scale of a viewport: a unit there is half a pixel, so dividing by the side gives clip space.
glm::mat4 ToClip(const glm::vec2& viewportSize)
{
    // Divides by the sides, so callers reject an empty viewport first. In a viewport 400 wide, x =
    // 200 becomes 0.5.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / viewportSize, 1.0f));
}

// ViewToPercent searches against this very expression and ViewY's, so even an algebraically equal
// rewrite can change which percent a stored value gives.
float ViewX(float percent)
{
    return percent * 0.02f - 1.0f;
}

float ViewY(float percent)
{
    return 1.0f - percent * 0.02f;
}

} // namespace

glm::vec2 PercentToView(const glm::vec2& percent)
{
    return glm::vec2(ViewX(percent.x), ViewY(percent.y));
}

glm::vec2 ViewToPercent(const glm::vec2& view, int decimals)
{
    // The second arguments are the algebraic inverses, used as starting values: view (0.5, 0.5)
    // gives (75, 25).
    return glm::vec2(FindFloatPreimage(view.x, view.x * 50.0f + 50.0f, decimals, ViewX),
                     FindFloatPreimage(view.y, 50.0f - view.y * 50.0f, decimals, ViewY));
}

glm::vec2 CameraFrameSize(const glm::vec2& viewportSize, float aspect)
{
    // The height limits the frame unless the width it asks for doesn't fit: 400 x 100 at aspect 2
    // gives 200 x 100, while 100 x 400 at aspect 1 gives 100 x 100.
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
        // Compares the aspects by cross-multiplying. A 200 x 100 picture in a 400 x 400 frame has
        // 80000 > 40000, so the width limits it and the size is 400 x 200.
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
    // Also turns away a scale of 0, which would make the matrix singular.
    if (!IsPositive(frame) || !IsPositive(size))
        return false;

    const glm::vec2 ndc = PercentToView(placement.positionPercent);
    const glm::vec2 centre = ndc * frame;

    glm::mat4 m = glm::rotate(glm::mat4(1.0f), placement.angleDeg * DegreesToRadians, glm::vec3(0.0f, 0.0f, 1.0f));
    // The box around the turned picture.
    const glm::vec2 extent(std::fabs(m[0][0]) * size.x + std::fabs(m[1][0]) * size.y,
                           std::fabs(m[1][1]) * size.y + std::fabs(m[0][1]) * size.x);
    // The columns are scaled after the extent is taken, which needs the bare sines and cosines. A
    // 200 x 100 picture turned by 90 degrees has the extent 100 x 200.
    m[0] *= size.x;
    m[1] *= size.y;

    // At 100 % with frame 400 and extent 100 the centre goes to 300, so the edge meets the frame
    // at 400. The clamp stops the inward shift from growing: at 110 % the centre is 480 - 100 =
    // 380 and the picture moves on outwards.
    glm::vec2 t = centre - glm::clamp(ndc, -1.0f, 1.0f) * extent;
    t.x = SnapLowEdge(t.x, extent.x, viewportSize.x);
    t.y = SnapLowEdge(t.y, extent.y, viewportSize.y);
    m[3] = glm::vec4(t, 0.0f, 1.0f);

    // The division by the viewport's sides follows the rotation; the other way round, a turned
    // picture would be skewed in a viewport that isn't square.
    rect.matrix = ToClip(viewportSize) * m;
    // Taken from the position before shift and snap, so it can differ from the middle of the drawn
    // quad.
    rect.centre = centre / viewportSize;
    return true;
}

bool IsInsidePlacedQuad(const glm::mat4& matrix, const glm::vec2& point)
{
    // A singular matrix gives infinities or NaN, which compare false.
    const glm::vec4 local = glm::inverse(matrix) * glm::vec4(point, 0.0f, 1.0f);
    return std::fabs(local.x) < 1.0f && std::fabs(local.y) < 1.0f;
}

bool PlaceNote(const glm::vec2& viewportSize, float aspect, const glm::vec2& positionPercent,
               const glm::vec2& contentSize, glm::mat4& matrix)
{
    if (!IsPositive(viewportSize))
        return false;
    const glm::vec2 box = CameraFrameSize(viewportSize, aspect);
    if (!IsPositive(box))
        return false;
    const glm::vec2 view = PercentToView(positionPercent);
    // The point at x percent across the note meets the point at x percent across the box (likewise y).
    glm::vec2 t = box * view - glm::clamp(view, -1.0f, 1.0f) * contentSize;
    t.x = SnapLowEdge(t.x, contentSize.x, viewportSize.x);
    t.y = SnapLowEdge(t.y, contentSize.y, viewportSize.y);
    // The full size is the scale, not half of it: a note 200 pixels wide runs from -200 to 200
    // half pixels.
    glm::mat4 m = glm::scale(glm::mat4(1.0f), glm::vec3(contentSize, 1.0f));
    m[3] = glm::vec4(t, 0.0f, 1.0f);
    matrix = ToClip(viewportSize) * m;
    return true;
}
