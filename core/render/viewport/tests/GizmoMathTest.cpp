/*
 * Exercises the viewport's handle arithmetic without a renderer: converting between pixels and
 * normalized coordinates, finding the gizmo handle under the pointer, and turning a drag into a
 * new matrix, angle, scale or position. The gizmo tests follow the path of a real drag: a pointer
 * segment goes through the hit test, its handle and handle point are stored in a drag record
 * together with the screen scale, and a second segment yields the moved matrix. Decal, picture and
 * note drags work in screen pixels instead. Most cases are table rows whose expected values follow
 * from simple distances and angles.
 */
#include "render/viewport/GizmoMath.h"

#include "render/viewport/CameraBlock.h"
#include "scene/annotations/AnnotationPlacement.h"
#include "scene/raycast/RayHit.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <string>

namespace {

constexpr float RadiansPerDegree = 0.017453292f;

// A camera 10 units in front of the origin looking down -z, so that screen right is world +x and screen up world
// +y, over an 800 x 600 viewport whose fit scale is 1. The gizmo sits at the origin, the screen's centre.
struct sView
{
    glm::vec2 size{800.0f, 600.0f};
    glm::vec2 centre{400.0f, 300.0f};
    glm::mat4 projection = glm::perspective(45.0f * RadiansPerDegree, 800.0f / 600.0f, 0.1f, 100.0f);
    glm::mat4 viewProjection =
        projection * glm::lookAt(glm::vec3(0.0f, 0.0f, 10.0f), glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));

    // The scale is the world length of half a pixel at the point's depth, so a drag of 50 pixels
    // appears below as 100 times the scale.
    float Scale(const glm::vec3& point = glm::vec3(0.0f)) const
    {
        return ScreenScale(viewProjection, projection, point, size.x);
    }

    // Runs from the near plane (depth -1) to the far plane (depth 1) through the pixel. The fit
    // scale of 1 means the camera frame fills the viewport.
    sPointerSegment Pointer(const glm::vec2& pointPx) const
    {
        const glm::mat4 inverse = glm::inverse(viewProjection);
        const glm::vec2 ndc = ScreenToCameraNdc(pointPx, size, glm::vec2(1.0f));
        return {UnprojectPoint(inverse, ndc.x, ndc.y, -1.0f), UnprojectPoint(inverse, ndc.x, ndc.y, 1.0f)};
    }

    glm::vec2 Screen(const glm::vec3& point) const
    {
        glm::vec2 ndc(0.0f);
        // A point behind the camera fails the calling test here; the returned position would then
        // be the screen's centre and mean nothing.
        EXPECT_TRUE(ProjectToViewportNdc(viewProjection, point, ndc));
        return ViewportNdcToScreen(ndc, size);
    }
};

// A segment along the axis through the point of the ring's plane at angleDeg from the start direction.
sPointerSegment ThroughRing(const glm::vec3& axis, const glm::vec3& startDirection, float angleDeg, float radius)
{
    const float angle = angleDeg * RadiansPerDegree;
    const glm::vec3 point =
        radius * (std::cos(angle) * startDirection + std::sin(angle) * glm::cross(axis, startDirection));
    // The segment is parallel to the axis and so crosses the ring's plane exactly once, at the
    // chosen point. The ring is taken to be centred on the origin; a caller with a gizmo elsewhere
    // shifts both ends.
    return {point + axis, point - axis};
}

void ExpectNear(const glm::mat4& actual, const glm::mat4& expected, float tolerance)
{
    // glm indexes matrices by column first, so actual[3] is the translation.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "column " << c << " row " << r;
    }
}

glm::vec2 OnCircle(const glm::vec2& centre, float angleDeg, float radius)
{
    const float angle = angleDeg * RadiansPerDegree;
    // Screen y grows downwards, so the sine is negated to make positive angles run
    // counterclockwise as seen on the screen.
    return centre + radius * glm::vec2(std::cos(angle), -std::sin(angle));
}

} // namespace

