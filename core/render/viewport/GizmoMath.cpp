/*
 * Turns pointer positions into gizmo hits, dragged matrices and handle values. For the transform
 * gizmo, GizmoAxes and ScreenScale set the directions and size that HitTestGizmo tests the pointer
 * segment against; the handle and point it finds belong in sGizmoDrag, from which DragGizmo later
 * builds the matrix. The handles of decals, pictures and notes work in screen pixels instead, from
 * centre, press and pointer. No state is kept between calls: a drag is worked out afresh from its
 * start values each time, so rounding and snapping do not add up over pointer moves.
 */
#include "render/viewport/GizmoMath.h"

#include "render/GeometricTests.h"

#include "SceneTypes.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Multiplied to turn radians into degrees and divided by for the way back.
constexpr float DegreesPerRadian = 57.29578f;

constexpr float RotationSnapStepRad = 0.7853982f;      // 45 degrees
constexpr float RotationSnapToleranceRad = 0.0872665f; // 5 degrees
constexpr float AngleSnapStepDeg = 45.0f;
constexpr float AngleSnapToleranceDeg = 5.0f;
constexpr float HandleSideStepDeg = 90.0f;
// Decal handles show fully up to 60 degrees between the decal and the view axis and fade out by 90.
constexpr float DecalHandleFadeEndDeg = 90.0f;
// Together with the fade end this places the start of the fade: 3 * (1 - 60 / 90) = 1, so smaller
// angles are clamped to 1, and 75 degrees gives 0.5.
constexpr float DecalHandleFadeRate = 3.0f;

constexpr float MinAxisScaleFactor = 0.1f;
constexpr float MinDecalScaleRatio = 0.5f;
constexpr float MaxDecalScaleRatio = 2.0f;
constexpr float MinPictureScaleRatio = 0.25f;
constexpr float MaxPictureScaleRatio = 4.0f;
// Small pictures are left alone: the fine step would put a scale under 12.5 % on 0.
constexpr float PictureScaleSnapFromPercent = 25.0f;
constexpr float PictureScaleFineAbovePercent = 50.0f;
constexpr float PictureScaleCoarseStepPercent = 100.0f;
constexpr float PictureScaleFineStepPercent = 25.0f;
constexpr float PictureScaleSnapTolerancePercent = 8.0f;

constexpr float FullPercent = 100.0f;
constexpr float PositionSnapStepPercent = 50.0f;
constexpr float PositionSnapTolerancePercent = 2.0f;

float ScreenAngleDeg(const glm::vec2& centrePx, const glm::vec2& pointPx)
{
    // The y difference is centre minus point because screen y grows downward; a point straight
    // above the centre so gives +90, not -90.
    return std::atan2(centrePx.y - pointPx.y, pointPx.x - centrePx.x) * DegreesPerRadian;
}

// The pointer's distance from the centre over the press's, held to [minRatio, maxRatio]; 1 for a press on the
// centre, which gives no length to compare with.
float DistanceRatio(const glm::vec2& centrePx, const glm::vec2& pressPx, const glm::vec2& pointerPx, float minRatio,
                    float maxRatio)
{
    const float pressDistance = glm::length(pressPx - centrePx);
    if (pressDistance <= 0.0f)
        return 1.0f;
    // The clamp acts on the ratio, so callers get limits relative to their start scale, not
    // absolute ones.
    return std::clamp(glm::length(pointerPx - centrePx) / pressDistance, minRatio, maxRatio);
}

// Takes off or adds a single turn, so the input must lie within [-540, 540]; callers ensure that
// with fmod by 360. 270 becomes -90, while 180 and -180 both stay as they are.
float WrapDegrees(float angleDeg)
{
    if (angleDeg > 180.0f)
        return angleDeg - 360.0f;
    if (angleDeg < -180.0f)
        return angleDeg + 360.0f;
    return angleDeg;
}

