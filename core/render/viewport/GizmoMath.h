#pragma once

#include <glm/glm.hpp>

// The mathematics of the viewport's gizmos and on-screen handles: where the pointer points, which handle it is
// over, and what a drag makes of a matrix or a parameter, with every snapping rule. Plain functions over glm
// values, no scene classes and no GL; any thread.
//
// Screen points are logical pixels of the viewport item, x right and y down; screen angles are in degrees,
// counter-clockwise as the user sees them. The screen scale s of a world point is the world length that spans half
// a logical pixel there: every gizmo size is a multiple of it (GizmoAxisLength s shows as 100 pixels), so the gizmo
// keeps its size on the screen at any distance.

// What the transform gizmo does (ICoreRenderer::GetGizmoMode).
enum eGizmoMode : int
{
    GizmoNone = 0, // the selected nodes show their axes
    GizmoMove = 1,
    GizmoRotate = 2,
    GizmoScale = 3,
    GizmoCameraTarget = 4, // a move gizmo at the camera target, whatever is selected
    GizmoPlaceCallout = 5, // a click places a callout
    GizmoPlaceNote = 6,    // a click places a note
};

// Handles: 0, 1, 2 are the X, Y and Z axes (rings of the rotate gizmo, axis boxes of the scale gizmo); the move
// gizmo's planes are GizmoPlaneHandle + the axis perpendicular to them; the scale gizmo's centre box is
// ScaleCentreHandle.
constexpr int NoHandle = -1;
constexpr int GizmoPlaneHandle = 3;
constexpr int ScaleCentreHandle = 3;

// Sizes, times the screen scale.
constexpr float ScreenUnitsPerPixel = 2.0f;
constexpr float GizmoAxisLength = 200.0f;
constexpr float GizmoAxisGap = 10.0f; // how far the pointer may pass beside an axis
constexpr float GizmoPlaneSize = 75.0f;
constexpr float GizmoRingInnerRadius = 180.0f;
constexpr float GizmoRingOuterRadius = 200.0f;
constexpr float ScaleBoxHalfSize = 15.0f;
constexpr float ScaleBoxDistance = GizmoAxisLength - ScaleBoxHalfSize;

// Screen distances of the handles of a single decal, picture, callout or note.
constexpr float HandleRadiusPx = 16.0f;
constexpr float RotateHandleOffsetPx = 100.0f;
// A press becomes a drag once the pointer leaves it by more than this on either axis.
constexpr int DragThresholdPx = 3;

// The segment through the pointer, from the near plane to the far plane, in world space.
struct sPointerSegment
{
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
};

// ---- Coordinates

// A screen point to viewport NDC (-1 to 1, y up).
glm::vec2 ScreenToViewportNdc(const glm::vec2& pointPx, const glm::vec2& viewportSizePx);
// The point the camera's own projection sees: viewport NDC times the renderer's fit scale (sCameraBlock), the
// same as PixelToViewportPoint for that camera aspect.
glm::vec2 ScreenToCameraNdc(const glm::vec2& pointPx, const glm::vec2& viewportSizePx, const glm::vec2& fitScale);
glm::vec2 ViewportNdcToScreen(const glm::vec2& ndc, const glm::vec2& viewportSizePx);
// A world point's viewport NDC through the fitted view-projection; false, with ndc untouched, unless the point
// lies in front of the camera (clip w above 0).
bool ProjectToViewportNdc(const glm::mat4& viewProjection, const glm::vec3& worldPoint, glm::vec2& ndc);
// The screen scale s at a world point from the fitted, jitter-free projection and view-projection: 0 or less
// behind the camera, and 0 for an empty viewport or a projection without x scale.
float ScreenScale(const glm::mat4& viewProjection, const glm::mat4& projection, const glm::vec3& worldPoint,
                  float viewportWidthPx);
// The pointer lies within radiusPx of a screen point.
bool IsNearScreenPoint(const glm::vec2& pointerPx, const glm::vec2& pointPx, float radiusPx = HandleRadiusPx);
bool IsBeyondDragThreshold(const glm::ivec2& pressPx, const glm::ivec2& pointerPx);

// ---- Transform gizmo handles

