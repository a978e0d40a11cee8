/*
 * Turns mouse input in the viewport into camera moves, selection, gizmo and handle drags, and new
 * callouts or notes. A press chooses the gesture and stores it in m_state, moves act on that
 * state, and the release completes it before EndGesture returns to idle. The mouse handlers run
 * these steps through Guarded, which logs an exception and ends the gesture. Picking turns a
 * pointer position into a ray through the scene, and it gives up at once when another thread holds
 * the scene. Changes of selection, gizmo mode or camera refresh which handles are shown and where.
 */
#include "render/viewport/ViewportInteraction.h"

#include "render/RenderContext.h"
#include "render/viewport/CoreRenderer.h"
#include "render/viewport/GizmoMath.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Node.h"
#include "scene/raycast/RayHit.h"
#include "scene/Scene.h"
#include "scene/SceneMutex.h"
#include "scene/commands/TransformCommands.h"
#include "scene/callouts/MoveCalloutAnchorPointCommand.h"
#include "scene/camera/Camera.h"

#include "CatchExceptions.h"
#include "IScalarParameter.h"
#include "IVec3Parameter.h"
#include "Loggers.h"

#include <QOpenGLExtraFunctions>
#include <QThread>

#include <glm/gtc/matrix_transform.hpp>

#include <shared_mutex>

namespace {

// The first match wins when several keys are down: Control with Shift toggles, and Shift with Alt
// adds.
int SelectionOperation(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier)
        return SelectionToggle;
    if (modifiers & Qt::ShiftModifier)
        return SelectionAdd;
    if (modifiers & Qt::AltModifier)
        return SelectionRemove;
    return SelectionReplace;
}

// The element types that make a single selected element with handles of its own.
bool IsSingleElementType(int type)
{
    return type == SceneElementCalloutNode || type == SceneElementImageNode || type == SceneElementNoteNode ||
           type == SceneElementDecalNode;
}

} // namespace

ViewportInteraction::ViewportInteraction(CoreRenderer* renderer, ICoreInstance*) : m_pRenderer(renderer) {}

ViewportInteraction::~ViewportInteraction() = default;

// Runs one step of the interaction and logs what it throws. The clean-up has a catch of its own,
// so a second exception is logged too instead of leaving the handler.
template <typename Call>
void ViewportInteraction::Guarded(Call&& call)
{
    // The gesture's fields are mostly plain members without a lock, so these steps belong on the
    // renderer's thread. Q_ASSERT checks this in debug builds only.
    Q_ASSERT(QThread::currentThread() == m_pRenderer->thread());
    CatchExceptions(call, [this](const QString& text) {
        LogError() << text;
        // Nothing of this gesture may go on after the failure, but what it changed stays undoable; the release's
        // own steps may throw again.
        CatchExceptions(
            [this] {
                PushPendingTransformation();
                PushPendingManipulation();
                EndGesture();
            },
            [](const QString& again) { LogError() << again; });
    });
}

void ViewportInteraction::MousePress(const QPoint& position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    Guarded([&] { Press(position, button, modifiers); });
}

void ViewportInteraction::MouseMove(const QPoint& position, Qt::KeyboardModifiers modifiers)
{
    // Stored before Move runs, so that whatever reads it during this move sees the current Shift
    // key.
    m_bShiftDown = modifiers & Qt::ShiftModifier;
    Guarded([&] { Move(position); });
}

void ViewportInteraction::MouseRelease(const QPoint& position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    Guarded([&] { Release(position, button, modifiers); });
}

void ViewportInteraction::SetAltDown(bool down)
{
    // A repeated key event brings the same value and needs neither a new hover test nor a frame.
    if (down == m_bLocalAxes)
        return;
    m_bLocalAxes = down;
    Guarded([&] { UpdateHover(); });
    m_pRenderer->RequestFrame();
}

