// The handles of the single selected decal, callout, picture or note: their hover, drags, undo steps and drawing,
// and the gizmo pictures. The mathematics is GizmoMath's; where a picture or a note lies is the node's own
// placement, so that the handles sit exactly on what is drawn.

#include "render/RenderContext.h"
#include "render/TextureGl.h"
#include "render/viewport/CoreRenderer.h"
#include "render/viewport/GizmoMath.h"
#include "render/viewport/ViewportInteraction.h"
#include "scene/MeshNode.h"
#include "scene/raycast/RayHit.h"
#include "scene/Scene.h"
#include "scene/SceneMutex.h"
#include "scene/annotations/DecalNode.h"
#include "scene/annotations/ImageNode.h"
#include "scene/annotations/ImagePlacement.h"
#include "scene/annotations/MoveDecalCommand.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/MoveCalloutAnchorPointCommand.h"
#include "scene/callouts/NoteNode.h"

#include "CatchExceptions.h"
#include "IApplicationContext.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IScalarParameter.h"
#include "IVec2Parameter.h"
#include "Loggers.h"
#include "ParameterIds.h"

#include <QOpenGLExtraFunctions>
#include <QUndoStack>

#include <set>
#include <shared_mutex>

namespace {

// Lets the user move, turn and scale the single selected decal, callout, picture or note directly
// in the view. UpdateManipulatorHover sets three flags for what lies under the pointer,
// PressManipulator turns them into a state and stores the start values, and DragManipulator
// applies each pointer position. EndManipulatorDrag then makes the result undoable. Most live
// values are set without undo and committed at the end, while a decal move pushes its command
// during the drag and updates it in place. DrawManipulatorOverlays uses the same placement
// functions as the hover, with textures that InitializeGL must have created.
enum eGizmoTexture : int
{
    MoveTexture = 0,
    MoveActiveTexture = 1,
    RotateTexture = 2,
    RotateActiveTexture = 3,
};

// The pictures are drawn at half their size, so that they stay sharp on screens of ratio 2.
constexpr float MoveSpritePx = 32.0f;
// Side of the rotate picture in logical pixels at the scale the drag started with;
// DrawManipulatorOverlays multiplies it by the growth during a scale drag.
constexpr float RotateSpritePx = 256.0f;

const glm::vec4 White(1.0f);
const glm::vec4 Yellow(1.0f, 1.0f, 0.0f, 1.0f);
const glm::vec4 ProbeBlue(0.0f, 128.0f / 255.0f, 1.0f, 1.0f);
constexpr float HighlightWidthPx = 2.0f;
constexpr float HighlightDashPx = 5.0f;

// The picture's pixels for a texture: full size for screens above ratio 1, else halved.
std::shared_ptr<IImage> GizmoPicture(IImageManager& images, const QString& path, float ratio)
{
    std::shared_ptr<IImage> picture = images.GetImage(path, false);
    // A side of one pixel would be halved to zero below, so such a picture counts as missing and
    // its handle goes undrawn.
    if (!picture || picture->GetWidth() < 2 || picture->GetHeight() < 2)
        return nullptr;
    // A picture 64 pixels wide keeps its 64 pixels at ratio 1.5 or 2 and is reduced to 32 at ratio
    // 1.
    if (ratio > 1.0f)
        return images.ConvertImage(picture, IImage::RGBA, IImage::Byte);
    return images.ResizeImage(picture, picture->GetWidth() / 2, picture->GetHeight() / 2, IImage::RGBA, IImage::Byte,
                              IImageManager::Box);
}

// The nodes' own parameters, whose getters' names INode's share.
IScalarParameter* DecalScale(DecalNode& decal)
{
    return static_cast<IDecalNode&>(decal).GetScaleParameter();
}

IScalarParameter* PictureScale(ImageNode& picture)
{
    return static_cast<IImageNode&>(picture).GetScaleParameter();
}

IVec2Parameter* PicturePosition(ImageNode& picture)
{
    return static_cast<IImageNode&>(picture).GetPositionParameter();
}

IVec2Parameter* NotePosition(NoteNode& note)
{
    return static_cast<INoteNode&>(note).GetPositionParameter();
}

// The four corners of the unit quad (-1 to 1) that matrix places, in NDC.
std::array<glm::vec2, 4> QuadCorners(const glm::mat4& matrix)
{
    std::array<glm::vec2, 4> corners;
    // The corners run round the edge, so joining neighbours gives the outline and not the
    // diagonals.
    const glm::vec2 unit[4] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec4 point = matrix * glm::vec4(unit[i], 0.0f, 1.0f);
        // The division by w turns the transformed corner into NDC; a zero w is replaced by 1 to
        // avoid dividing by zero.
        corners[i] = glm::vec2(point) / (point.w != 0.0f ? point.w : 1.0f);
    }
    return corners;
}

} // namespace

