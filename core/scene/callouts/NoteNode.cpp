/*
 * Paints a text note into a texture in a callout style and lays that texture over the view as a
 * quad. A parameter change enters OnParameterChanged, which records the style's id, has RenderNote
 * refresh the picture and its content size, and notifies the scene; the style manager's signals
 * join the same path. Draw then places the quad through UpdateScreenRect, and the matrix left
 * behind is what HitTest and picking use. The working order is therefore style, paint, place,
 * pick.
 */
#include "scene/callouts/NoteNode.h"

#include "render/RenderContext.h"
#include "scene/Scene.h"
#include "scene/annotations/ImagePlacement.h"
#include "scene/callouts/CalloutLabel.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/parameters/ValueConversions.h"
#include "scene/parameters/WorkerObjects.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "Loggers.h"
#include "ParameterIds.h"

#include <climits>
#include <exception>

namespace {

constexpr int PositionDecimals = 2;
constexpr int WrapClamp = 1;

const QString FlagsKey = QStringLiteral("f");
const QString PositionKey = QStringLiteral("p");
const QString RotationKey = QStringLiteral("r");
const QString ScaleKey = QStringLiteral("s");

} // namespace

NoteNodePosition::NoteNodePosition(Vec2ParameterImpl* position) : m_pPosition(position) {}

IVec2Parameter* NoteNodePosition::GetPositionParameter()
{
    return m_pPosition;
}

// The scene must not be null, as its style manager is needed at once. The note starts at 50
// percent in both directions, which is (0, 0) in the view form. Nothing is painted here and no
// current style is recorded.
NoteNode::NoteNode(const QString& name, Scene* scene)
    : TapActionNode(name, scene), NoteNodePosition(&m_position),
      m_text(QStringLiteral("Note text"), ParameterIds::NoteText, this, nullptr),
      m_style(&scene->GetCalloutStyleManagerImpl(), ParameterIds::NoteStyle, this),
      m_position(glm::vec2(50.0f), PositionDecimals, ParameterIds::NotePosition, this),
      m_priority(0, INT_MIN, INT_MAX, ParameterIds::NoteRenderingPriority, this),
      m_texture(this, ParameterIds::NoteTexture, TextureTypeColor)
{
    // Clamping keeps filtering at the picture's edges from taking texels of the opposite side.
    m_texture.GetWrapXParameter()->SetValueNoUndo(WrapClamp);
    m_texture.GetWrapYParameter()->SetValueNoUndo(WrapClamp);
    // The note is placed by its own position only.
    static_cast<Vec3ParameterImpl*>(Node::GetPositionParameter())->SetVisible(false);
    static_cast<Vec3ParameterImpl*>(Node::GetRotationParameter())->SetVisible(false);
    static_cast<Vec3ParameterImpl*>(Node::GetScaleParameter())->SetVisible(false);
    // Run once by hand, as no parameter change has yet brought the shown tap-action parameters in
    // line.
    UpdateActionParameterVisibility();
    // Documents are read on worker threads, but the style manager's signals and the panels reach the note on
    // the document's thread.
    WorkerObjects::JoinDocumentThread(this);
    WorkerObjects::JoinDocumentThread(&m_texture);
    CalloutStyleManager* styles = &scene->GetCalloutStyleManagerImpl();
    m_styleChangedConnection = connect(styles, &ICalloutStyleManager::stateChanged, this, &NoteNode::onStyleChanged);
    m_listChangedConnection = connect(styles, &ICalloutStyleManager::listChanged, this, &NoteNode::onStylesListChanged);
}

NoteNode::~NoteNode()
{
    // Cut here because QObject would drop the connections only in its own destructor, after this
    // class's members are gone; a signal in between would reach slots that use m_style.
    disconnect(m_styleChangedConnection);
    disconnect(m_listChangedConnection);
}

eSceneElementType NoteNode::GetType()
{
    return SceneElementNoteNode;
}

IStringParameter* NoteNode::GetTextParameter()
{
    return &m_text;
}

IEnumParameter* NoteNode::GetStyleParameter()
{
    return &m_style;
}

IIntegerParameter* NoteNode::GetRenderingPriorityParameter()
{
    return &m_priority;
}

QVariantMap NoteNode::GetState(bool)
{
    QVariantMap state;
    state.insert(FlagsKey, GetVisibilityParameter()->GetValue() ? 1 : 0);
    // A position of (25, 75) percent is stored as (-0.5, -0.5, 0). Rotation and scale are
    // constants because the node's own transform plays no part in placing the note.
    Vec3ToVariantMap(state, PositionKey, GetViewPosition());
    Vec3ToVariantMap(state, RotationKey, glm::vec3(0.0f));
    Vec3ToVariantMap(state, ScaleKey, glm::vec3(1.0f));
    return state;
}

void NoteNode::SetState(const QVariantMap& state, int flags)
{
    // Never with the transform bit: that would write the hidden node transform.
    Node::SetState(state, flags & NodeStateApplyVisibility);
    if (!(flags & NodeStateApplyTransforms))
        return;
    // SetViewPosition is silent, so the scene has to be told separately.
    SetViewPosition(Vec3FromVariantMap(state, PositionKey, GetViewPosition()));
    GetScene()->NotifyNodeChanged(this, NodeChangedTransform);
}