TEST(GizmoMath, ScreenConventionsAgreeWithTheCameraFrame)
{
    const sView view;
    // Normalized y points up while screen y points down, so the top left pixel corner is (-1, 1).
    EXPECT_EQ(ScreenToViewportNdc({0.0f, 0.0f}, view.size), glm::vec2(-1.0f, 1.0f));
    EXPECT_EQ(ScreenToViewportNdc(view.size, view.size), glm::vec2(1.0f, -1.0f));
    EXPECT_EQ(ViewportNdcToScreen({-1.0f, 1.0f}, view.size), glm::vec2(0.0f));

    // The fit scale the renderer derives for a camera aspect gives what annotations use for a pixel.
    for (const float cameraAspect : {0.5f, 1.0f, 4.0f}) {
        SCOPED_TRACE(cameraAspect);
        // The view's aspect is 4:3. Camera aspects 0.5 and 1 are narrower than that and 4 is
        // wider, so the frame is fitted once by its height and once by its width.
        const sCameraBlock block = MakeCameraBlock(view.size.x / view.size.y, cameraAspect, glm::mat4(1.0f),
                                                   view.projection, glm::mat4(1.0f), 0.1f, 100.0f);
        const glm::vec2 viaFit = ScreenToCameraNdc({130.0f, 470.0f}, view.size, block.fitScale);
        const glm::vec2 viaAnnotations = PixelToViewportPoint(130, 470, 800, 600, cameraAspect);
        EXPECT_NEAR(viaFit.x, viaAnnotations.x, 1e-5f);
        EXPECT_NEAR(viaFit.y, viaAnnotations.y, 1e-5f);
    }

    // An offset of (3, 3) has a length of about 4.24 and still counts as a click, while (0, 4) is
    // a drag. The straight-line distance is therefore not the measure.
    EXPECT_FALSE(IsBeyondDragThreshold({100, 100}, {103, 97}));
    EXPECT_TRUE(IsBeyondDragThreshold({100, 100}, {100, 104}));
    // The reach around a screen point includes 15 pixels and ends before 16.
    EXPECT_TRUE(IsNearScreenPoint({115.0f, 100.0f}, {100.0f, 100.0f}));
    EXPECT_FALSE(IsNearScreenPoint({116.0f, 100.0f}, {100.0f, 100.0f}));
}

TEST(GizmoMath, GizmoLengthsKeepTheirScreenSizeAtAnyDistance)
{
    const sView view;
    // With the camera at z = 10 these points are 10, 40 and 2 units away, and the axis must span
    // 100 pixels in each case.
    for (const float depth : {0.0f, -30.0f, 8.0f}) {
        SCOPED_TRACE(depth);
        const glm::vec3 position(1.0f, -0.5f, depth);
        const float s = view.Scale(position);
        ASSERT_GT(s, 0.0f);
        const glm::vec2 from = view.Screen(position);
        EXPECT_NEAR(view.Screen(position + glm::vec3(GizmoAxisLength * s, 0.0f, 0.0f)).x - from.x, 100.0f, 0.01f);
    }
    // A scale of zero or less marks a point that cannot be shown; the hit test relies on this and
    // finds no handle for it.
    EXPECT_LE(view.Scale(glm::vec3(0.0f, 0.0f, 20.0f)), 0.0f) << "behind the camera";
    // The odd start value shows that a failed projection leaves its output untouched.
    glm::vec2 ndc(7.0f);
    EXPECT_FALSE(ProjectToViewportNdc(view.viewProjection, glm::vec3(0.0f, 0.0f, 20.0f), ndc));
    EXPECT_EQ(ndc, glm::vec2(7.0f));
}