// The type test comes before the search, so a chain of calls for different types walks the scene
// for the selected type alone. The result is null without a scene, for another type or when the id
// is no longer found. Use the pointer within the current call and don't store it.
template <typename NodeType>
NodeType* ViewportInteraction::SingleElement(int type) const
{
    Scene* scene = m_pRenderer->GetScene();
    if (!scene || m_singleType != type)
        return nullptr;
    // Resolved at each use: the element may have gone with an undo or a load since the selection changed.
    std::set<ISceneElement*> found;
    scene->GetRoot().CollectElementsById(found, QSet<QString>{m_sSingleId});
    for (ISceneElement* element : found) {
        if (auto* node = dynamic_cast<NodeType*>(element))
            return node;
    }
    return nullptr;
}

glm::vec2 ViewportInteraction::FrameSize() const
{
    return CameraFrameSize(ViewportSize(), m_pRenderer->GetCameraBlock().cameraAspect);
}

bool ViewportInteraction::WorldToScreen(const glm::vec3& world, glm::vec2& pixel) const
{
    glm::vec2 ndc(0.0f);
    // On failure pixel keeps its old value, so a caller that goes on regardless has to supply a
    // position itself, as PressManipulator does.
    if (!ProjectToViewportNdc(m_pRenderer->GetCameraBlock().viewProjection, world, ndc))
        return false;
    pixel = ViewportNdcToScreen(ndc, ViewportSize());
    return true;
}

float ViewportInteraction::DecalFacing(DecalNode& decal) const
{
    // The camera's world Z axis points back at the viewer, as does the normal of a surface facing it.
    const glm::vec3 back(glm::inverse(m_pRenderer->GetCameraBlock().view)[2]);
    const glm::vec3 direction = decal.GetWorldDirection();
    // Dividing by both lengths gives 1 for a decal facing the viewer, 0 for one seen edge-on and
    // -1 for one facing away. A zero length also gives 0, which the callers treat as not visible
    // because they test for more than 0.
    const float lengths = glm::length(back) * glm::length(direction);
    return lengths > 0.0f ? glm::dot(back, direction) / lengths : 0.0f;
}

bool ViewportInteraction::PictureCentre(ImageNode& picture, glm::vec2& pixel) const
{
    // The screen rectangle is brought up to date with the current view size and camera aspect
    // before its centre is read; otherwise the handle could lag behind a resize. On failure pixel
    // is left alone.
    if (!picture.UpdateScreenRect(ViewportSize(), m_pRenderer->GetCameraBlock().cameraAspect))
        return false;
    pixel = ViewportNdcToScreen(picture.GetCentre(), ViewportSize());
    return true;
}

bool ViewportInteraction::PlaceNoteNow(NoteNode& note) const
{
    // Call this before using the note's screen matrix or hit test for the current view, as the
    // hover and the outline drawing do.
    return note.UpdateScreenRect(ViewportSize(), m_pRenderer->GetCameraBlock().cameraAspect);
}

