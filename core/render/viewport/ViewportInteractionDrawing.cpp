// What the interaction draws over each viewport frame: the selection's wireframes, skeletons, axes and boxes, the
// surface-normal probe and the transform gizmos. Sizes are multiples of the screen scale, as the hit tests'.

#include "render/viewport/ViewportInteraction.h"

#include "geometry/BoundingBox.h"
#include "render/RenderContext.h"
#include "render/viewport/CoreRenderer.h"
#include "render/viewport/GizmoMath.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/animation/Skeleton.h"

#include "IGeometry.h"

#include <QOpenGLExtraFunctions>

#include <array>

namespace {

// Draws what the interaction lays over a rendered viewport frame, in two passes that share
// m_pRenderContext and draw nothing while it or the scene is missing. DrawSelectionOverlays puts
// wireframes down first, clears the depth buffer and then marks the selected nodes. DrawGizmos
// adds the normal probe, copies the gizmo's matrix, scale, hovered handle and drag state into one
// sGizmoPose, passes that to the function for the current mode and ends with
// DrawManipulatorOverlays. Both passes read state that input handling and PlaceGizmo stored, so
// that state must be up to date before they run. They set the GL state they need themselves.
glm::vec4 Bytes(int red, int green, int blue, int alpha = 255)
{
    return glm::vec4(float(red), float(green), float(blue), float(alpha)) / 255.0f;
}

// Indexed by axis number, which is also the handle number of a single axis, so a loop variable
// serves for both the colour lookup and the hover comparison.
const std::array<glm::vec4, 3> AxisColours{Bytes(255, 0, 0), Bytes(0, 255, 0), Bytes(0, 0, 255)};
// The move gizmo's planes, by the axis perpendicular to them.
const std::array<glm::vec4, 3> PlaneColours{Bytes(0, 160, 160, 128), Bytes(160, 0, 160, 128), Bytes(160, 160, 0, 128)};
const glm::vec4 Highlight = Bytes(255, 255, 0);
const glm::vec4 HighlightedPlane = Bytes(255, 255, 0, 128);
const glm::vec4 ScaleCentreColour = Bytes(255, 255, 255);
const glm::vec4 FaceNormalColour = Bytes(0, 128, 255);
const glm::vec4 ShadingNormalColour = Bytes(255, 255, 0);
const glm::vec4 SkeletonColour = Bytes(0, 128, 255);
const glm::vec4 BoxLineColour(0.5f, 0.5f, 0.5f, 1.0f);

// Probe arrows and the selection's axes, times the screen scale.
constexpr float FaceNormalLength = 150.0f;
// Longer than the face normal's arrow: where both normals point the same way, the last 50 times
// the scale still sticks out beyond the shorter arrow.
constexpr float ShadingNormalLength = 200.0f;
constexpr float NodeAxisLength = 100.0f;
// A highlighted axis line reaches across the whole view.
constexpr float HoveredAxisHalfLength = 50000.0f;
constexpr float HoveredAxisWidth = 2.0f;
constexpr float ThinLineWidth = 1.0f;
constexpr float ScaleCylinderRadius = 4.0f;
// Passed to DrawSphere without the screen scale, unlike the gizmo sizes, so the joint balls keep
// one radius in world units and look larger as the camera comes closer.
constexpr float SkeletonJointRadius = 0.5f;
constexpr float BoxLineDash = 4.0f;
constexpr float BoxLineDashOffset = 1.0f;

// The transform gizmo as one frame draws it.
struct sGizmoPose
{
    int mode = GizmoNone;
    glm::vec3 position{0.0f};
    sGizmoAxes axes;
    // Filled from m_screenScale, the value the hover test also uses, so handles are drawn at the
    // size they react at. DrawGizmos builds a pose only when it is above zero.
    float s = 0.0f;
    int hovered = NoHandle;
    // The hovered handle is being dragged.
    bool dragging = false;
};

// A handle may use more than one axis, so the choice goes through HandleUsesAxis instead of
// comparing numbers. DrawMoveGizmo asks the same question to decide which axes shrink in a drag.
glm::vec4 HandleColour(const sGizmoPose& gizmo, int axis)
{
    return HandleUsesAxis(gizmo.mode, gizmo.hovered, axis) ? Highlight : AxisColours[size_t(axis)];
}

// A line of the axis colour along the axis through the gizmo, half length times s each way.
void DrawAxisLine(RenderContext& context, const sGizmoPose& gizmo, int axis, float halfLength, float width)
{
    const glm::vec3 reach = gizmo.axes.axis[axis] * (halfLength * gizmo.s);
    context.DrawLine(gizmo.position - reach, gizmo.position + reach, AxisColours[size_t(axis)], width, 0.0f, 0.0f);
}

void DrawMoveGizmo(RenderContext& context, const sGizmoPose& gizmo)
{
    const float length = GizmoAxisLength * gizmo.s;
    for (int axis = 0; axis < 3; ++axis) {
        const glm::vec3& direction = gizmo.axes.axis[axis];
        // What the drag does not move along shrinks to a thin line.
        if (gizmo.dragging && !HandleUsesAxis(gizmo.mode, gizmo.hovered, axis))
            context.DrawLine(gizmo.position, gizmo.position + direction * length, AxisColours[size_t(axis)],
                             ThinLineWidth, 0.0f, 0.0f);
        else
            context.DrawArrow(gizmo.position, direction, length, HandleColour(gizmo, axis));
        // This compares with the bare axis number, so dragging or hovering a plane handle
        // highlights axes without drawing the long guide line.
        if (gizmo.hovered == axis)
            DrawAxisLine(context, gizmo, axis, HoveredAxisHalfLength, HoveredAxisWidth);
    }
    const float side = GizmoPlaneSize * gizmo.s;
    for (int normal = 0; normal < 3; ++normal) {
        const int handle = GizmoPlaneHandle + normal;
        if (gizmo.dragging && gizmo.hovered != handle)
            continue;
        // The remainder picks the two axes other than the normal in cyclic order: normal 0 gives
        // axes 1 and 2, normal 1 gives 2 and 0, normal 2 gives 0 and 1.
        const glm::vec3 u = gizmo.axes.axis[(normal + 1) % 3] * side;
        const glm::vec3 v = gizmo.axes.axis[(normal + 2) % 3] * side;
        const glm::vec4& colour = gizmo.hovered == handle ? HighlightedPlane : PlaneColours[size_t(normal)];
        // Both windings, so that culling leaves one face from either side.
        context.DrawParallelogram(gizmo.position, u, v, colour);
        context.DrawParallelogram(gizmo.position, v, u, colour);
    }
}

void DrawRotateGizmo(RenderContext& context, const sGizmoPose& gizmo)
{
    for (int axis = 0; axis < 3; ++axis) {
        const bool hovered = gizmo.hovered == axis;
        // During a drag the other two rings vanish together with their axis lines, leaving the
        // ring in use and its long guide line.
        if (gizmo.dragging && !hovered)
            continue;
        if (hovered)
            DrawAxisLine(context, gizmo, axis, HoveredAxisHalfLength, HoveredAxisWidth);
        else
            DrawAxisLine(context, gizmo, axis, GizmoRingInnerRadius, ThinLineWidth);
        // The fill keeps the axis colour at about half opacity even when hovered; the highlight
        // goes to the other colour argument. It needs the blending that DrawGizmos enables.
        glm::vec4 fill = AxisColours[size_t(axis)];
        fill.a = 128.0f / 255.0f;
        context.DrawRotationRing(gizmo.position, gizmo.axes.axis[axis], GizmoRingOuterRadius * gizmo.s,
                                 HandleColour(gizmo, axis), fill);
    }
}

// axisRatios: each axis' current length over its length at the drag's start.
void DrawScaleGizmo(RenderContext& context, const sGizmoPose& gizmo, const glm::vec3& axisRatios)
{
    const float half = ScaleBoxHalfSize * gizmo.s;
    const sBoundingBox box{glm::vec3(-half), glm::vec3(half)};
    glm::mat4 frame(1.0f);
    // The three boxes and the centre box share these direction columns. Column 3, the position, is
    // rewritten before each DrawBox call.
    for (int axis = 0; axis < 3; ++axis)
        frame[axis] = glm::vec4(gizmo.axes.axis[axis], 0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        const glm::vec3& direction = gizmo.axes.axis[axis];
        float length = GizmoAxisLength * gizmo.s;
        // The dragged axis follows the stretch: a ratio of 1.5 draws it half as long again, while
        // the other two keep their normal length.
        if (gizmo.dragging && gizmo.hovered == axis)
            length *= axisRatios[axis];
        const glm::vec4 colour = HandleColour(gizmo, axis);
        // Shrunk below its box, the axis shows the box alone.
        if (length > 2.0f * half)
            context.DrawCylinder(gizmo.position, direction, length - 2.0f * half, ScaleCylinderRadius * gizmo.s,
                                 colour);
        // The box is centred half a box short of the tip, so that it ends exactly at the axis
        // length. With length 100 and half 5, the cylinder covers 0 to 90 and the box 90 to 100.
        frame[3] = glm::vec4(gizmo.position + direction * (length - half), 1.0f);
        context.DrawBox(box, frame, colour);
    }
    frame[3] = glm::vec4(gizmo.position, 1.0f);
    context.DrawBox(box, frame, gizmo.hovered == ScaleCentreHandle ? Highlight : ScaleCentreColour);
}

// The skeleton posed in the node's world: a diamond from each joint's parent and a ball at every joint.
void DrawSkeleton(RenderContext& context, Node& node)
{
    Skeleton* skeleton = node.GetSkeletonImpl();
    if (!skeleton)
        return;
    const glm::mat4& world = node.GetWorldMatrix();
    const std::vector<glm::mat4>& joints = skeleton->GetWorldMatrices();
    // Column 3 of a joint matrix is its position, which the node's world matrix then carries into
    // the world.
    const auto at = [&](size_t joint) { return glm::vec3(world * joints[joint][3]); };
    for (size_t joint = 0; joint < joints.size(); ++joint) {
        const int parent = skeleton->GetParentJoint(joint);
        // A negative parent marks a joint without one; it gets its ball but no diamond.
        if (parent >= 0)
            context.DrawDiamond(at(size_t(parent)), at(joint), SkeletonColour);
        context.DrawSphere(at(joint), SkeletonJointRadius, SkeletonColour);
    }
}

} // namespace