// A position in percent moved by move over span pixels: held to [0, 100] and with snap put on 0, 50 or 100 when
// near. A span that is not positive gives no scale, so that axis keeps its start.
glm::vec2 DragPercent(const glm::vec2& startPercent, const glm::vec2& movePx, const glm::vec2& spanPx, bool snap)
{
    glm::vec2 percent = startPercent;
    for (int i = 0; i < 2; ++i) {
        // Written as a negated comparison so that NaN is skipped too.
        if (!(spanPx[i] > 0.0f))
            continue;
        // Clamped before snapping. From 40 %, 45 pixels over a span of 500 give 49, which snap
        // then puts on 50.
        float value = std::clamp(startPercent[i] + movePx[i] * FullPercent / spanPx[i], 0.0f, FullPercent);
        if (snap)
            value = SnapToMultiple(value, PositionSnapStepPercent, PositionSnapTolerancePercent);
        percent[i] = value;
    }
    return percent;
}

glm::vec3 Translation(const glm::mat4& matrix)
{
    // glm matrices are column-major, so the fourth column holds the translation.
    return glm::vec3(matrix[3]);
}

glm::mat4 DragMove(const sGizmoDrag& drag, const sPointerSegment& pointer)
{
    const int axis = HandleAxis(drag.gizmoMode, drag.handle);
    const glm::vec3 a = drag.axes.axis[axis];
    const glm::vec3 start = Translation(drag.startMatrix);
    glm::vec3 point(0.0f);
    const bool met = drag.handle < GizmoPlaneHandle
                         ? IntersectRaySegment(pointer.start, pointer.end, start, a, 0.0f, 0.0f, point)
                         : IntersectSegmentPlane(pointer.start, pointer.end, start, a, point);
    glm::mat4 matrix = drag.startMatrix;
    // Points are relative to the start position. Subtracting the press's point keeps the gizmo
    // from jumping to the pointer: pressed 30 along the axis and now at 50, it moves by 20. Only
    // the translation column changes, so rotation and scale survive.
    if (met)
        matrix[3] = glm::vec4(start + point - drag.startHandlePoint, 1.0f);
    return matrix;
}

// The turn that brings the start matrix's column least aligned with the axis onto a 45-degree direction from the
// next gizmo axis, when angle brings it within the tolerance of one.
float SnapRotation(const sGizmoDrag& drag, int axis, float angleRad)
{
    const glm::vec3 a = drag.axes.axis[axis];
    const glm::vec3 next = drag.axes.axis[(axis + 1) % 3];
    glm::vec3 least(0.0f);
    // The column least aligned with the axis has the longest projection onto the ring's plane,
    // hence the steadiest direction to measure. The strict comparison below keeps the first column
    // on a tie.
    float leastCos = std::numeric_limits<float>::max();
    for (int c = 0; c < 3; ++c) {
        const glm::vec3 column(drag.startMatrix[c]);
        const float length = glm::length(column);
        if (length <= 0.0f)
            continue;
        const float cosine = std::abs(glm::dot(column / length, a));
        if (cosine < leastCos) {
            leastCos = cosine;
            least = column / length;
        }
    }
    const glm::vec3 inPlane = least - a * glm::dot(least, a);
    const float length = glm::length(inPlane);
    // Reached when no column has length or the chosen one is parallel to the axis: there is no
    // direction to snap, so the turn stays free.
    if (!(length > 0.0f))
        return angleRad;
    const glm::vec3 r = inPlane / length;
    // The column's signed angle from the next axis, counted about the ring's axis, plus the
    // pointer's turn: where the column would end without snapping.
    const float total = std::atan2(glm::dot(glm::cross(next, r), a), glm::dot(next, r)) + angleRad;
    // Snapping applies to the final direction, and its correction is added to the turn. A column
    // starting at 10 degrees and turned by 33 would end at 43; it goes to 45, so 35 is returned.
    return angleRad + SnapToMultiple(total, RotationSnapStepRad, RotationSnapToleranceRad) - total;
}