void ViewportInteraction::UpdateManipulatorHover()
{
    m_bOverFirstHandle = false;
    m_bOverSecondHandle = false;
    m_bOverBody = false;
    if (m_state != InteractionIdle)
        return;
    const glm::vec2 pointer(float(m_pointer.x()), float(m_pointer.y()));
    const glm::vec2 ndc = ViewportNdc(m_pointer);
    glm::vec2 centre(0.0f);
    if (DecalNode* decal = SingleElement<DecalNode>(SceneElementDecalNode)) {
        // A decal turned away or seen edge-on offers no handles. DrawManipulatorOverlays tests the
        // same condition, so what is drawn and what reacts agree.
        if (DecalFacing(*decal) > 0.0f && WorldToScreen(decal->GetWorldPosition(), centre)) {
            m_bOverFirstHandle = IsNearScreenPoint(pointer, centre);
            m_bOverSecondHandle =
                IsNearScreenPoint(pointer, RotateHandlePoint(centre, decal->GetAngleParameter()->GetValue()));
        }
    } else if (CalloutNode* callout = SingleElement<CalloutNode>(SceneElementCalloutNode)) {
        if (callout->IsVisibleInTree() && callout->GetScreenRect().opacity > 0.0f) {
            // The label takes precedence: where it covers the anchor, the anchor handle is not
            // reported, so a press there drags the label.
            m_bOverBody = callout->HitTest(ndc);
            m_bOverFirstHandle = !m_bOverBody && WorldToScreen(glm::vec3(callout->GetWorldMatrix()[3]), centre) &&
                                 IsNearScreenPoint(pointer, centre);
        }
    } else if (ImageNode* picture = SingleElement<ImageNode>(SceneElementImageNode)) {
        if (PictureCentre(*picture, centre)) {
            const float angle = picture->GetAngleParameter()->GetValue();
            // The offset moves the rotate handle to the side nearest the pointer: a picture at 10
            // degrees with an offset of 90 has its handle at 100. It is stored because the drag
            // and the drawing need the same side, and it stays fixed during the drag since this
            // code runs in the idle state alone.
            m_handleAngleOffset = PictureHandleAngleOffset(centre, pointer, angle);
            m_bOverFirstHandle = IsNearScreenPoint(pointer, centre);
            m_bOverSecondHandle = IsNearScreenPoint(pointer, RotateHandlePoint(centre, angle + m_handleAngleOffset));
        }
    } else if (NoteNode* note = SingleElement<NoteNode>(SceneElementNoteNode)) {
        if (PlaceNoteNow(*note)) {
            m_bOverBody = note->HitTest(ndc);
            // Column 3 is where the matrix puts the middle of the unit quad, so dividing it by w
            // gives the note's centre in NDC.
            const glm::mat4& matrix = note->GetScreenMatrix();
            m_bOverFirstHandle =
                IsNearScreenPoint(pointer, ViewportNdcToScreen(glm::vec2(matrix[3]) / matrix[3].w, ViewportSize()));
        }
    }
}

// Relies on the flags of the latest UpdateManipulatorHover, so the hover must match the press
// position. Each branch stores the start values before it sets the state, because the drag steps
// and the final commit both measure from them. A return of false leaves the state as it was.
bool ViewportInteraction::PressManipulator()
{
    if (CalloutNode* callout = SingleElement<CalloutNode>(SceneElementCalloutNode)) {
        if (!m_bOverBody && !m_bOverFirstHandle)
            return false;
        m_startOffset = callout->GetOffsetParameter()->GetValue();
        m_state = InteractionCalloutDrag;
        return true;
    }
    if (DecalNode* decal = SingleElement<DecalNode>(SceneElementDecalNode)) {
        if (!m_bOverFirstHandle && !m_bOverSecondHandle)
            return false;
        m_startAngle = decal->GetAngleParameter()->GetValue();
        m_startScale = DecalScale(*decal)->GetValue();
        // If the decal's position cannot be projected, the press point serves as the centre, so
        // the rotation never works with a centre left over from an earlier drag.
        if (!WorldToScreen(decal->GetWorldPosition(), m_manipulatorCentre))
            m_manipulatorCentre = glm::vec2(float(m_press.x()), float(m_press.y()));
        // Where both flags are set, moving wins for a decal.
        m_state = m_bOverFirstHandle ? InteractionDecalMove : InteractionDecalRotateScale;
        return true;
    }
    if (ImageNode* picture = SingleElement<ImageNode>(SceneElementImageNode)) {
        if (!m_bOverFirstHandle && !m_bOverSecondHandle)
            return false;
        m_startPosition = PicturePosition(*picture)->GetValue();
        m_startAngle = picture->GetAngleParameter()->GetValue();
        m_startScale = PictureScale(*picture)->GetValue();
        if (!PictureCentre(*picture, m_manipulatorCentre))
            m_manipulatorCentre = glm::vec2(float(m_press.x()), float(m_press.y()));
        // For a picture it is the other way round: with both flags set, the rotate handle wins.
        m_state = m_bOverSecondHandle ? InteractionPictureRotateScale : InteractionPictureMove;
        return true;
    }
    if (NoteNode* note = SingleElement<NoteNode>(SceneElementNoteNode)) {
        if (!m_bOverBody)
            return false;
        m_startPosition = NotePosition(*note)->GetValue();
        m_state = InteractionNoteMove;
        return true;
    }
    return false;
}