void ViewportInteraction::DrawSelectionOverlays()
{
    RenderContext* context = m_pRenderContext;
    Scene* scene = m_pRenderer->GetScene();
    if (!context || !scene)
        return;
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDisable(GL_BLEND);
    // The scene pass may end on a mirrored model; the overlay solids face clockwise.
    gl->glFrontFace(GL_CW);
    if (scene->IsWireframeShown() || m_pRenderer->IsWireframeShown()) {
        for (IGeometry* geometry : scene->GetSelectedGeometries())
            m_pRenderer->DrawGeometryWireframe(geometry);
    }
    // The marks below show through the wireframes and each other.
    gl->glClear(GL_DEPTH_BUFFER_BIT);
    const sCameraBlock camera = m_pRenderer->GetCameraBlock();
    const float width = float(m_pRenderer->GetViewportSize().width());
    const bool axesShown = m_gizmoMode.load() == GizmoNone;
    for (ISceneElement* element : scene->GetSelection()) {
        const int type = element->GetType();
        auto* node = dynamic_cast<Node*>(element);
        // The type is tested beside the cast, so a Node of another element type gets no skeleton,
        // axes or box here.
        if (!node || (type != SceneElementNode && type != SceneElementMeshNode))
            continue;
        DrawSkeleton(*context, *node);
        const glm::mat4& world = node->GetWorldMatrix();
        const glm::vec3 position(world[3]);
        // Computed per node, so that axes of near and distant nodes come out at the same size on
        // screen. At zero or below, the axes are skipped but the box is still drawn.
        const float s = ScreenScale(camera.viewProjection, camera.projection, position, width);
        if (axesShown && s > 0.0f) {
            const sGizmoAxes axes = GizmoAxes(world, true);
            for (int axis = 0; axis < 3; ++axis)
                context->DrawLine(position, position + axes.axis[axis] * (NodeAxisLength * s),
                                  AxisColours[size_t(axis)], ThinLineWidth, 0.0f, 0.0f);
        }
        const sBoundingBox& box = node->GetBoundingBox();
        // The box is in the node's own space and the world matrix places it, so the lines turn
        // with the node. An empty box has no extent to outline.
        if (!IsEmpty(box))
            context->DrawBoxLines(box, world, BoxLineColour, ThinLineWidth, BoxLineDash, BoxLineDashOffset);
    }
}