// Decides which gesture begins; Move and Release then go by m_state. A press during a running
// gesture is ignored, so a second button cannot replace the first one's gesture.
void ViewportInteraction::Press(const QPoint& position, Qt::MouseButton button, Qt::KeyboardModifiers)
{
    Scene* scene = m_pRenderer->GetScene();
    // A load, import or bake holds the scene on another thread: the camera and the clicks would wait for it.
    if (m_state != InteractionIdle || !scene || m_pRenderer->IsSceneLocked())
        return;
    // m_press stays at the start of the gesture, for the drag threshold and for placing callouts
    // and notes, while m_pointer follows each move.
    m_press = m_pointer = position;
    m_bDragged = false;
    if (button == Qt::RightButton) {
        // The picked point becomes the pivot for panning. Move uses it only if the normal is not
        // zero, which is how it knows that the press hit a surface.
        const sViewportPick pick = PickAtPoint(position.x(), position.y(), ePickNormals::WithShading);
        m_targetPoint = pick.point;
        m_targetNormal = pick.shadingNormal;
        LogInformation() << QString::asprintf("Target pos(%.2f %.2f %.2f) normal(%.3f %.3f %.3f)", m_targetPoint.x,
                                              m_targetPoint.y, m_targetPoint.z, m_targetNormal.x, m_targetNormal.y,
                                              m_targetNormal.z);
        m_pRenderer->RequestFrame();
        m_state = InteractionPanOrRetarget;
    } else if (button == Qt::LeftButton) {
        const glm::vec2 ndc = ViewportNdc(position);
        const int mode = m_gizmoMode.load();
        // The order of these tests is the order of precedence: the single element's handles, a
        // hovered gizmo handle, the placement modes, and last orbit or click.
        if (PressManipulator()) {
            // The single element's handles lie over the gizmo.
        } else if (m_hoveredHandle != NoHandle) {
            m_state = InteractionGizmoDrag;
            // The state of the gizmo at the press, kept as the drag's reference. OnCameraChanged
            // leaves both matrices alone while the drag runs.
            m_gizmoStartMatrix = m_gizmoMatrix;
            m_startHandlePoint = m_handlePoint;
        } else if (mode == GizmoPlaceCallout || mode == GizmoPlaceNote) {
            // The look-up walks the tree. Never a wait: a job holding the scene on another thread leaves the press
            // unused, as a locked scene does.
            std::shared_lock<SceneMutex> hold(scene->GetSceneMutex(), std::try_to_lock);
            // Returning here leaves m_state idle, so the following moves only hover and the
            // release creates nothing.
            if (!hold.owns_lock() || scene->GetLockCount() != 0)
                return;
            // A press on an existing callout or note orbits or selects, so that a new one is not
            // placed on top of it.
            if (mode == GizmoPlaceCallout)
                m_state = m_pRenderer->CalloutAtPoint(ndc) ? InteractionOrbitOrClick : InteractionCalloutPlacement;
            else
                m_state = m_pRenderer->NoteAtPoint(ndc) ? InteractionOrbitOrClick : InteractionNotePlacement;
        } else {
            m_state = InteractionOrbitOrClick;
        }
    }
}