TEST(GizmoMath, HoverFindsTheHandleUnderThePointer)
{
    struct sRow
    {
        const char* name;
        int mode;
        glm::vec2 offsetPx; // from the gizmo's screen centre
        int handle;
        glm::mat4 node{1.0f}; // the scale gizmo takes its axes
    };
    // Turned a quarter about Y, the node's X axis points away from the camera and its Z axis to the right.
    const glm::mat4 quarterAboutY = glm::rotate(glm::mat4(1.0f), 90.0f * RadiansPerDegree, glm::vec3(0.0f, 1.0f, 0.0f));
    // Offsets are in pixels with y downwards, so (0, -60) is up along the Y axis and (20, -20) is
    // the quadrant between +X and +Y. Where two handles cover the same pixel, the one nearer to
    // the camera is expected.
    const sRow rows[] = {
        {"move X axis", GizmoMove, {60.0f, 0.0f}, 0},
        {"move Y axis", GizmoMove, {0.0f, -60.0f}, 1},
        {"move beyond the X axis", GizmoMove, {110.0f, 0.0f}, NoHandle},
        {"move beside the X axis", GizmoMove, {60.0f, 6.0f}, NoHandle},
        {"move XY plane", GizmoMove, {20.0f, -20.0f}, GizmoPlaneHandle + 2},
        {"move below the XY plane", GizmoMove, {20.0f, 20.0f}, NoHandle},
        {"camera target X axis", GizmoCameraTarget, {60.0f, 0.0f}, 0},
        {"rotate Z ring", GizmoRotate, {95.0f, 0.0f}, 2},
        {"rotate inside the ring", GizmoRotate, {85.0f, 0.0f}, NoHandle},
        {"scale X box", GizmoScale, {92.0f, 0.0f}, 0},
        {"scale Z box in front of the centre box", GizmoScale, {3.0f, 3.0f}, 2},
        {"scale centre box in front of the X box", GizmoScale, {3.0f, 3.0f}, ScaleCentreHandle, quarterAboutY},
        {"scale on the axis between the boxes", GizmoScale, {50.0f, 0.0f}, NoHandle},
        {"no gizmo", GizmoNone, {60.0f, 0.0f}, NoHandle},
    };
    const sView view;
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the scale rows are affected by the node's matrix, since the flag for local axes is
        // false and the other modes then use the world's.
        const sGizmoAxes axes = GizmoAxes(row.node, UsesLocalAxes(row.mode, false));
        const sGizmoHit hit =
            HitTestGizmo(row.mode, glm::vec3(0.0f), axes, view.Scale(), view.Pointer(view.centre + row.offsetPx));
        EXPECT_EQ(hit.handle, row.handle);
    }

    // Off the centre the Z axis, pointing at the eye, shows over the XY plane in front of it, and wins.
    const glm::vec3 offCentre(2.0f, 2.0f, 0.0f);
    // Perspective spreads the Z axis outwards here: its point 100 scale units towards the eye
    // appears about 11 pixels right of and above the gizmo's centre, within the plane handle.
    const float s = view.Scale(offCentre);
    const sPointerSegment overBoth = view.Pointer(view.Screen(offCentre + glm::vec3(0.0f, 0.0f, 100.0f * s)));
    EXPECT_EQ(HitTestGizmo(GizmoMove, offCentre, sGizmoAxes(), s, overBoth).handle, 2);

    // The pointer is 95 pixels above the centre, yet the ring's handle point has length 1: for
    // rotation it holds a direction and not a position on the ring.
    const sGizmoHit ring = HitTestGizmo(GizmoRotate, glm::vec3(0.0f), sGizmoAxes(), view.Scale(),
                                        view.Pointer(view.centre + glm::vec2(0.0f, -95.0f)));
    EXPECT_NEAR(glm::distance(ring.handlePoint, glm::vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-4f) << "a unit direction";
    EXPECT_EQ(HitTestGizmo(GizmoMove, glm::vec3(0.0f), sGizmoAxes(), -1.0f, view.Pointer(view.centre)).handle, NoHandle)
        << "behind the camera";
}