// Every step is worked out from the press position and the start values, not from the previous
// step, so rounding and snapping do not add up over a long drag. The element is looked up again
// each time, and a step does nothing to it once it has gone.
void ViewportInteraction::DragManipulator(const QPoint& position)
{
    Scene* scene = m_pRenderer->GetScene();
    const glm::vec2 pointer(float(position.x()), float(position.y()));
    const glm::vec2 press(float(m_press.x()), float(m_press.y()));
    // Holding Shift turns snapping off, as in DragGizmoTo.
    const bool snap = !m_bShiftDown;
    switch (m_state) {
    case InteractionCalloutDrag:
        if (CalloutNode* callout = SingleElement<CalloutNode>(SceneElementCalloutNode)) {
            // The flag tells a label drag from an anchor drag, so it has to last from the press to
            // the release. For the label, a start offset of (10, 5), a press at (100, 100) and the
            // pointer at (130, 80) give (40, 25): screen y grows downwards, so its difference is
            // reversed.
            if (m_bOverBody) {
                // The label follows the pointer, x right and y up.
                callout->GetOffsetParameter()->SetValueNoUndo(m_startOffset +
                                                              glm::vec2(pointer.x - press.x, press.y - pointer.y));
                ShowLiveChange();
            } else {
                // One command serves the whole anchor drag. It is made at the first step, so a
                // release without movement has nothing to push.
                if (!m_pPendingAnchorMove)
                    m_pPendingAnchorMove = std::make_unique<MoveCalloutAnchorPointCommand>(scene, callout);
                const sViewportPick pick = PickAtPoint(position.x(), position.y(), ePickNormals::WithShading);
                // Off any surface the anchor is attached to the scene's root, at the point the
                // pick supplies on the view ray.
                m_pPendingAnchorMove->MoveAnchor(pick.node ? static_cast<INode*>(pick.node) : &scene->GetRoot(),
                                                 pick.point, pick.shadingNormal);
            }
        }
        break;
    case InteractionDecalMove:
        if (DecalNode* decal = SingleElement<DecalNode>(SceneElementDecalNode))
            MoveDecalTo(*decal, position);
        break;
    case InteractionDecalRotateScale:
        if (DecalNode* decal = SingleElement<DecalNode>(SceneElementDecalNode)) {
            const sRotateScale turn = DragDecalRotateScale(m_manipulatorCentre, press, pointer, m_startScale, snap);
            decal->GetAngleParameter()->SetValueNoUndo(turn.angleDeg);
            DecalScale(*decal)->SetValueNoUndo(turn.scale);
            // Called once after both values are set, so that whatever it triggers sees the new
            // angle together with the new scale.
            decal->OnParameterChanged(ParameterIds::DecalAngle);
        }
        break;
    case InteractionPictureMove:
        if (ImageNode* picture = SingleElement<ImageNode>(SceneElementImageNode)) {
            PicturePosition(*picture)->SetValueNoUndo(DragPicturePosition(m_startPosition, pointer - press, FrameSize(),
                                                                          snap));
            ShowLiveChange();
        }
        break;
    case InteractionPictureRotateScale:
        if (ImageNode* picture = SingleElement<ImageNode>(SceneElementImageNode)) {
            const sRotateScale turn =
                DragPictureRotateScale(m_manipulatorCentre, press, pointer, m_handleAngleOffset, m_startScale, snap);
            picture->GetAngleParameter()->SetValueNoUndo(turn.angleDeg);
            PictureScale(*picture)->SetValueNoUndo(turn.scale);
            picture->OnParameterChanged(ParameterIds::ImageNodeAngle);
        }
        break;
    case InteractionNoteMove:
        if (NoteNode* note = SingleElement<NoteNode>(SceneElementNoteNode)) {
            NotePosition(*note)->SetValueNoUndo(DragNotePosition(m_startPosition, pointer - press, FrameSize(),
                                                                 note->GetContentSize(), snap));
            ShowLiveChange();
        }
        break;
    default:
        break;
    }
    m_pRenderer->RequestFrame();
}