struct sGizmoAxes
{
    glm::vec3 axis[3]{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};

// The gizmo follows the selection's own axes while Alt is held, and the scale gizmo always does.
bool UsesLocalAxes(int gizmoMode, bool altDown);
// World X, Y and Z, or with local the matrix's normalised columns (the start matrix for hit tests and drags, the
// gizmo matrix for drawing); a column without length keeps the world axis.
sGizmoAxes GizmoAxes(const glm::mat4& matrix, bool local);
// The axis a handle moves, turns or scales along (a plane's is its normal); -1 for the scale centre box and for
// no handle.
int HandleAxis(int gizmoMode, int handle);
// The handle drives that axis: its own axis, or a move plane lying along it. Drawing shows such axes highlighted.
bool HandleUsesAxis(int gizmoMode, int handle, int axis);

struct sGizmoHit
{
    int handle = NoHandle;
    // Where the pointer meets the handle, relative to the gizmo position: on a ring the unit direction to that
    // point, on a scale axis box the point of the axis nearest to the pointer.
    glm::vec3 handlePoint{0.0f};
};

// The handle of the move (and camera target), rotate or scale gizmo at position that the pointer segment meets
// nearest to the eye. Handles are tried in the order X axis, plane 3, Y axis, plane 4, Z axis, plane 5 (rings and
// boxes by number), and each hit pulls the segment's far end to itself, so a later one wins only in front of it.
// No hit for the other modes or when the screen scale is not positive (the gizmo is behind the camera).
sGizmoHit HitTestGizmo(int gizmoMode, const glm::vec3& position, const sGizmoAxes& axes, float screenScale,
                       const sPointerSegment& pointer);

// What a gizmo drag started with.
struct sGizmoDrag
{
    int gizmoMode = GizmoMove;
    int handle = NoHandle;
    glm::mat4 startMatrix{1.0f}; // the gizmo matrix at the press; its translation is the gizmo position
    sGizmoAxes axes;             // from the start matrix
    glm::vec3 startHandlePoint{0.0f};
    float screenScale = 0.0f;
    float pressY = 0.0f; // screen y of the press
};

// The gizmo matrix for the pointer now; the selection moves by it times the inverse start matrix.
// - Move: the handle point follows the pointer along the axis line or over the plane through the start position.
// - Rotate: about the ring's axis through the gizmo position by the pointer's turn on the ring's plane. With snap
//   the turn ends the start matrix's column least aligned with the axis (ties to the first of X, Y, Z) on a
//   multiple of 45 degrees from the next gizmo axis (Y after X, Z after Y, X after Z) when within 5 degrees of it.
// - Scale: an axis box scales its axis by how far the handle point moved along it over GizmoAxisLength s, at
//   least 0.1; the centre box scales all three by 1 + f upward or 1 / (1 - f) downward, f being the pixels
//   moved over half GizmoAxisLength: 100 pixels up double, 100 pixels down halve.
// A pointer that misses the handle's line or plane, a handle the mode lacks or a screen scale that is not
// positive leave the start matrix.
glm::mat4 DragGizmo(const sGizmoDrag& drag, const sPointerSegment& pointer, float pointerY, bool snap);

// ---- Handles of a single decal, picture or note

// value on the nearest multiple of step when within tolerance of it, else value.
float SnapToMultiple(float value, float step, float tolerance);

// A rotate handle: RotateHandleOffsetPx from the centre at the screen angle.
glm::vec2 RotateHandlePoint(const glm::vec2& centrePx, float angleDeg);
// The multiple of 90 degrees nearest the pointer's direction from the centre, measured from the picture's angle,
// in [-180, 180]: the picture's rotate handle sits on the side the pointer is on.
float PictureHandleAngleOffset(const glm::vec2& centrePx, const glm::vec2& pointerPx, float pictureAngleDeg);
// How strongly a decal's handles show for the cosine between its direction and the camera's view axis: fully up
// to 60 degrees, fading out towards 90, none when it faces away.
float DecalHandleOpacity(float facingCos);

struct sRotateScale
{
    float angleDeg = 0.0f;
    float scale = 1.0f;
};

// A decal's rotate-and-scale drag about its projected centre: the pointer's screen angle, with snap put on a
// multiple of 45 degrees within 5; the scale is the start scale times the pointer's distance over the press's,
// held to [0.5, 2] of it (the start scale for a press on the centre).
sRotateScale DragDecalRotateScale(const glm::vec2& centrePx, const glm::vec2& pressPx, const glm::vec2& pointerPx,
                                  float startScale, bool snap);
// A picture's rotate-and-scale drag about its screen centre: the pointer's screen angle less the handle's angle
// offset, with snap put on a multiple of 45 degrees within 5, wrapped to [-180, 180]; the scale (percent) is the
// start scale times the distance ratio held to [0.25, 4], and with snap from 25 % up put on a multiple of 100 %
// above 50 %, else of 25 %, when within 8.
sRotateScale DragPictureRotateScale(const glm::vec2& centrePx, const glm::vec2& pressPx, const glm::vec2& pointerPx,
                                    float handleAngleOffsetDeg, float startScalePercent, bool snap);

// A picture's position (percent of the camera frame, x from the left, y from the top) dragged by the pointer's
// move since the press over the frame (CameraFrameSize): each component held to [0, 100] and with snap put on
// 0, 50 or 100 within 2. An axis on which the frame has no size keeps its start value.
glm::vec2 DragPicturePosition(const glm::vec2& startPercent, const glm::vec2& movePx, const glm::vec2& frameSizePx,
                              bool snap);
// A note's position dragged likewise, over the room the note's box leaves in the frame: 0 % and 100 % put the box
// against the frame's edges. An axis where the box fills the frame or more keeps its start value.
glm::vec2 DragNotePosition(const glm::vec2& startPercent, const glm::vec2& movePx, const glm::vec2& frameSizePx,
                           const glm::vec2& noteSizePx, bool snap);