TEST(GizmoMath, HandlesNameTheAxesTheyDrive)
{
    // A plane handle is GizmoPlaneHandle plus the index of its normal, so + 1 is the XZ plane,
    // which drives axes 0 and 2 but not 1.
    EXPECT_EQ(HandleAxis(GizmoMove, GizmoPlaneHandle + 1), 1) << "a plane's axis is its normal";
    EXPECT_TRUE(HandleUsesAxis(GizmoMove, GizmoPlaneHandle + 1, 0));
    EXPECT_FALSE(HandleUsesAxis(GizmoMove, GizmoPlaneHandle + 1, 1));
    EXPECT_TRUE(HandleUsesAxis(GizmoCameraTarget, 2, 2));
    EXPECT_FALSE(HandleUsesAxis(GizmoRotate, 2, 0));
    // -1 means that there is no single axis: the centre box scales all three, 3 is past the last
    // ring, and NoHandle is no handle.
    EXPECT_EQ(HandleAxis(GizmoScale, ScaleCentreHandle), -1);
    EXPECT_EQ(HandleAxis(GizmoRotate, 3), -1);
    EXPECT_EQ(HandleAxis(GizmoMove, NoHandle), -1);
}

TEST(GizmoMath, MoveDragFollowsThePointerAlongTheHoveredAxis)
{
    const sView view;
    const float s = view.Scale();
    const sGizmoHit hit =
        HitTestGizmo(GizmoMove, glm::vec3(0.0f), sGizmoAxes(), s, view.Pointer(view.centre + glm::vec2(60.0f, 0.0f)));
    ASSERT_EQ(hit.handle, 0);

    // The start matrix and axes keep their defaults, so the result is the movement itself,
    // starting from the origin along the world's axes.
    sGizmoDrag drag;
    drag.gizmoMode = GizmoMove;
    drag.handle = hit.handle;
    drag.startHandlePoint = hit.handlePoint;
    drag.screenScale = s;
    // The press was at 60 pixels and the pointer is now at 110: 50 pixels, or 100 scale units. The
    // handle keeps its distance from the pointer and does not jump to it.
    const glm::mat4 moved = DragGizmo(drag, view.Pointer(view.centre + glm::vec2(110.0f, 0.0f)), 300.0f, true);
    EXPECT_NEAR(moved[3].x, 100.0f * s, 1e-3f * s);
    EXPECT_NEAR(moved[3].y, 0.0f, 1e-3f * s);
    EXPECT_NEAR(moved[3].z, 0.0f, 1e-3f * s);
    glm::mat4 turnAndScale = moved;
    turnAndScale[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    // A tolerance of 0 demands that a move leaves rotation and scale exactly as they were.
    ExpectNear(turnAndScale, glm::mat4(1.0f), 0.0f);

    // Over the XY plane the handle point follows the pointer in both directions.
    const sGizmoHit plane =
        HitTestGizmo(GizmoMove, glm::vec3(0.0f), sGizmoAxes(), s, view.Pointer(view.centre + glm::vec2(20.0f, -20.0f)));
    ASSERT_EQ(plane.handle, GizmoPlaneHandle + 2);
    drag.handle = plane.handle;
    drag.startHandlePoint = plane.handlePoint;
    // From (20, -20) to (50, -30) is 30 pixels right and 10 up, which gives 60 and 20 scale units.
    const glm::mat4 planeMoved = DragGizmo(drag, view.Pointer(view.centre + glm::vec2(50.0f, -30.0f)), 270.0f, true);
    EXPECT_NEAR(planeMoved[3].x, 60.0f * s, 1e-3f * s);
    EXPECT_NEAR(planeMoved[3].y, 20.0f * s, 1e-3f * s);
    EXPECT_NEAR(planeMoved[3].z, 0.0f, 1e-3f * s);
}

TEST(GizmoMath, AltTurnsTheMoveHandlesWithTheNode)
{
    const sView view;
    const float s = view.Scale();
    const glm::mat4 node = glm::rotate(glm::mat4(1.0f), 45.0f * RadiansPerDegree, glm::vec3(0.0f, 0.0f, 1.0f));
    // Once the handles are turned by 45 degrees, this pointer is about 42 pixels from the nearest
    // axis and outside the quadrant of the plane handle, so it hits nothing.
    const sPointerSegment right = view.Pointer(view.centre + glm::vec2(60.0f, 0.0f));

    const sGizmoAxes world = GizmoAxes(node, UsesLocalAxes(GizmoMove, false));
    EXPECT_EQ(HitTestGizmo(GizmoMove, glm::vec3(0.0f), world, s, right).handle, 0);

    const sGizmoAxes local = GizmoAxes(node, UsesLocalAxes(GizmoMove, true));
    EXPECT_EQ(HitTestGizmo(GizmoMove, glm::vec3(0.0f), local, s, right).handle, NoHandle);
    const sGizmoHit alongNodeX =
        HitTestGizmo(GizmoMove, glm::vec3(0.0f), local, s, view.Pointer(OnCircle(view.centre, 45.0f, 60.0f)));
    ASSERT_EQ(alongNodeX.handle, 0);
    EXPECT_NEAR(glm::dot(glm::normalize(alongNodeX.handlePoint), glm::vec3(node[0])), 1.0f, 1e-5f);

    EXPECT_TRUE(UsesLocalAxes(GizmoScale, false)) << "the scale gizmo always takes the node's axes";
    EXPECT_FALSE(UsesLocalAxes(GizmoRotate, false));
}

TEST(GizmoMath, RotationSnapsTheLeastAlignedColumnOnto45Degrees)
{
    // A node turned 30 degrees about the ring's axis: its least aligned column starts 30 degrees past the next
    // axis (Y after X, Z after Y, X after Z), so 13 degrees more put it on 45.
    struct sRow
    {
        const char* name;
        float dragDeg;
        bool snap;
        float expectedDeg;
    };
    // The column's final angle decides: 30 + 13 = 43 is 2 from 45 and snaps, 30 + 8 = 38 is 7 away
    // and stays, and 30 - 26 = 4 snaps to 0, a turn of -30.
    const sRow rows[] = {
        {"13 degrees snap to 15", 13.0f, true, 15.0f},
        {"8 degrees stay", 8.0f, true, 8.0f},
        {"backwards 26 degrees snap to 30", -26.0f, true, -30.0f},
        {"with Shift nothing snaps", 13.0f, false, 13.0f},
    };
    const sView view;
    const glm::vec3 position(1.0f, 2.0f, 3.0f);
    for (int axis = 0; axis < 3; ++axis) {
        const glm::vec3 a = sGizmoAxes().axis[axis];
        const glm::vec3 next = sGizmoAxes().axis[(axis + 1) % 3];
        const glm::mat4 start =
            glm::translate(glm::mat4(1.0f), position) * glm::rotate(glm::mat4(1.0f), 30.0f * RadiansPerDegree, a);
        sGizmoDrag drag;
        drag.gizmoMode = GizmoRotate;
        drag.handle = axis;
        drag.startMatrix = start;
        // The ring is grabbed about 26.6 degrees past the next axis, a direction that matches no
        // snap angle. The result must depend on the turn since the press and not on where the ring
        // was grabbed.
        drag.startHandlePoint = glm::normalize(next + 0.5f * glm::cross(a, next));
        drag.screenScale = view.Scale();
        for (const sRow& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " about axis " + std::to_string(axis));
            sPointerSegment pointer = ThroughRing(a, drag.startHandlePoint, row.dragDeg, 190.0f * drag.screenScale);
            // ThroughRing works around the origin, so its segment is moved to the node. The
            // expected matrix keeps this position, because the node turns about itself.
            pointer.start += position;
            pointer.end += position;
            const glm::mat4 expected = glm::translate(glm::mat4(1.0f), position) *
                                       glm::rotate(glm::mat4(1.0f), (30.0f + row.expectedDeg) * RadiansPerDegree, a);
            ExpectNear(DragGizmo(drag, pointer, 0.0f, row.snap), expected, 1e-5f);
        }
    }
}