void ViewportInteraction::ShowLiveChange()
{
    m_pRenderer->onSelectionChanged();
    m_pRenderer->ResetAccumulation();
    m_pRenderer->RequestFrame();
}

void ViewportInteraction::MoveDecalTo(DecalNode& decal, const QPoint& position)
{
    Scene* scene = m_pRenderer->GetScene();
    // The projection needs a mesh to land on. IsMeshNode is what makes the static cast valid; a
    // decal with no such parent stays where it is.
    auto* parentNode = qobject_cast<Node*>(decal.GetParent(SceneElementAllNodes));
    MeshNode* parent = parentNode && parentNode->IsMeshNode() ? static_cast<MeshNode*>(parentNode) : nullptr;
    if (!scene || !parent || decal.GetGeometryCount() == 0)
        return;
    const sPointerSegment segment = PointerSegment(position);
    sGeometryData surfaces[2];
    glm::vec3 hitPoint(0.0f);
    glm::vec3 hitNormal(0.0f);
    {
        // Never a wait: a job holding the scene on another thread leaves the decal where it is. The projection reads
        // under the same hold as the test, so no edit comes between them.
        std::shared_lock<SceneMutex> hold(scene->GetSceneMutex(), std::try_to_lock);
        // The shared hold, a lock count of zero and a ray tracing scene are all required. If one
        // is missing this step is skipped, and a later pointer move tries again.
        if (!hold.owns_lock() || scene->GetLockCount() != 0 || !parent->GetRayTracingScene())
            return;
        // A cheap rejection before any projection: the pointer must meet the parent's own meshes.
        const glm::mat4& inverse = parent->GetInverseWorldMatrix();
        // The segment is carried into the parent's own space for this test, whereas BuildDecalMesh
        // below is given the world segment.
        sRayHit ray;
        MakeSegmentRay(ray, glm::vec3(inverse * glm::vec4(segment.start, 1.0f)),
                       glm::vec3(inverse * glm::vec4(segment.end, 1.0f)));
        CastRay(parent->GetRayTracingScene(), ray);
        if (ray.rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID)
            return;
        if (!DecalNode::BuildDecalMesh(surfaces, hitPoint, hitNormal, parent, segment.start, segment.end,
                                       decal.GetOffsetParameter()->GetValue(), decal.GetProjectedSize(),
                                       decal.GetAngleParameter()->GetValue(),
                                       decal.GetLevelOfDetailParameter()->GetValue()))
            return;
    }
    // Built after the hold is released, so the undo stack work below runs without the scene's
    // shared lock.
    MoveDecalCommand::Buffers buffers{std::move(surfaces[0]), std::move(surfaces[1])};
    // The command of this drag is used only while it is still the stack's latest: a save clears the stack and an
    // undo passes it, and then the next step starts a new one.
    QUndoStack* stack = scene->GetUndoStack();
    // The stack's index counts the commands in effect, so the latest one sits just before it. With
    // three commands and one undone, the index is 2 and the latest is command 1.
    const QUndoCommand* latest = stack->index() > 0 ? stack->command(stack->index() - 1) : nullptr;
    // The stored pointer is compared as an address and never followed, since the stack may have
    // deleted the command. The cast starts from the stack's own pointer, which is known to be
    // alive; const is removed because the stack hands out const commands.
    auto* pending = m_pPendingDecalMove && latest == m_pPendingDecalMove
                        ? dynamic_cast<MoveDecalCommand*>(const_cast<QUndoCommand*>(latest))
                        : nullptr;
    // Changing the command already on the stack keeps the whole drag a single undo step, however
    // many pointer moves it takes.
    if (pending) {
        pending->SetTarget(hitPoint, hitNormal, std::move(buffers));
    } else {
        auto command = std::make_unique<MoveDecalCommand>(scene, &decal, hitPoint, hitNormal, std::move(buffers));
        // The address is noted before release hands ownership to the stack.
        m_pPendingDecalMove = command.get();
        stack->push(command.release());
    }
}

