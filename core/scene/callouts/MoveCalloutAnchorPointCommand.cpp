/*
 * Moves a callout between parents and places it there, live during a drag and again on undo and
 * redo. MoveAnchor updates the new parent and placement on every step, while the old ones stay as
 * the constructor read them, so the whole drag undoes at once. Undo and redo share Restore, which
 * reparents first and then places, because a placement is stored in the axes of its parent.
 */
#include "scene/callouts/MoveCalloutAnchorPointCommand.h"

#include "scene/Scene.h"
#include "scene/annotations/AnnotationPlacement.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/parameters/SceneLockGuard.h"

#include "IScalarParameter.h"
#include "IVec3Parameter.h"

#include <algorithm>

namespace {

// A callout anchored on a surface shows only to viewers in front of it; one in empty space faces every viewer.
constexpr float kSurfaceVisibilityAngle = 70.0f;
constexpr float kFreeVisibilityAngle = 180.0f;

Node* ParentOf(Node& node)
{
    return static_cast<Node*>(node.GetParent(SceneElementAll));
}

bool HoldsChild(const Node& parent, const Node* child)
{
    const auto& children = parent.GetChildren();
    return std::find(children.begin(), children.end(), child) != children.end();
}

} // namespace

MoveCalloutAnchorPointCommand::MoveCalloutAnchorPointCommand(Scene* scene, CalloutNode* callout)
    : m_pScene(scene), m_pCallout(callout)
{
    // Without a callout the handles stay null, and undo, redo and MoveAnchor return early.
    if (!callout)
        return;
    m_pOldParent = ParentOf(*callout);
    m_pNewParent = m_pOldParent;
    Node& node = *callout;
    m_old = {node.GetPositionParameter()->GetValue(), node.GetRotationParameter()->GetValue(),
             callout->GetVisibilityAngleParameter()->GetValue(), callout->GetVisibilityDistanceParameter()->GetValue()};
    m_new = m_old;
}

MoveCalloutAnchorPointCommand::~MoveCalloutAnchorPointCommand() = default;

void MoveCalloutAnchorPointCommand::undo()
{
    // The sibling is null when the callout was the last child, and it is then appended again.
    Restore(m_pOldParent, m_pOldNext, m_old);
}

void MoveCalloutAnchorPointCommand::redo()
{
    if (m_bSkip) {
        m_bSkip = false;
        return;
    }
    // Null appends the callout, as the drag did on a new parent. If the drag ended on the old
    // parent, Reparent finds it there already and leaves its place among the siblings alone.
    Restore(m_pNewParent, nullptr, m_new);
}

void MoveCalloutAnchorPointCommand::MoveAnchor(INode* hitNode, const glm::vec3& worldPoint,
                                               const glm::vec3& worldNormal)
{
    if (!m_pCallout)
        return;
    SceneLockGuard lock(m_pScene, SceneModificationStructure);
    Node* anchor = AnchorNode(hitNode);
    m_pNewParent = anchor;
    if (anchor == &m_pScene->GetRoot()) {
        Camera& camera = m_pScene->GetCameraImpl();
        // The world point is used unchanged as the position under the root.
        m_new.position = worldPoint;
        m_new.rotationDeg = {0.0f, camera.GetPitchParameter()->GetValue(), camera.GetYawParameter()->GetValue()};
        m_new.visibilityAngle = kFreeVisibilityAngle;
    } else {
        // The 1 in w makes the node's translation count, as a point needs; the normal is a
        // direction and is converted separately.
        m_new.position = glm::vec3(anchor->GetInverseWorldMatrix() * glm::vec4(worldPoint, 1.0f));
        m_new.rotationDeg = RotationFacingNormal(NormalInNodeAxes(anchor->GetWorldMatrix(), worldNormal));
        m_new.visibilityAngle = kSurfaceVisibilityAngle;
    }

    Node* current = ParentOf(*m_pCallout);
    if (current != anchor) {
        // Asked before Reparent changes the parent. Only leaving the original parent records a
        // sibling; leaving a node passed during the drag must not overwrite it.
        const bool leavesOldParent = current && current == m_pOldParent;
        Node* next = Reparent(anchor, anchor == m_pOldParent ? m_pOldNext.data() : nullptr);
        if (leavesOldParent)
            m_pOldNext = next;
    }

    // The view-space z of a point in front of the camera is negative.
    const glm::vec4 row2 = glm::transpose(m_pScene->GetCameraImpl().GetViewMatrix())[2];
    // The third row of the view matrix times the point is its view-space z: a point 5 units ahead
    // has z = -5, giving a distance of 15.
    m_new.visibilityDistance = -3.0f * glm::dot(row2, glm::vec4(worldPoint, 1.0f));
    Place(m_new);
}

Node* MoveCalloutAnchorPointCommand::AnchorNode(INode* hitNode) const
{
    auto* node = qobject_cast<Node*>(hitNode);
    if (!node || node->GetScene() != m_pScene || node == m_pCallout || node->IsDescendantOf(m_pCallout))
        return &m_pScene->GetRoot();
    return node;
}

Node* MoveCalloutAnchorPointCommand::Reparent(Node* parent, Node* before)
{
    Node* current = ParentOf(*m_pCallout);
    // A callout out of its parent's list belongs to whatever took it out (a deletion): it is not attached again.
    if (current == parent || !current || !HoldsChild(*current, m_pCallout))
        return nullptr;
    auto* next = static_cast<Node*>(current->RemoveChild(m_pCallout.data(), true));
    parent->InsertChild(m_pCallout, before);
    return next;
}

void MoveCalloutAnchorPointCommand::Restore(Node* parent, Node* before, const sPlacement& placement)
{
    if (!m_pCallout)
        return;
    SceneLockGuard lock(m_pScene, SceneModificationStructure);
    // If the parent has died, the callout stays where it is and only the placement is applied.
    if (parent)
        Reparent(parent, before);
    Place(placement);
}

void MoveCalloutAnchorPointCommand::Place(const sPlacement& placement)
{
    // These setters bypass undo because this command is itself the undo step and also runs them
    // from undo() and redo().
    m_pCallout->SetTransform(placement.position, placement.rotationDeg, glm::vec3(1.0f));
    m_pCallout->GetVisibilityAngleParameter()->SetValueNoUndo(placement.visibilityAngle);
    m_pCallout->GetVisibilityDistanceParameter()->SetValueNoUndo(placement.visibilityDistance);
}