TEST(GizmoMath, ScaleDragsFloorTheAxisAndDoubleOrHalveFromTheCentre)
{
    struct sRow
    {
        const char* name;
        int handle;
        float axisPointS; // where the pointer crosses the X axis, times s
        float pointerY;   // the press is at 300
        glm::vec3 factors;
    };
    // At -500 the pointer is on the far side of the node, where a proportional factor would turn
    // negative and mirror it; the floor of 0.1 prevents that. The centre rows share one crossing
    // point and differ only in the pointer's height, which alone sets their factor.
    const sRow rows[] = {
        {"X box out by 100", 0, 285.0f, 300.0f, {1.5f, 1.0f, 1.0f}},
        {"X box never below a tenth", 0, -500.0f, 300.0f, {0.1f, 1.0f, 1.0f}},
        {"centre box 100 pixels up doubles", ScaleCentreHandle, 0.0f, 200.0f, glm::vec3(2.0f)},
        {"centre box 100 pixels down halves", ScaleCentreHandle, 0.0f, 400.0f, glm::vec3(0.5f)},
        {"centre box still", ScaleCentreHandle, 0.0f, 300.0f, glm::vec3(1.0f)},
    };
    const float s = 0.01f;
    const glm::mat4 start = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 1.0f)) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 3.0f, 4.0f));
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        sGizmoDrag drag;
        drag.gizmoMode = GizmoScale;
        drag.handle = row.handle;
        drag.startMatrix = start;
        drag.axes = GizmoAxes(start, true);
        drag.startHandlePoint = glm::vec3(ScaleBoxDistance * s, 0.0f, 0.0f);
        drag.screenScale = s;
        drag.pressY = 300.0f;
        // The start matrix puts the node at z = 1, so the crossing point lies on the node's X
        // axis. The segment runs along Y through it.
        const glm::vec3 crossing(row.axisPointS * s, 0.0f, 1.0f);
        const glm::mat4 scaled = DragGizmo(
            drag, {crossing + glm::vec3(0.0f, 1.0f, 0.0f), crossing - glm::vec3(0.0f, 1.0f, 0.0f)}, row.pointerY, true);
        // The factors apply in the node's own space, on top of its start scale: an X scale of 2
        // becomes 3 with a factor of 1.5, and the position stays.
        ExpectNear(scaled, glm::scale(start, row.factors), 1e-5f);
    }
}