void ViewportInteraction::Move(const QPoint& position)
{
    // Must be taken before m_pointer is overwritten, as it is the step since the last event and
    // not since the press.
    const glm::vec2 delta(float(position.x() - m_pointer.x()), float(position.y() - m_pointer.y()));
    m_pointer = position;
    // Once set, the flag holds until the gesture ends: moving back to the press point does not
    // turn a drag into a click.
    if (m_state != InteractionIdle && IsBeyondDragThreshold({m_press.x(), m_press.y()}, {position.x(), position.y()}))
        m_bDragged = true;
    UpdateNormalProbe();
    Scene* scene = m_pRenderer->GetScene();
    if (!scene)
        return;
    switch (m_state) {
    case InteractionIdle:
        UpdateHover();
        break;
    case InteractionOrbitOrClick:
        // Half a unit of angle per pixel: a move of 10 pixels to the right calls Orbit(-5, 0).
        scene->GetCameraImpl().Orbit(-0.5f * delta.x, 0.5f * delta.y);
        break;
    case InteractionPanOrRetarget: {
        const glm::vec2 size = ViewportSize();
        const glm::vec2 fit = m_pRenderer->GetCameraBlock().fitScale;
        const bool pivoted = m_targetNormal != glm::vec3(0.0f);
        // The viewport spans 2 in normalized coordinates, hence the factor 2 over its size. At a
        // width of 800 and a fit scale of 1, 40 pixels give 2 * 40 / 800 = 0.1. Without a surface
        // under the press no pivot is passed.
        scene->GetCameraImpl().Pan(2.0f * delta.x * fit.x / size.x, 2.0f * delta.y * fit.y / size.y,
                                   pivoted ? &m_targetPoint : nullptr);
        break;
    }
    case InteractionGizmoDrag:
        DragGizmoTo(position);
        break;
    case InteractionCalloutPlacement:
        m_pRenderer->RequestFrame();
        break;
    // The note is created from the press point alone, so moves have nothing to update.
    case InteractionNotePlacement:
        break;
    // The remaining states are drags of the single element's own handles.
    default:
        DragManipulator(position);
        break;
    }
}

void ViewportInteraction::Release(const QPoint& position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    Scene* scene = m_pRenderer->GetScene();
    if (scene && button == Qt::LeftButton) {
        switch (m_state) {
        case InteractionOrbitOrClick:
            // Only a press without a drag selects, so orbiting leaves the selection as it was.
            if (!m_bDragged) {
                const glm::vec2 ndc = CameraNdc(position);
                scene->SelectAtPoint(ndc.x, ndc.y, m_pRenderer->GetCameraBlock().fitScale,
                                     SelectionOperation(modifiers));
                UpdateHover();
            }
            break;
        case InteractionGizmoDrag:
            EndGizmoDrag();
            break;
        case InteractionCalloutPlacement: {
            // The anchor is where the button went down, and the release only sets the label's
            // offset. Pressing at (100, 200) and releasing at (150, 170) gives (50, 30), since
            // screen y runs downwards.
            const glm::vec2 ndc = CameraNdc(m_press);
            // The label's offset is the drag, x right and y up.
            const glm::vec2 offset(float(position.x() - m_press.x()), float(m_press.y() - position.y()));
            scene->CreateCallout(ndc.x, ndc.y, offset, 1);
            break;
        }
        case InteractionNotePlacement:
            // Unlike CreateCallout this takes the press in pixels, together with the viewport
            // size.
            scene->CreateNote(m_press.x(), m_press.y(), m_pRenderer->GetViewportSize());
            break;
        case InteractionCalloutDrag:
        case InteractionDecalMove:
        case InteractionDecalRotateScale:
        case InteractionPictureMove:
        case InteractionPictureRotateScale:
        case InteractionNoteMove:
            EndManipulatorDrag(position);
            break;
        default:
            break;
        }
    } else if (scene && button == Qt::RightButton && m_state == InteractionPanOrRetarget && !m_bDragged &&
               (modifiers & Qt::ControlModifier)) {
        // A right click with Control and no drag makes the surface point under the pointer the
        // camera's target. A miss still yields a point, so the node is tested and the target stays
        // as it was.
        const sViewportPick pick = PickAtPoint(position.x(), position.y());
        if (pick.node)
            scene->GetCameraImpl().SetTargetPoint(pick.point);
    }
    // Reached without a scene and for any button too, so that m_state does not stay in a gesture
    // after a release.
    EndGesture();
}

void ViewportInteraction::EndGesture()
{
    // The state must be idle before UpdateNormalProbe, which does nothing during a gesture.
    // Clearing the normal drops the pan pivot.
    m_state = InteractionIdle;
    m_bDragged = false;
    m_targetNormal = glm::vec3(0.0f);
    UpdateNormalProbe();
    m_pRenderer->RequestFrame();
}