glm::mat4 DragRotate(const sGizmoDrag& drag, const sPointerSegment& pointer, bool snap)
{
    const int axis = HandleAxis(drag.gizmoMode, drag.handle);
    const glm::vec3 a = drag.axes.axis[axis];
    const glm::vec3 position = Translation(drag.startMatrix);
    glm::vec3 crossing(0.0f);
    if (!IntersectSegmentPlane(pointer.start, pointer.end, position, a, crossing))
        return drag.startMatrix;
    const float length = glm::length(crossing);
    // A pointer exactly on the centre has no direction, and normalising it would divide by zero.
    if (!(length > 0.0f))
        return drag.startMatrix;
    const glm::vec3 d = crossing / length;
    const glm::vec3 from = drag.startHandlePoint;
    // The press's point must be a unit vector, as HitRotateHandles stores it. Rounding can still
    // push the dot product just past 1, where acos would give NaN.
    float angle = std::acos(std::clamp(glm::dot(from, d), -1.0f, 1.0f));
    // acos yields only 0 to 180 degrees; the cross product against the axis tells which way round
    // the turn went.
    if (glm::dot(glm::cross(from, d), a) < 0.0f)
        angle = -angle;
    if (snap)
        angle = SnapRotation(drag, axis, angle);
    // Moves the gizmo position to the origin, turns, and moves back, so the position itself stays
    // fixed. Applied from the left because the axis is given in world space.
    const glm::mat4 about = glm::translate(glm::mat4(1.0f), position) * glm::rotate(glm::mat4(1.0f), angle, a) *
                            glm::translate(glm::mat4(1.0f), -position);
    return about * drag.startMatrix;
}

glm::mat4 DragScale(const sGizmoDrag& drag, const sPointerSegment& pointer, float pointerY)
{
    if (drag.handle == ScaleCentreHandle) {
        const float f = ScreenUnitsPerPixel * (drag.pressY - pointerY) / GizmoAxisLength;
        // The two branches meet at 1 and the factor stays above zero however far the pointer goes.
        // Equal moves are reciprocal: 50 pixels up give 1.5, 50 pixels down give 1 / 1.5.
        const float factor = f >= 0.0f ? 1.0f + f : 1.0f / (1.0f - f);
        return glm::scale(drag.startMatrix, glm::vec3(factor));
    }
    const int axis = HandleAxis(drag.gizmoMode, drag.handle);
    const glm::vec3 a = drag.axes.axis[axis];
    glm::vec3 q(0.0f);
    if (!IntersectRaySegment(pointer.start, pointer.end, Translation(drag.startMatrix), a, 0.0f, 0.0f, q))
        return drag.startMatrix;
    glm::vec3 factors(1.0f);
    // With a screen scale of 0.01 the axis is 2 units long, so moving 1 unit outward gives 1.5.
    // Pulling 3 units inward would give -0.5; the floor prevents mirroring and a collapsed matrix
    // that has no inverse.
    factors[axis] = std::max(MinAxisScaleFactor,
                             1.0f + glm::dot(q - drag.startHandlePoint, a) / (GizmoAxisLength * drag.screenScale));
    // glm::scale multiplies from the right and so stretches the matrix's own columns, which is why
    // the drag's axes have to be the local ones.
    return glm::scale(drag.startMatrix, factors);
}

// The segment is taken by value because each hit shortens this copy; the caller's segment stays
// whole.
sGizmoHit HitMoveHandles(const glm::vec3& position, const sGizmoAxes& axes, float s, sPointerSegment pointer)
{
    sGizmoHit hit;
    for (int axis = 0; axis < 3; ++axis) {
        glm::vec3 point(0.0f);
        if (IntersectRaySegment(pointer.start, pointer.end, position, axes.axis[axis], GizmoAxisLength * s,
                                GizmoAxisGap * s, point)) {
            hit = {axis, point};
            pointer.end = position + point;
        }
        if (IntersectSegmentPlane(pointer.start, pointer.end, position, axes.axis[axis], point)) {
            // The plane's square lies between the other two axes, in their positive quarter: for
            // handle 4, whose normal is Y, u runs along Z and v along X.
            const float u = glm::dot(point, axes.axis[(axis + 1) % 3]);
            const float v = glm::dot(point, axes.axis[(axis + 2) % 3]);
            const float size = GizmoPlaneSize * s;
            if (u > 0.0f && u < size && v > 0.0f && v < size) {
                hit = {GizmoPlaneHandle + axis, point};
                pointer.end = position + point;
            }
        }
    }
    return hit;
}