TEST(GizmoMath, PictureScaleSnapsNearRoundValues)
{
    // The press is 100 pixels from the centre and the start scale 100 %, so the pointer's distance is the scale.
    struct sRow
    {
        const char* name;
        float distancePx;
        bool snap;
        float scalePercent;
    };
    // Snapping reaches at least 5 percentage points (30 to 25) but less than 10 (90 and 40 stay).
    // The limits of a quarter and four times the start hold with and without snapping.
    const sRow rows[] = {
        {"103 % to 100", 103.0f, true, 100.0f},
        {"30 % to 25", 30.0f, true, 25.0f},
        {"90 % is 10 from 100", 90.0f, true, 90.0f},
        {"40 % is 10 from 50", 40.0f, true, 40.0f},
        {"103 % with Shift", 103.0f, false, 103.0f},
        {"under a quarter of the start", 10.0f, false, 25.0f},
        {"over four times the start", 700.0f, true, 400.0f},
    };
    const glm::vec2 centre(300.0f, 200.0f);
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const sRotateScale result = DragPictureRotateScale(
            centre, centre + glm::vec2(100.0f, 0.0f), centre + glm::vec2(row.distancePx, 0.0f), 0.0f, 100.0f, row.snap);
        EXPECT_NEAR(result.scale, row.scalePercent, 1e-3f);
    }
    // From a start of 50 %, 20 % is 5 from 25 but too small to snap.
    EXPECT_NEAR(DragPictureRotateScale(centre, centre + glm::vec2(100.0f, 0.0f), centre + glm::vec2(40.0f, 0.0f), 0.0f,
                                       50.0f, true)
                    .scale,
                20.0f, 1e-3f);
}