void ViewportInteraction::EndManipulatorDrag(const QPoint& position)
{
    Scene* scene = m_pRenderer->GetScene();
    // Kept in a local because the member is reset before the switch that depends on it.
    const int state = m_state;
    // The release's own steps run as the idle state's, so that the hover below finds the handles again.
    m_state = InteractionIdle;
    switch (state) {
    case InteractionCalloutDrag:
        // The label's offset is committed from its start value, while an anchor drag is recorded
        // through the pending command pushed next.
        if (CalloutNode* callout = SingleElement<CalloutNode>(SceneElementCalloutNode); callout && m_bOverBody)
            CommitVec2(*callout->GetOffsetParameter(), m_startOffset);
        PushPendingManipulation();
        break;
    case InteractionDecalMove:
        // A last step at the release position, still within this drag's command. Clearing the
        // pointer afterwards makes the next drag start its own undo step.
        if (DecalNode* decal = SingleElement<DecalNode>(SceneElementDecalNode))
            MoveDecalTo(*decal, position);
        m_pPendingDecalMove = nullptr;
        break;
    case InteractionDecalRotateScale:
        if (DecalNode* decal = SingleElement<DecalNode>(SceneElementDecalNode)) {
            // Angle and scale are committed separately, and one that ended at its start value adds
            // nothing.
            CommitScalar(*decal->GetAngleParameter(), m_startAngle);
            CommitScalar(*DecalScale(*decal), m_startScale);
        }
        break;
    case InteractionPictureMove:
        if (ImageNode* picture = SingleElement<ImageNode>(SceneElementImageNode))
            CommitVec2(*PicturePosition(*picture), m_startPosition);
        break;
    case InteractionPictureRotateScale:
        if (ImageNode* picture = SingleElement<ImageNode>(SceneElementImageNode)) {
            CommitScalar(*picture->GetAngleParameter(), m_startAngle);
            IScalarParameter& scale = *PictureScale(*picture);
            IVec2Parameter& place = *PicturePosition(*picture);
            // The macro joins scale and position into one undo step. It is opened only when one of
            // them changed, because an empty macro would still leave a step on the stack. The
            // angle is committed before it, as a step of its own.
            if (scale.GetValue() != m_startScale || place.GetValue() != m_startPosition) {
                QUndoStack* stack = scene->GetUndoStack();
                stack->beginMacro(QStringLiteral("Scale image"));
                CommitScalar(scale, m_startScale);
                CommitVec2(place, m_startPosition);
                stack->endMacro();
            }
        }
        break;
    case InteractionNoteMove:
        // Recorded like the picture's move, so that the document knows it changed and undo brings the note back.
        if (NoteNode* note = SingleElement<NoteNode>(SceneElementNoteNode))
            CommitVec2(*NotePosition(*note), m_startPosition);
        break;
    default:
        break;
    }
    UpdateHover();
}

void ViewportInteraction::CommitScalar(IScalarParameter& parameter, float start)
{
    // The start value is put back without undo before the final one is set normally, so the
    // recorded change spans the whole drag. Started at 10 and dragged to 30, undo returns to 10
    // and not to the last live value. An unchanged value returns early and records nothing.
    const float value = parameter.GetValue();
    if (value == start)
        return;
    parameter.SetValueNoUndo(start);
    parameter.SetValue(value);
}

void ViewportInteraction::CommitVec2(IVec2Parameter& parameter, const glm::vec2& start)
{
    // Works like CommitScalar with both components as one value, so a change in x alone still
    // records the pair.
    const glm::vec2 value = parameter.GetValue();
    if (value == start)
        return;
    parameter.SetValueNoUndo(start);
    parameter.SetValue(value);
}

void ViewportInteraction::PushPendingManipulation()
{
    Scene* scene = m_pRenderer->GetScene();
    // Moving the command out empties the member before the push, so the same command cannot be
    // pushed twice. The stack takes ownership.
    std::unique_ptr<MoveCalloutAnchorPointCommand> pending = std::move(m_pPendingAnchorMove);
    if (pending && scene)
        scene->GetUndoStack()->push(pending.release());
    // This forgets the address alone; the decal command itself stays on the stack as a finished
    // step.
    m_pPendingDecalMove = nullptr;
}