sGizmoHit HitRotateHandles(const glm::vec3& position, const sGizmoAxes& axes, float s, sPointerSegment pointer)
{
    sGizmoHit hit;
    for (int axis = 0; axis < 3; ++axis) {
        glm::vec3 point(0.0f);
        if (!IntersectSegmentPlane(pointer.start, pointer.end, position, axes.axis[axis], point))
            continue;
        const float distance = glm::length(point);
        if (distance > GizmoRingInnerRadius * s && distance < GizmoRingOuterRadius * s) {
            // The inner radius is above zero for a positive scale, so the division is sound.
            // DragRotate needs this unit direction for its angle.
            hit = {axis, point / distance};
            pointer.end = position + point;
        }
    }
    return hit;
}

sGizmoHit HitScaleHandles(const glm::vec3& position, const sGizmoAxes& axes, float s, const sPointerSegment& pointer)
{
    // The boxes are square in the gizmo's axes: test the segment there.
    const glm::mat3 frame(axes.axis[0], axes.axis[1], axes.axis[2]);
    // Axes taken from a skewed matrix can be parallel or fall in one plane, and then the frame has
    // no inverse.
    if (glm::determinant(frame) == 0.0f)
        return {};
    // A true inverse rather than a transpose, since normalised columns need not be at right angles
    // to each other.
    const glm::mat3 toFrame = glm::inverse(frame);
    const glm::vec3 start = toFrame * (pointer.start - position);
    const glm::vec3 end = toFrame * (pointer.end - position);
    const glm::vec3 halfSize(ScaleBoxHalfSize * s);

    sGizmoHit hit;
    // Positions count as fractions of the segment, so only a result below 1 is a hit, and equal
    // ones go to the lower handle number.
    float nearest = 1.0f;
    for (int handle = 0; handle <= ScaleCentreHandle; ++handle) {
        glm::vec3 centre(0.0f);
        // The centre box keeps the origin; its number, 3, would also index past the vector.
        if (handle != ScaleCentreHandle)
            centre[handle] = ScaleBoxDistance * s;
        const float t = IntersectSegmentBox(start, end, sBoundingBox{centre - halfSize, centre + halfSize});
        if (t < nearest) {
            nearest = t;
            hit.handle = handle;
        }
    }
    if (hit.handle == NoHandle)
        return hit;
    // The change of frame is affine and preserves fractions along the segment, so the value found
    // there holds in world space.
    hit.handlePoint = pointer.start + nearest * (pointer.end - pointer.start) - position;
    // Replaces the point on the box's surface by one on the axis, found the same way as in
    // DragScale, so that a drag starts at factor 1.
    if (hit.handle != ScaleCentreHandle)
        IntersectRaySegment(pointer.start, pointer.end, position, axes.axis[hit.handle], 0.0f, 0.0f, hit.handlePoint);
    return hit;
}

} // namespace

glm::vec2 ScreenToViewportNdc(const glm::vec2& pointPx, const glm::vec2& viewportSizePx)
{
    // In an 800 by 600 viewport, (400, 150) becomes (0, 0.5). Both sizes must be non-zero.
    return {2.0f * pointPx.x / viewportSizePx.x - 1.0f, 1.0f - 2.0f * pointPx.y / viewportSizePx.y};
}

glm::vec2 ScreenToCameraNdc(const glm::vec2& pointPx, const glm::vec2& viewportSizePx, const glm::vec2& fitScale)
{
    return ScreenToViewportNdc(pointPx, viewportSizePx) * fitScale;
}

glm::vec2 ViewportNdcToScreen(const glm::vec2& ndc, const glm::vec2& viewportSizePx)
{
    // The inverse of ScreenToViewportNdc: (0, 0.5) in 800 by 600 goes back to (400, 150).
    return {(ndc.x * 0.5f + 0.5f) * viewportSizePx.x, (0.5f - ndc.y * 0.5f) * viewportSizePx.y};
}

bool ProjectToViewportNdc(const glm::mat4& viewProjection, const glm::vec3& worldPoint, glm::vec2& ndc)
{
    const glm::vec4 clip = viewProjection * glm::vec4(worldPoint, 1.0f);
    // Dividing by a w of zero or less would give no usable point or mirror one from behind the
    // camera.
    if (!(clip.w > 0.0f))
        return false;
    ndc = glm::vec2(clip) / clip.w;
    return true;
}