// Casts a ray from the near to the far plane through a pixel. Callers tell a hit by pick.node:
// without a scene or with a locked one the pick keeps its defaults, and a miss fills in only the
// point.
sViewportPick ViewportInteraction::PickAtPoint(int x, int y, ePickNormals normals) const
{
    sViewportPick pick;
    Scene* scene = m_pRenderer->GetScene();
    if (!scene)
        return pick;
    // Never a wait: a job holding the scene on another thread counts as "locked", and no hit.
    std::shared_lock<SceneMutex> hold(scene->GetSceneMutex(), std::try_to_lock);
    if (!hold.owns_lock() || scene->GetLockCount() != 0)
        return pick;
    const glm::vec2 ndc = CameraNdc(QPoint(x, y));
    const glm::vec3 nearPoint = scene->Unproject(ndc.x, ndc.y, -1.0f);
    const glm::vec3 farPoint = scene->Unproject(ndc.x, ndc.y, 1.0f);
    sRayHit ray;
    MakeSegmentRay(ray, nearPoint, farPoint);
    // A reference on purpose: the intersection writes the hit distance to tfar, which is read
    // through it afterwards. Origin and direction are copied beforehand.
    const RTCRay& traced = ray.rayHit.ray;
    const glm::vec3 origin(traced.org_x, traced.org_y, traced.org_z);
    const glm::vec3 direction(traced.dir_x, traced.dir_y, traced.dir_z);
    if (scene->IntersectRay(ray) && ray.hitMeshNode && ray.hitGeometry) {
        const RTCHit& hit = ray.rayHit.hit;
        pick.node = ray.hitMeshNode;
        pick.geometry = ray.hitGeometry;
        pick.point = origin + direction * traced.tfar;
        // The node keeps its inverse: the normal matrix needs no inversion per pick.
        const glm::mat3 normalMatrix = glm::transpose(glm::mat3(ray.hitMeshNode->GetInverseWorldMatrix()));
        // The inverse transpose keeps normals perpendicular under uneven scaling: a scale of (2,
        // 1, 1) turns (1, 1, 0) into (0.5, 1, 0). A triangle without area has a zero normal, which
        // is kept as it is because normalizing it would divide by zero.
        const glm::vec3 face = normalMatrix * glm::vec3(hit.Ng_x, hit.Ng_y, hit.Ng_z);
        pick.faceNormal = glm::length(face) > 0.0f ? glm::normalize(face) : face;
        if (normals == ePickNormals::WithShading)
            pick.shadingNormal = ray.hitGeometry->GetInterpolatedNormal(int(hit.primID), hit.u, hit.v);
        return pick;
    }
    // On a miss the point lies along the ray, scaled by the camera's distance, so that callers
    // still get a position in front of the camera.
    pick.point = origin + direction * scene->GetCameraImpl().GetDistanceParameter()->GetValue();
    return pick;
}

void ViewportInteraction::UpdateNormalProbe()
{
    // Each probe costs a ray cast, so it is made only while normals are shown and no gesture runs.
    if (!m_pRenderer->AreNormalsShown() || m_state != InteractionIdle)
        return;
    m_probe = PickAtPoint(m_pointer.x(), m_pointer.y(), ePickNormals::WithShading);
    m_pRenderer->RequestFrame();
}

void ViewportInteraction::OnCameraChanged()
{
    Scene* scene = m_pRenderer->GetScene();
    // The camera target gizmo follows the target, but not the drag that will set it.
    if (scene && m_gizmoMode.load() == GizmoCameraTarget && m_state != InteractionGizmoDrag) {
        m_gizmoMatrix = glm::translate(glm::mat4(1.0f), scene->GetCameraImpl().GetTargetParameter()->GetValue());
        m_gizmoStartMatrix = m_gizmoMatrix;
    }
    // Needed in all gizmo modes, so it stands outside the test above.
    UpdateScreenScale();
}