void NoteNode::PickAtScreenPoint(const glm::vec2& point, ISceneElement*& chosen, int* priority, float* bestDistance,
                                 bool backLayer)
{
    Node::PickAtScreenPoint(point, chosen, priority, bestDistance, backLayer);
    // With *priority at 3 after the children, a note of priority 2 leaves their choice alone,
    // while one of 3 or more goes on to the hit test.
    if (backLayer || m_priority.GetValue() < *priority || !HitTest(point))
        return;
    chosen = this;
    *priority = m_priority.GetValue();
    *bestDistance = -1.0f;
}

void NoteNode::SetRenderContext(RenderContext* context, bool lightmapMode)
{
    if (context)
        m_texture.UpdateGLTexture(context);
    else
        RenderNote();
    Node::SetRenderContext(context, lightmapMode);
}

void NoteNode::OnParameterChanged(int id)
{
    UpdateActionParameterVisibility();
    switch (id) {
    case ParameterIds::NoteText:
        // Before the style was first handled this paints nothing, yet the change is still
        // announced.
        RenderNote();
        GetScene()->NotifyNodeChanged(this, NodeChangedTransform);
        break;
    case ParameterIds::NoteStyle:
        // Must come before RenderNote, which finds its style through the id recorded here; on the
        // first call that id is still empty and nothing would be painted.
        SelectCurrentStyle();
        RenderNote();
        GetScene()->NotifyNodeChanged(this, NodeChangedTransform);
        break;
    case ParameterIds::NotePosition:
        // The picture does not depend on the placement, so moving the note needs no repaint.
        GetScene()->NotifyNodeChanged(this, NodeChangedTransform);
        break;
    default:
        Node::OnParameterChanged(id);
        break;
    }
}

bool NoteNode::UpdateScreenRect(RenderContext* context, float aspect)
{
    return UpdateScreenRect(glm::vec2(context->GetViewportWidth(), context->GetViewportHeight()), aspect);
}

bool NoteNode::UpdateScreenRect(const glm::vec2& viewportSize, float aspect)
{
    if (!HasPicture())
        return false;
    return PlaceNote(viewportSize, aspect, m_position.GetValue(), m_contentSize, m_screenMatrix);
}

void NoteNode::Draw(RenderContext* context, float aspect)
{
    // Without a GL texture the placement is skipped too, and the matrix keeps its last value.
    const GLuint texture = m_texture.GetGLTexture();
    if (!texture || !UpdateScreenRect(context, aspect))
        return;
    // The repeat covers the painted part of the power-of-two picture.
    context->DrawTexturedQuad(m_screenMatrix, texture, glm::vec4(1.0f), m_texture.GetRepeatParameter()->GetValue(), 0);
}

bool NoteNode::HitTest(const glm::vec2& point) const
{
    // The matrix dates from the last successful UpdateScreenRect, so a moved note is hit at its
    // new place only once it has been placed again.
    return IsVisibleInTree() && HasPicture() && IsInsidePlacedQuad(m_screenMatrix, point);
}

void NoteNode::RenderNote()
{
    const CalloutStyleImpl* style = GetCurrentStyle();
    IApplicationContext* application = GetScene()->GetApplicationContext();
    IImageManager* images = application ? application->GetImageManager() : nullptr;
    // Tools without the application's services have nothing to paint with.
    if (!style || !images)
        return;
    // Picture and content size change together; UpdateScreenRect later sizes the quad from that
    // content size.
    RenderCalloutText(&m_texture, m_contentSize, m_text.GetValue(), style, images);
}

CalloutStyleImpl* NoteNode::GetCurrentStyle() const
{
    if (m_sCurrentStyleId.isEmpty())
        return nullptr;
    // The Default style is never listed, and a style that left the list reads as the Default style until the
    // list signal repaints the note.
    const CalloutStyleManager& styles = GetScene()->GetCalloutStyleManagerImpl();
    return styles.GetStyleImpl(styles.IndexOfGuid(m_sCurrentStyleId));
}

glm::vec3 NoteNode::GetViewPosition() const
{
    return glm::vec3(PercentToView(m_position.GetValue()), 0.0f);
}

void NoteNode::SetViewPosition(const glm::vec3& position)
{
    // The inverse of GetViewPosition, with z dropped: (-0.5, -0.5) becomes (25, 75) percent.
    m_position.SetValueNoUndo(ViewToPercent(glm::vec2(position), PositionDecimals));
}

void NoteNode::onStyleChanged(ICalloutStyle* style)
{
    RunStyleFollowUp(QStringLiteral("Note %1").arg(GetId()), [this, style] {
        emit m_style.changed();
        // Compared, never followed: a queued signal may outlive the style.
        if (style && style == GetCurrentStyle())
            OnParameterChanged(ParameterIds::NoteStyle);
    });
}

void NoteNode::onStylesListChanged(ICalloutStyle*)
{
    RunStyleFollowUp(QStringLiteral("Note %1").arg(GetId()), [this] {
        emit m_style.changed();
        // Comparing ids catches both directions: removing the current style makes the choice read
        // as Default, and undoing that makes it name the old style again. Changes to the list that
        // leave the choice alone cost no repaint.
        if (m_style.GetStyle()->GetGuid() != m_sCurrentStyleId)
            OnParameterChanged(ParameterIds::NoteStyle);
    });
}

void NoteNode::SelectCurrentStyle()
{
    // Records the style the choice resolves to, which is the Default style's id while the chosen
    // one is out of the list.
    m_sCurrentStyleId = m_style.GetStyle()->GetGuid();
}