float ScreenScale(const glm::mat4& viewProjection, const glm::mat4& projection, const glm::vec3& worldPoint,
                  float viewportWidthPx)
{
    const float pixelsPerUnit = viewportWidthPx * projection[0][0];
    if (pixelsPerUnit == 0.0f)
        return 0.0f;
    // Half a pixel is 1 / width in NDC, and a world length shows as length * projection[0][0] / w.
    // With width 1000, x scale 1 and w 10 this gives 0.01, so an axis of 200 * 0.01 = 2 units
    // spans 0.2 NDC, or 100 pixels.
    return (viewProjection * glm::vec4(worldPoint, 1.0f)).w / pixelsPerUnit;
}

bool IsNearScreenPoint(const glm::vec2& pointerPx, const glm::vec2& pointPx, float radiusPx)
{
    return glm::length(pointerPx - pointPx) < radiusPx;
}

bool IsBeyondDragThreshold(const glm::ivec2& pressPx, const glm::ivec2& pointerPx)
{
    // The larger of the two moves decides, not the distance: (3, 3) is still a click, (4, 0) a
    // drag.
    const glm::ivec2 move = glm::abs(pointerPx - pressPx);
    return std::max(move.x, move.y) > DragThresholdPx;
}

bool UsesLocalAxes(int gizmoMode, bool altDown)
{
    return altDown || gizmoMode == GizmoScale;
}

sGizmoAxes GizmoAxes(const glm::mat4& matrix, bool local)
{
    sGizmoAxes axes;
    if (!local)
        return axes;
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 column(matrix[i]);
        const float length = glm::length(column);
        if (length > 0.0f)
            axes.axis[i] = column / length;
    }
    return axes;
}

int HandleAxis(int gizmoMode, int handle)
{
    if (handle < 0)
        return -1;
    switch (gizmoMode) {
    case GizmoMove:
    case GizmoCameraTarget:
        // The remainder maps planes 3, 4 and 5 to their normals 0, 1 and 2.
        return handle < GizmoPlaneHandle + 3 ? handle % 3 : -1;
    case GizmoRotate:
        return handle < 3 ? handle : -1;
    case GizmoScale:
        return handle < ScaleCentreHandle ? handle : -1;
    default:
        return -1;
    }
}

bool HandleUsesAxis(int gizmoMode, int handle, int axis)
{
    const int own = HandleAxis(gizmoMode, handle);
    if (own < 0)
        return false;
    // The mode has to be checked because handle 3 is a plane in the move modes but the centre box
    // in scale mode.
    const bool plane = handle >= GizmoPlaneHandle && (gizmoMode == GizmoMove || gizmoMode == GizmoCameraTarget);
    // A plane drives the two axes other than its normal: handle 3 drives Y and Z.
    return plane ? own != axis : own == axis;
}

sGizmoHit HitTestGizmo(int gizmoMode, const glm::vec3& position, const sGizmoAxes& axes, float screenScale,
                       const sPointerSegment& pointer)
{
    if (!(screenScale > 0.0f))
        return {};
    switch (gizmoMode) {
    case GizmoMove:
    case GizmoCameraTarget:
        return HitMoveHandles(position, axes, screenScale, pointer);
    case GizmoRotate:
        return HitRotateHandles(position, axes, screenScale, pointer);
    case GizmoScale:
        return HitScaleHandles(position, axes, screenScale, pointer);
    default:
        return {};
    }
}

glm::mat4 DragGizmo(const sGizmoDrag& drag, const sPointerSegment& pointer, float pointerY, bool snap)
{
    // HandleAxis gives -1 for the centre box as well, so it needs its own way past the check
    // below.
    const bool centre = drag.gizmoMode == GizmoScale && drag.handle == ScaleCentreHandle;
    if (!(drag.screenScale > 0.0f) || (!centre && HandleAxis(drag.gizmoMode, drag.handle) < 0))
        return drag.startMatrix;
    switch (drag.gizmoMode) {
    case GizmoRotate:
        return DragRotate(drag, pointer, snap);
    case GizmoScale:
        return DragScale(drag, pointer, pointerY);
    // Only the move and camera target modes arrive here; for the rest HandleAxis has already
    // returned -1.
    default:
        return DragMove(drag, pointer);
    }
}

float SnapToMultiple(float value, float step, float tolerance)
{
    // The tolerance is inclusive: with step 100 and tolerance 8, 92 becomes 100 and 91 stays.
    const float nearest = std::round(value / step) * step;
    return std::abs(value - nearest) <= tolerance ? nearest : value;
}