void ViewportInteraction::DrawManipulatorOverlays()
{
    RenderContext* context = m_pRenderContext;
    if (!context)
        return;
    QOpenGLExtraFunctions* gl = context->GetFunctions();
    const glm::vec2 size = ViewportSize();
    const auto toNdc = [&](const glm::vec2& pixel) { return ScreenToViewportNdc(pixel, size); };
    const auto sprite = [&](const glm::vec2& pixel, float side, float angle, int texture, const glm::vec4& colour) {
        // A texture name of 0 means that the picture was not loaded, and its handle is then left
        // out.
        if (m_gizmoTextures[size_t(texture)])
            context->DrawSprite(toNdc(pixel), glm::vec2(side), angle, m_gizmoTextures[size_t(texture)], colour);
    };
    const auto dashedOutline = [&](const std::array<glm::vec2, 4>& corners) {
        // The remainder joins the last corner back to the first, which closes the outline.
        for (size_t i = 0; i < corners.size(); ++i)
            context->DrawLine2D(corners[i], corners[(i + 1) % corners.size()], Yellow, HighlightWidthPx,
                                HighlightDashPx, 0.0f);
    };
    // The handles lie flat over the view: no depth and no side.
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);

    const glm::vec2 press(float(m_press.x()), float(m_press.y()));
    // While a callout is being placed, a dashed line joins the pointer to the press point, and the
    // move picture marks the press point.
    if (m_state == InteractionCalloutPlacement && m_gizmoMode.load() == GizmoPlaceCallout) {
        context->DrawLine2D(toNdc(glm::vec2(float(m_pointer.x()), float(m_pointer.y()))), toNdc(press), White,
                            HighlightWidthPx, HighlightDashPx, 0.0f);
        sprite(press, MoveSpritePx, 0.0f, MoveTexture, White);
    }

    glm::vec2 centre(0.0f);
    if (DecalNode* decal = SingleElement<DecalNode>(SceneElementDecalNode)) {
        const float facing = DecalFacing(*decal);
        if (facing > 0.0f && WorldToScreen(decal->GetWorldPosition(), centre)) {
            const glm::vec4 colour(1.0f, 1.0f, 1.0f, DecalHandleOpacity(facing));
            sprite(centre, MoveSpritePx, 0.0f, m_bOverFirstHandle ? MoveActiveTexture : MoveTexture, colour);
            // The rotate picture is hidden while the decal is being moved, leaving the move handle
            // alone at the centre.
            if (m_state != InteractionDecalMove) {
                // The rotate picture grows with the drag: a start scale of 2 that is now 3 gives
                // 1.5, so 256 pixels become 384. Outside such a drag, or with a start scale of
                // zero, the factor is 1.
                const float grown = m_state == InteractionDecalRotateScale && m_startScale > 0.0f
                                        ? DecalScale(*decal)->GetValue() / m_startScale
                                        : 1.0f;
                sprite(centre, RotateSpritePx * grown, decal->GetAngleParameter()->GetValue(),
                       m_bOverSecondHandle ? RotateActiveTexture : RotateTexture, colour);
            }
        }
    } else if (CalloutNode* callout = SingleElement<CalloutNode>(SceneElementCalloutNode)) {
        const glm::mat4& world = callout->GetWorldMatrix();
        const glm::vec3 anchor(world[3]);
        const glm::vec3 along(world[0]);
        const sCameraBlock camera = m_pRenderer->GetCameraBlock();
        const float s = ScreenScale(camera.viewProjection, camera.projection, anchor, size.x);
        // An anchor without a positive screen scale, or with a zero direction that could not be
        // normalized, gets no arrow.
        if (s > 0.0f && glm::length(along) > 0.0f) {
            // The arrow is a solid in the scene and needs depth testing and culling. Both are
            // switched off again at once for the flat marks that follow.
            gl->glEnable(GL_DEPTH_TEST);
            gl->glEnable(GL_CULL_FACE);
            context->DrawArrow(anchor, glm::normalize(along), GizmoAxisLength * s,
                               m_bOverFirstHandle ? Yellow : ProbeBlue);
            gl->glDisable(GL_DEPTH_TEST);
            gl->glDisable(GL_CULL_FACE);
        }
        if (m_bOverBody) {
            const sCalloutScreenRect& rect = callout->GetScreenRect();
            const glm::vec2 low = glm::vec2(rect.centre) - rect.halfExtents;
            const glm::vec2 high = glm::vec2(rect.centre) + rect.halfExtents;
            // The corners are listed round the rectangle from the lower left, the order the
            // outline needs. The rectangle is already in NDC, so no conversion takes place.
            dashedOutline({low, glm::vec2(high.x, low.y), high, glm::vec2(low.x, high.y)});
        } else if (m_bOverFirstHandle && WorldToScreen(anchor, centre)) {
            sprite(centre, MoveSpritePx, 0.0f, MoveTexture, White);
        }
    } else if (ImageNode* picture = SingleElement<ImageNode>(SceneElementImageNode)) {
        if (PictureCentre(*picture, centre)) {
            sprite(centre, MoveSpritePx, 0.0f, m_bOverFirstHandle ? MoveActiveTexture : MoveTexture, White);
            if (m_state != InteractionPictureMove) {
                const float grown = m_state == InteractionPictureRotateScale && m_startScale > 0.0f
                                        ? PictureScale(*picture)->GetValue() / m_startScale
                                        : 1.0f;
                // Uses the same sum of angle and offset as the hover test, so the picture lies
                // where the pointer finds the handle.
                sprite(centre, RotateSpritePx * grown, picture->GetAngleParameter()->GetValue() + m_handleAngleOffset,
                       m_bOverSecondHandle ? RotateActiveTexture : RotateTexture, White);
            }
        }
    } else if (NoteNode* note = SingleElement<NoteNode>(SceneElementNoteNode)) {
        // The note is placed again before its matrix is read, so the outline fits the current view
        // even if the camera or the size changed since the hover.
        if (m_bOverBody && PlaceNoteNow(*note))
            dashedOutline(QuadCorners(note->GetScreenMatrix()));
    }
    // Depth testing and culling are on again when DrawGizmos continues after this call.
    gl->glEnable(GL_DEPTH_TEST);
    gl->glEnable(GL_CULL_FACE);
}

