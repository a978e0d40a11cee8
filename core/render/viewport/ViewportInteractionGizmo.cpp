// The transform gizmo's placement, hover and drags; the mathematics is GizmoMath's.

#include "render/viewport/CoreRenderer.h"
#include "render/viewport/GizmoMath.h"
#include "render/viewport/ViewportInteraction.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/commands/TransformCommands.h"
#include "scene/camera/Camera.h"

#include "IVec3Parameter.h"

#include <QUndoStack>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Places the transform gizmo, finds the handle under the pointer and turns a drag into moved nodes
// or a new camera target. Outside a drag, PlaceGizmo takes the matrix from the selection and keeps
// a copy as the start matrix, and UpdateGizmoHover picks the handle. DragGizmoTo derives the
// current matrix from that start matrix at every step and applies the change through a pending
// command; EndGizmoDrag pushes the command or writes the camera's target. The start matrix and the
// hovered handle must not change during a drag, which the state tests in PlaceGizmo and
// UpdateGizmoHover ensure.
bool IsTransformMode(int mode)
{
    return mode == GizmoMove || mode == GizmoRotate || mode == GizmoScale || mode == GizmoCameraTarget;
}

} // namespace

void ViewportInteraction::PlaceGizmo()
{
    // In a drag the matrix belongs to DragGizmoTo, and resetting it here would undo the movement.
    // In camera target mode it does not come from the selection at all.
    if ((m_state != InteractionIdle && m_state != InteractionOrbitOrClick) || m_gizmoMode.load() == GizmoCameraTarget)
        return;
    std::vector<Node*> nodes;
    for (const QPointer<Node>& node : m_selectedNodes) {
        if (node)
            nodes.push_back(node.data());
    }
    if (nodes.size() == 1) {
        m_gizmoMatrix = nodes.front()->GetWorldMatrix();
    } else if (!nodes.empty()) {
        // The centre of the union of the nodes' boxes in world space.
        glm::vec3 low(INFINITY);
        glm::vec3 high(-INFINITY);
        for (Node* node : nodes) {
            const sBoundingBox& box = node->GetBoundingBox();
            // A minimum above the maximum marks an empty box, which must not widen the union. If
            // all boxes are empty, low and high stay infinite and the first node's origin is used
            // below.
            if (box.min.x > box.max.x)
                continue;
            const glm::mat4& world = node->GetWorldMatrix();
            const glm::vec3 centre = glm::vec3(world * glm::vec4((box.min + box.max) * 0.5f, 1.0f));
            const glm::vec3 half = (box.max - box.min) * 0.5f;
            // The absolute columns give the world-aligned half size of a rotated box. Half sizes
            // (1, 2, 0) turned by 90 degrees about z become (2, 1, 0).
            glm::vec3 extent(0.0f);
            for (int column = 0; column < 3; ++column)
                extent += glm::abs(glm::vec3(world[column])) * half[column];
            low = glm::min(low, centre - extent);
            high = glm::max(high, centre + extent);
        }
        const glm::vec3 position =
            low.x <= high.x ? (low + high) * 0.5f : glm::vec3(nodes.front()->GetWorldMatrix()[3]);
        m_gizmoMatrix = glm::translate(glm::mat4(1.0f), position);
    }
    m_gizmoStartMatrix = m_gizmoMatrix;
    UpdateScreenScale();
}

void ViewportInteraction::UpdateScreenScale()
{
    const sCameraBlock camera = m_pRenderer->GetCameraBlock();
    m_screenScale = ScreenScale(camera.viewProjection, camera.projection, glm::vec3(m_gizmoMatrix[3]),
                                float(m_pRenderer->GetViewportSize().width()));
}

void ViewportInteraction::UpdateGizmoHover()
{
    if (m_state != InteractionIdle)
        return;
    const int before = m_hoveredHandle;
    m_hoveredHandle = NoHandle;
    UpdateScreenScale();
    const int mode = m_gizmoMode.load();
    if (m_screenScale > 0.0f && IsTransformMode(mode) && (m_bGizmoShown || mode == GizmoCameraTarget)) {
        const sGizmoAxes axes = GizmoAxes(m_gizmoMatrix, UsesLocalAxes(mode, m_bLocalAxes));
        const sGizmoHit hit =
            HitTestGizmo(mode, glm::vec3(m_gizmoMatrix[3]), axes, m_screenScale, PointerSegment(m_pointer));
        m_hoveredHandle = hit.handle;
        m_handlePoint = hit.handlePoint;
    }
    m_pRenderer->RequestFrame();
    if (before != m_hoveredHandle)
        m_pRenderer->RequestFrame();
}

void ViewportInteraction::DragGizmoTo(const QPoint& position)
{
    Scene* scene = m_pRenderer->GetScene();
    const int mode = m_gizmoMode.load();
    if (!scene || !IsTransformMode(mode))
        return;
    // Created at the first drag step, so a press released without movement leaves nothing to push.
    // The camera target has no nodes to transform.
    if (mode != GizmoCameraTarget && !m_pPendingTransformation) {
        std::vector<INode*> nodes;
        for (const QPointer<Node>& node : m_selectedNodes) {
            if (node)
                nodes.push_back(node.data());
        }
        m_pPendingTransformation = std::make_unique<TransformationCommand>(scene, nodes, true);
    }
    sGizmoDrag drag;
    drag.gizmoMode = mode;
    drag.handle = m_hoveredHandle;
    drag.startMatrix = m_gizmoStartMatrix;
    drag.axes = GizmoAxes(m_gizmoStartMatrix, UsesLocalAxes(mode, m_bLocalAxes));
    drag.startHandlePoint = m_startHandlePoint;
    drag.screenScale = m_screenScale;
    drag.pressY = float(m_press.y());
    m_gizmoMatrix = DragGizmo(drag, PointerSegment(position), float(position.y()), !m_bShiftDown);
    // The product is the whole change since the press, not since the last step: a gizmo that
    // started at x = 5 and is now at x = 8 gives a shift of 3.
    if (m_pPendingTransformation)
        m_pPendingTransformation->ApplyMatrix(m_gizmoMatrix * glm::inverse(m_gizmoStartMatrix));
    m_pRenderer->RequestFrame();
}

void ViewportInteraction::EndGizmoDrag()
{
    Scene* scene = m_pRenderer->GetScene();
    if (!scene)
        return;
    if (m_gizmoMode.load() == GizmoCameraTarget) {
        const glm::vec3 position(m_gizmoMatrix[3]);
        if (position != glm::vec3(m_gizmoStartMatrix[3]))
            scene->GetCameraImpl().GetTargetParameter()->SetValue(position);
        // The drag ends first, so that the gizmo follows the target again.
        m_state = InteractionIdle;
        OnCameraChanged();
        UpdateHover();
        return;
    }
    PushPendingTransformation();
    m_state = InteractionIdle;
    UpdateHover();
    m_pRenderer->onSelectionChanged();
}

void ViewportInteraction::PushPendingTransformation()
{
    Scene* scene = m_pRenderer->GetScene();
    // Moving the command out first empties the member, so the next drag starts a new one. The
    // stack takes ownership; without a scene the command is destroyed here.
    std::unique_ptr<TransformationCommand> pending = std::move(m_pPendingTransformation);
    if (pending && scene)
        scene->GetUndoStack()->push(pending.release());
}
