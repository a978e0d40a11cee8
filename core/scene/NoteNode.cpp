/*
 * Holds the parameters of a note that is placed by a percentage position on the view instead of by
 * the node's transform. Construction hides the transform parameters, moves the note to the
 * application's thread and connects it to the scene's callout style manager; destruction cuts
 * those connections. GetViewPosition and SetViewPosition convert between percentages and view
 * coordinates from -1 to 1.
 */
#include "scene/NoteNode.h"

#include "scene/CalloutStyleImpl.h"
#include "scene/CalloutStyleManager.h"
#include "scene/Scene.h"

#include "ParameterIds.h"

#include <QCoreApplication>

#include <climits>

namespace {

constexpr int TextId = 153;
constexpr int StyleId = 154;
constexpr int PositionId = 155;
constexpr int PriorityId = 156;
constexpr int TextureId = 157;

constexpr int PositionDecimals = 2;
constexpr int WrapClamp = 1;

} // namespace

NoteNodePosition::NoteNodePosition(Vec2ParameterImpl* position) : m_pPosition(position) {}

IVec2Parameter* NoteNodePosition::GetPositionParameter()
{
    return m_pPosition;
}

// The NoteNodePosition base receives the address of m_position before that member is constructed,
// so it may only store the pointer at this point. The scene must not be null.
NoteNode::NoteNode(const QString& name, Scene* scene)
    : TapActionNode(name, scene), NoteNodePosition(&m_position),
      m_text(QStringLiteral("Note text"), TextId, this, nullptr),
      m_style(&scene->GetCalloutStyleManagerImpl(), StyleId, this),
      m_position(glm::vec2(50.0f), PositionDecimals, PositionId, this),
      m_priority(0, INT_MIN, INT_MAX, PriorityId, this), m_texture(this, TextureId, TextureTypeColor)
{
    m_texture.GetWrapXParameter()->SetValueNoUndo(WrapClamp);
    m_texture.GetWrapYParameter()->SetValueNoUndo(WrapClamp);
    // The note is placed by its own position only.
    static_cast<Vec3ParameterImpl*>(Node::GetPositionParameter())->SetVisible(false);
    static_cast<Vec3ParameterImpl*>(Node::GetRotationParameter())->SetVisible(false);
    static_cast<Vec3ParameterImpl*>(Node::GetScaleParameter())->SetVisible(false);
    UpdateActionParameterVisibility();
    // Documents are read on worker threads, but the style manager's signals and the panels reach the note on
    // the application's thread.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        moveToThread(application->thread());
        // Moving an object takes only its QObject children along, so the texture gets a move of
        // its own.
        m_texture.moveToThread(application->thread());
    }
    CalloutStyleManager* styles = &scene->GetCalloutStyleManagerImpl();
    m_styleChangedConnection = connect(styles, &ICalloutStyleManager::stateChanged, this, &NoteNode::onStyleChanged);
    m_listChangedConnection = connect(styles, &ICalloutStyleManager::listChanged, this, &NoteNode::onStylesListChanged);
}

NoteNode::~NoteNode()
{
    // The QObject base would drop the connections only after this class's members are gone;
    // cutting them here keeps a signal from reaching a half-destroyed note.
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

QVariantMap NoteNode::GetState(bool flag)
{
    return Node::GetState(flag);
}

void NoteNode::SetState(const QVariantMap& state, int flags)
{
    // The mask lets only the visibility flag through to Node, whatever else the caller asked for.
    Node::SetState(state, flags & NodeStateApplyVisibility);
}

void NoteNode::PickAtScreenPoint(const glm::vec2& point, ISceneElement*& chosen, int* priority, float* bestDistance,
                                 bool backLayer)
{
    Node::PickAtScreenPoint(point, chosen, priority, bestDistance, backLayer);
}

void NoteNode::SetRenderContext(RenderContext* context, bool lightmapMode)
{
    Node::SetRenderContext(context, lightmapMode);
}

void NoteNode::OnParameterChanged(int id)
{
    UpdateActionParameterVisibility();
    Node::OnParameterChanged(id);
}

bool NoteNode::UpdateScreenRect(RenderContext*, float)
{
    return false;
}

bool NoteNode::UpdateScreenRect(const glm::vec2&, float)
{
    return false;
}

void NoteNode::Draw(RenderContext*, float) {}

bool NoteNode::HitTest(const glm::vec2&) const
{
    return false;
}

void NoteNode::RenderNote() {}

CalloutStyleImpl* NoteNode::GetCurrentStyle() const
{
    return nullptr;
}

// Maps 0 to 100 percent onto -1 to 1 with y turned over: (50, 50) gives the centre (0, 0), and (0,
// 0) gives (-1, 1), the top left.
glm::vec3 NoteNode::GetViewPosition() const
{
    const glm::vec2 percent = m_position.GetValue();
    return glm::vec3(percent.x * 0.02f - 1.0f, 1.0f - percent.y * 0.02f, 0.0f);
}

// The inverse of GetViewPosition: (-1, 1) becomes (0, 0) percent. The z part is dropped, and no
// undo step is made.
void NoteNode::SetViewPosition(const glm::vec3& position)
{
    m_position.SetValueNoUndo(glm::vec2(position.x * 50.0f + 50.0f, 50.0f - position.y * 50.0f));
}

void NoteNode::onStyleChanged(ICalloutStyle*) {}

void NoteNode::onStylesListChanged(ICalloutStyle*) {}

void NoteNode::SelectCurrentStyle() {}