void ViewportInteraction::InitializeGL(RenderContext* context, float devicePixelRatio)
{
    // Stored before the checks below: without an image manager the textures stay 0, but the
    // drawing that needs no pictures still works.
    m_pRenderContext = context;
    // Names of an earlier context stay with it: the renderer released or forgot them with that context.
    m_gizmoTextures = {};
    Scene* scene = m_pRenderer->GetScene();
    IApplicationContext* application = scene ? scene->GetApplicationContext() : nullptr;
    IImageManager* images = application ? application->GetImageManager() : nullptr;
    if (!context || !images)
        return;
    static const char* const paths[] = {":/gizmo-decal-move.png", ":/gizmo-decal-move-active.png",
                                        ":/gizmo-decal-rotate.png", ":/gizmo-decal-rotate-active.png"};
    for (size_t i = 0; i < m_gizmoTextures.size(); ++i) {
        // A picture that fails leaves its handle undrawn, never the view.
        CatchExceptions(
            [&] {
                const std::shared_ptr<IImage> picture =
                    GizmoPicture(*images, QString::fromLatin1(paths[i]), devicePixelRatio);
                if (picture)
                    m_gizmoTextures[i] =
                        CreateTexture2D(context->GetFunctions(), picture->GetWidth(), picture->GetHeight(),
                                        picture->GetData(), GL_CLAMP_TO_EDGE, GL_LINEAR, GL_UNSIGNED_BYTE);
            },
            [](const QString& text) { LogWarning() << text; });
    }
    // Leaves no gizmo texture bound for whatever draws next.
    context->GetFunctions()->glBindTexture(GL_TEXTURE_2D, 0);
}

void ViewportInteraction::ReleaseGL()
{
    if (m_pRenderContext) {
        QOpenGLExtraFunctions* gl = m_pRenderContext->GetFunctions();
        for (GLuint& texture : m_gizmoTextures) {
            // The name is checked with the context before it is deleted, and set to 0 either way
            // so that a later draw cannot use it.
            if (texture && gl->glIsTexture(texture))
                gl->glDeleteTextures(1, &texture);
            texture = 0;
        }
    }
    // With the pointer null, the drawing functions return at once and a second ReleaseGL does
    // nothing, until InitializeGL supplies a context again.
    m_pRenderContext = nullptr;
}