glm::vec2 RotateHandlePoint(const glm::vec2& centrePx, float angleDeg)
{
    const float angle = angleDeg / DegreesPerRadian;
    // The sine is negated for downward y, so 90 degrees puts the handle above the centre, matching
    // ScreenAngleDeg.
    return centrePx + RotateHandleOffsetPx * glm::vec2(std::cos(angle), -std::sin(angle));
}

float PictureHandleAngleOffset(const glm::vec2& centrePx, const glm::vec2& pointerPx, float pictureAngleDeg)
{
    // Wrapping must come before rounding: a pointer at 170 and a picture at -170 differ by 340,
    // which wraps to -20 and rounds to side 0 instead of 360.
    const float relative = WrapDegrees(std::fmod(ScreenAngleDeg(centrePx, pointerPx) - pictureAngleDeg, 360.0f));
    return std::round(relative / HandleSideStepDeg) * HandleSideStepDeg;
}

float DecalHandleOpacity(float facingCos)
{
    if (!(facingCos > 0.0f))
        return 0.0f;
    // Cosines slightly above 1 from rounding would make acos return NaN.
    const float angleDeg = std::acos(std::min(facingCos, 1.0f)) * DegreesPerRadian;
    return std::clamp(DecalHandleFadeRate * (1.0f - angleDeg / DecalHandleFadeEndDeg), 0.0f, 1.0f);
}

sRotateScale DragDecalRotateScale(const glm::vec2& centrePx, const glm::vec2& pressPx, const glm::vec2& pointerPx,
                                  float startScale, bool snap)
{
    sRotateScale result;
    // The direction to the pointer is the new angle itself, not a change since the press; the
    // press point only affects the scale.
    result.angleDeg = ScreenAngleDeg(centrePx, pointerPx);
    if (snap)
        result.angleDeg = SnapToMultiple(result.angleDeg, AngleSnapStepDeg, AngleSnapToleranceDeg);
    result.scale = DistanceRatio(centrePx, pressPx, pointerPx, MinDecalScaleRatio, MaxDecalScaleRatio) * startScale;
    return result;
}

sRotateScale DragPictureRotateScale(const glm::vec2& centrePx, const glm::vec2& pressPx, const glm::vec2& pointerPx,
                                    float handleAngleOffsetDeg, float startScalePercent, bool snap)
{
    sRotateScale result;
    // With the handle on the 90-degree side, a pointer at 132 means a picture angle of 42, which
    // snap puts on 45.
    float angle = std::fmod(ScreenAngleDeg(centrePx, pointerPx) - handleAngleOffsetDeg, 360.0f);
    if (snap)
        angle = SnapToMultiple(angle, AngleSnapStepDeg, AngleSnapToleranceDeg);
    // Wrapped after snapping, which can reach a full turn: 358 snaps to 360 and ends as 0.
    result.angleDeg = WrapDegrees(angle);

    float scale =
        DistanceRatio(centrePx, pressPx, pointerPx, MinPictureScaleRatio, MaxPictureScaleRatio) * startScalePercent;
    if (snap && scale >= PictureScaleSnapFromPercent) {
        // Exactly 50 still takes the fine step. So 45 goes to 50 and 94 to 100, while 70 stays,
        // being 30 away from 100.
        const float step =
            scale > PictureScaleFineAbovePercent ? PictureScaleCoarseStepPercent : PictureScaleFineStepPercent;
        scale = SnapToMultiple(scale, step, PictureScaleSnapTolerancePercent);
    }
    result.scale = scale;
    return result;
}

glm::vec2 DragPicturePosition(const glm::vec2& startPercent, const glm::vec2& movePx, const glm::vec2& frameSizePx,
                              bool snap)
{
    return DragPercent(startPercent, movePx, frameSizePx, snap);
}

glm::vec2 DragNotePosition(const glm::vec2& startPercent, const glm::vec2& movePx, const glm::vec2& frameSizePx,
                           const glm::vec2& noteSizePx, bool snap)
{
    // In a frame 1000 wide a note 200 wide has 800 pixels of travel, so a move of 400 adds 50 %.
    return DragPercent(startPercent, movePx, frameSizePx - noteSizePx, snap);
}