TEST(GizmoMath, ManipulatorAnglesSnapTo45DegreesUnlessShift)
{
    struct sRow
    {
        const char* name;
        float pointerDeg;
        float handleOffsetDeg;
        bool snap;
        float decalDeg;
        float pictureDeg;
    };
    // The picture's angle is the pointer's minus the handle's offset, wrapped to half a turn
    // either way: -170 - 90 = -260 becomes 100, and 87 + 90 = 177 snaps to 180. The decal has no
    // offset.
    const sRow rows[] = {
        {"43 degrees to 45", 43.0f, 0.0f, true, 45.0f, 45.0f},
        {"39 degrees stay", 39.0f, 0.0f, true, 39.0f, 39.0f},
        {"43 degrees with Shift", 43.0f, 0.0f, false, 43.0f, 43.0f},
        {"picture handle on its left side, wrapped", -170.0f, 90.0f, false, -170.0f, 100.0f},
        {"picture handle below, snapped past the wrap", 87.0f, -90.0f, true, 90.0f, 180.0f},
    };
    const glm::vec2 centre(300.0f, 200.0f);
    // The press is at angle 0 and as far from the centre as the pointer will be, so the rows
    // differ in angle alone.
    const glm::vec2 press = centre + glm::vec2(100.0f, 0.0f);
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const glm::vec2 pointer = OnCircle(centre, row.pointerDeg, 100.0f);
        EXPECT_NEAR(DragDecalRotateScale(centre, press, pointer, 1.0f, row.snap).angleDeg, row.decalDeg, 1e-3f);
        EXPECT_NEAR(DragPictureRotateScale(centre, press, pointer, row.handleOffsetDeg, 100.0f, row.snap).angleDeg,
                    row.pictureDeg, 1e-3f);
    }

    // The picture's rotate handle goes to the side of the picture the pointer is on.
    EXPECT_EQ(PictureHandleAngleOffset(centre, OnCircle(centre, 130.0f, 50.0f), 30.0f), 90.0f);
    // The offset is the quarter turn nearest to the pointer's angle relative to the picture: -100
    // - 30 = -130 is 40 from -90 and 50 from 180.
    EXPECT_EQ(PictureHandleAngleOffset(centre, OnCircle(centre, -100.0f, 50.0f), 30.0f), -90.0f);
    // -160 - 30 = -190 wraps to 170, which is nearest to 180.
    EXPECT_EQ(PictureHandleAngleOffset(centre, OnCircle(centre, -160.0f, 50.0f), 30.0f), 180.0f);
    const glm::vec2 handle = RotateHandlePoint(centre, 90.0f);
    EXPECT_NEAR(handle.x, 300.0f, 1e-3f);
    EXPECT_NEAR(handle.y, 100.0f, 1e-3f) << "up on the screen";
}

TEST(GizmoMath, DecalScaleStaysWithinHalfAndTwiceTheStart)
{
    const glm::vec2 centre(300.0f, 200.0f);
    const glm::vec2 press = centre + glm::vec2(0.0f, 100.0f);
    // Only the distances from the centre count, although the press is below it and the pointer to
    // the right: 150 / 100 of a start scale of 2 is 3. At 300 pixels the result would be 6 and is
    // held at 4; at 10 it would be 0.2 and is held at 1.
    EXPECT_NEAR(DragDecalRotateScale(centre, press, centre + glm::vec2(150.0f, 0.0f), 2.0f, true).scale, 3.0f, 1e-5f);
    EXPECT_NEAR(DragDecalRotateScale(centre, press, centre + glm::vec2(300.0f, 0.0f), 2.0f, true).scale, 4.0f, 1e-5f);
    EXPECT_NEAR(DragDecalRotateScale(centre, press, centre + glm::vec2(10.0f, 0.0f), 2.0f, true).scale, 1.0f, 1e-5f);
    // The press distance is the divisor, so a press on the centre keeps the start scale.
    EXPECT_EQ(DragDecalRotateScale(centre, centre, centre + glm::vec2(10.0f, 0.0f), 2.0f, true).scale, 2.0f)
        << "a press on the centre gives nothing to compare with";

    // Handles show fully up to 60 degrees from the view axis and fade out by 90.
    EXPECT_EQ(DecalHandleOpacity(std::cos(50.0f * RadiansPerDegree)), 1.0f);
    // The argument is a cosine, but the fade is linear in the angle: (90 - 75) / 30 = 0.5. A fade
    // linear in the cosine would give about 0.52 and fail.
    EXPECT_NEAR(DecalHandleOpacity(std::cos(75.0f * RadiansPerDegree)), 0.5f, 1e-4f);
    EXPECT_EQ(DecalHandleOpacity(0.0f), 0.0f);
    // A negative cosine means an angle past 90 degrees, where the handles stay hidden.
    EXPECT_EQ(DecalHandleOpacity(-0.5f), 0.0f);
}