void ViewportInteraction::RefreshSelection()
{
    // Other gestures keep the selection state they began with. InteractionOrbitOrClick is let
    // through because a click selects in Release while that state is still set.
    if (m_state != InteractionIdle && m_state != InteractionOrbitOrClick)
        return;
    // Everything is reset first, so an empty selection, a missing scene or the camera target mode
    // leaves no single element and no selection gizmo.
    m_singleType = 0;
    m_sSingleId.clear();
    m_bGizmoShown = false;
    m_selectedNodes.clear();
    Scene* scene = m_pRenderer->GetScene();
    if (scene && m_gizmoMode.load() != GizmoCameraTarget) {
        int nodes = 0;
        ISceneElement* single = nullptr;
        Node& root = scene->GetRoot();
        for (ISceneElement* element : scene->GetSelection()) {
            // Geometries and elements outside the scene's tree do not count: one callout selected
            // along with two geometries is still a single element.
            if (element->GetType() == SceneElementGeometry || !root.IsAncestorOf(element))
                continue;
            ++nodes;
            single = element;
            if (auto* node = dynamic_cast<Node*>(element))
                m_selectedNodes.emplace_back(node);
        }
        if (nodes == 1 && IsSingleElementType(single->GetType())) {
            m_singleType = single->GetType();
            // The element is remembered by its id, not by the pointer, which is used only within
            // this call.
            m_sSingleId = single->GetId();
        }
        // Relies on m_singleType set just above. A lone callout shows its own handles in place of
        // the gizmo, while a lone note or several elements get the gizmo.
        m_bGizmoShown = nodes > 0 && !HasSingleManipulatedElement();
        if (m_bGizmoShown)
            PlaceGizmo();
    }
    m_pRenderer->RequestFrame();
}

void ViewportInteraction::SetGizmoMode(int mode)
{
    // The exchange stores the new mode and tests the old one in a single step; setting the same
    // mode again does nothing.
    if (m_gizmoMode.exchange(mode) == mode)
        return;
    Guarded([&] {
        // The hovered handle belonged to the old mode. The gizmo is then placed for the new mode
        // and the selection read again, and the hover test comes last so that it works on the
        // result of both.
        m_hoveredHandle = NoHandle;
        OnCameraChanged();
        RefreshSelection();
        UpdateHover();
    });
}

bool ViewportInteraction::HasSingleManipulatedElement() const
{
    // A note can be the single element but is left out here, so it keeps the gizmo.
    return m_singleType != 0 && m_singleType != SceneElementNoteNode;
}

void ViewportInteraction::UpdateHover()
{
    UpdateGizmoHover();
    UpdateManipulatorHover();
}

glm::vec2 ViewportInteraction::ViewportSize() const
{
    const QSize& size = m_pRenderer->GetViewportSize();
    // At least 1 each way, because callers divide by the size and a viewport can be empty.
    return glm::vec2(float(std::max(size.width(), 1)), float(std::max(size.height(), 1)));
}

glm::vec2 ViewportInteraction::ViewportNdc(const QPoint& position) const
{
    return ScreenToViewportNdc(glm::vec2(float(position.x()), float(position.y())), ViewportSize());
}

// The pointer's line of sight in world space, from the near plane (depth -1) to the far plane
// (depth 1). Without a scene the segment keeps its default value.
sPointerSegment ViewportInteraction::PointerSegment(const QPoint& position) const
{
    sPointerSegment segment;
    if (Scene* scene = m_pRenderer->GetScene()) {
        const glm::vec2 ndc = CameraNdc(position);
        segment.start = scene->Unproject(ndc.x, ndc.y, -1.0f);
        segment.end = scene->Unproject(ndc.x, ndc.y, 1.0f);
    }
    return segment;
}

// Takes the fit scale into account, unlike ViewportNdc, and is therefore the one to use for
// positions that go through the camera, such as those given to Unproject or SelectAtPoint.
glm::vec2 ViewportInteraction::CameraNdc(const QPoint& position) const
{
    return ScreenToCameraNdc(glm::vec2(float(position.x()), float(position.y())), ViewportSize(),
                             m_pRenderer->GetFitScale());
}