void ViewportInteraction::DrawGizmos()
{
    RenderContext* context = m_pRenderContext;
    if (!context || !m_pRenderer->GetScene())
        return;
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    gl->glEnable(GL_DEPTH_TEST);
    gl->glEnable(GL_CULL_FACE);
    gl->glEnable(GL_BLEND);
    gl->glFrontFace(GL_CW);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const sCameraBlock camera = m_pRenderer->GetCameraBlock();
    const float width = float(m_pRenderer->GetViewportSize().width());

    // The probe stays hidden during gizmo drags, manipulator drags and placements, and also while
    // a gizmo handle is hovered.
    const bool probing =
        m_state == InteractionIdle || m_state == InteractionOrbitOrClick || m_state == InteractionPanOrRetarget;
    if (m_pRenderer->AreNormalsShown() && m_hoveredHandle == NoHandle && probing) {
        const float s = ScreenScale(camera.viewProjection, camera.projection, m_probe.point, width);
        if (s > 0.0f) {
            // A zero normal means there is nothing to show, and normalizing it would divide by
            // zero.
            if (m_probe.faceNormal != glm::vec3(0.0f))
                context->DrawArrow(m_probe.point, glm::normalize(m_probe.faceNormal), FaceNormalLength * s,
                                   FaceNormalColour);
            if (m_probe.shadingNormal != glm::vec3(0.0f))
                context->DrawArrow(m_probe.point, glm::normalize(m_probe.shadingNormal), ShadingNormalLength * s,
                                   ShadingNormalColour);
        }
    }

    const int mode = m_gizmoMode.load();
    if ((m_bGizmoShown || mode == GizmoCameraTarget) && m_screenScale > 0.0f) {
        sGizmoPose gizmo;
        gizmo.mode = mode;
        gizmo.position = glm::vec3(m_gizmoMatrix[3]);
        gizmo.axes = GizmoAxes(m_gizmoMatrix, UsesLocalAxes(mode, m_bLocalAxes));
        gizmo.s = m_screenScale;
        gizmo.hovered = m_hoveredHandle;
        // Without a handle the pose counts as not dragged; otherwise the drawing functions would
        // drop every handle as unused.
        gizmo.dragging = m_state == InteractionGizmoDrag && m_hoveredHandle != NoHandle;
        switch (mode) {
        case GizmoMove:
        case GizmoCameraTarget:
            DrawMoveGizmo(*context, gizmo);
            break;
        case GizmoRotate:
            DrawRotateGizmo(*context, gizmo);
            break;
        case GizmoScale: {
            glm::vec3 ratios(1.0f);
            for (int axis = 0; axis < 3; ++axis) {
                // The columns' lengths are the scales along the axes. A start length of 2 that is
                // now 3 gives 1.5; a start length of zero leaves the ratio at 1 instead of
                // dividing by it.
                const float start = glm::length(glm::vec3(m_gizmoStartMatrix[axis]));
                if (start > 0.0f)
                    ratios[axis] = glm::length(glm::vec3(m_gizmoMatrix[axis])) / start;
            }
            DrawScaleGizmo(*context, gizmo, ratios);
            break;
        }
        default:
            break;
        }
    }
    DrawManipulatorOverlays();
    // The renderer's own passes blend premultiplied colours.
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}