TEST(GizmoMath, PictureAndNoteMovesSnapToTheMiddleAndEdges)
{
    struct sRow
    {
        const char* name;
        glm::vec2 movePx;
        glm::vec2 noteSizePx; // (0, 0) for the picture
        bool snap;
        // Picture: 92 pixels are 9.2 %, so x reaches 49.2 and snaps to 50. Near the edges, 40 - 39
        // = 1 snaps to 0, but 40 + 57 = 97 is 3 from 100 and stays. Note: 80 of the 800 free
        // pixels are 10 %, giving 50.
        glm::vec2 percent;
    };
    // A 1000 x 500 frame and a start at (40, 40) %: one percent is 10 by 5 pixels for the picture.
    const sRow rows[] = {
        {"picture within 2 of the middle", {92.0f, 10.0f}, {0.0f, 0.0f}, true, {50.0f, 42.0f}},
        {"picture within 2 of the middle with Shift", {92.0f, 10.0f}, {0.0f, 0.0f}, false, {49.2f, 42.0f}},
        {"picture beyond the frame", {900.0f, -400.0f}, {0.0f, 0.0f}, true, {100.0f, 0.0f}},
        {"picture near an edge", {-390.0f, 285.0f}, {0.0f, 0.0f}, true, {0.0f, 97.0f}},
        // The note's box leaves 800 by 400 pixels to move in.
        {"note", {80.0f, -40.0f}, {200.0f, 100.0f}, true, {50.0f, 30.0f}},
        {"note with Shift", {72.0f, 0.0f}, {200.0f, 100.0f}, false, {49.0f, 40.0f}},
        {"note as wide as the frame keeps x", {80.0f, 40.0f}, {1000.0f, 100.0f}, true, {40.0f, 50.0f}},
        {"note wider and higher than the frame", {80.0f, 40.0f}, {1200.0f, 600.0f}, true, {40.0f, 40.0f}},
    };
    const glm::vec2 frame(1000.0f, 500.0f);
    const glm::vec2 start(40.0f);
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A note's percentage spans the room its box leaves free in the frame, not the frame
        // itself. Without room in a direction there is nothing to divide by, and that coordinate
        // keeps its start value.
        const glm::vec2 percent = row.noteSizePx == glm::vec2(0.0f)
                                      ? DragPicturePosition(start, row.movePx, frame, row.snap)
                                      : DragNotePosition(start, row.movePx, frame, row.noteSizePx, row.snap);
        EXPECT_NEAR(percent.x, row.percent.x, 1e-4f);
        EXPECT_NEAR(percent.y, row.percent.y, 1e-4f);
    }
    // The two directions are independent: x has no width to divide by and stays at 40, while y
    // still moves by 50 / 5 = 10 to 50.
    EXPECT_EQ(DragPicturePosition(start, {50.0f, 50.0f}, {0.0f, 500.0f}, true), glm::vec2(40.0f, 50.0f))
        << "a frame without width";
}
