#include "scene/Node.h"

#include "geometry/BoundingBox.h"
#include "geometry/DecomposeTransform.h"
#include "geometry/EulerAngles.h"
#include "scene/Prefetch.h"
#include "scene/Scene.h"
#include "scene/parameters/Finite.h"

#include "IBooleanParameter.h"
#include "Loggers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float MaxPosition = 1000000.0f;
constexpr float MaxScale = 100000.0f;
constexpr float MinScaleMagnitude = 0.00001f;

float ClampScale(float scale)
{
    scale = std::clamp(scale, -MaxScale, MaxScale);
    if (std::abs(scale) < MinScaleMagnitude)
        return scale < 0.0f ? -MinScaleMagnitude : MinScaleMagnitude;
    return scale;
}

} // namespace

// The tree walks of a refresh wait for nodes scattered on the heap; most nodes are leaves, so asking at once
// for the parts of all children that a walk reads (from the object's start up to the given member) overlaps
// those waits. Inlined by force: as a call that only prefetches, the compiler takes it for one without effect
// and drops it.
template <typename T>
[[gnu::always_inline]] inline void Node::PrefetchChildrenUpTo(T Node::*end) const
{
    for (const Node* child : m_children) {
        const char* first = reinterpret_cast<const char*>(child);
        PrefetchBytes(first, std::size_t(reinterpret_cast<const char*>(&(child->*end)) - first));
    }
}

const glm::mat4& Node::GetLocalMatrix()
{
    return m_localMatrix;
}

void Node::SetLocalMatrix(const glm::mat4& matrix)
{
    if (AssignLocalMatrix(matrix))
        Notify(NodeChangedTransform);
}

bool Node::AssignLocalMatrix(const glm::mat4& matrix)
{
    if (!IsFinite(matrix)) {
        LogWarning()
            << QStringLiteral("Ignoring a local matrix with a non-finite element for node '%1'").arg(m_name.GetValue());
        return false;
    }
    m_localMatrix = matrix;
    glm::vec3 translation;
    glm::vec3 angles = m_rotation.GetValue();
    glm::vec3 scale;
    DecomposeTransform(matrix, translation, angles, scale);
    m_position.SetValueNoUndo(translation);
    m_rotation.SetValueNoUndo(angles);
    m_scale.SetValueNoUndo(scale);
    return true;
}

const glm::mat4& Node::GetWorldMatrix()
{
    return m_worldMatrix;
}

void Node::SetWorldMatrix(const glm::mat4& matrix)
{
    SetLocalMatrix(m_pParent ? glm::inverse(m_pParent->GetWorldMatrix()) * matrix : matrix);
}

const glm::mat4& Node::GetInverseWorldMatrix()
{
    return m_inverseWorldMatrix;
}

const sBoundingBox& Node::GetBoundingBox()
{
    return m_boundingBox;
}

void Node::UpdateBoundingBoxes()
{
    PrefetchChildrenUpTo(&Node::m_worldMatrix);
    for (Node* child : m_children)
        child->UpdateBoundingBoxes();
    UpdateBoundingBox();
}

void Node::UpdateBoundingBox()
{
    sBoundingBox box;
    for (Node* child : m_children)
        child->AddCarriedBoundingBox(box);
    m_boundingBox = box;
}

bool Node::AddCarriedBoundingBox(sBoundingBox& box) const
{
    const sBoundingBox before = box;
    Include(box, Carry(m_boundingBox, m_localMatrix));
    return box.min != before.min || box.max != before.max;
}

void Node::UpdateWorldMatrices()
{
    m_worldMatrix = m_pParent ? m_pParent->m_worldMatrix * m_localMatrix : m_localMatrix;
    m_inverseWorldMatrix = glm::inverse(m_worldMatrix);
    PrefetchChildrenUpTo(&Node::m_pScene);
    for (Node* child : m_children)
        child->UpdateWorldMatrices();
}

void Node::UpdateInstanceTransforms()
{
    PrefetchChildrenUpTo(&Node::m_localMatrix);
    for (Node* child : m_children)
        child->UpdateInstanceTransforms();
}

void Node::ExpandWorldBoundingBox(sBoundingBox& box, bool visibleOnly)
{
    if (visibleOnly && !m_visibility.GetValue())
        return;
    for (Node* child : m_children)
        child->ExpandWorldBoundingBox(box, visibleOnly);
}

void Node::UpdateAncestorBoundingBoxes()
{
    // An empty box carried nothing into the parent's: growing the parent by the new box is then exact, which
    // keeps a reader that fills many children of one node linear.
    const bool wasEmpty = IsEmpty(m_boundingBox);
    UpdateBoundingBox();
    if (wasEmpty) {
        GrowAncestorBoundingBoxes();
        return;
    }
    for (Node* node = m_pParent; node; node = node->m_pParent)
        node->UpdateBoundingBox();
}

void Node::GrowAncestorBoundingBoxes()
{
    // The parent's box is the union of what its children carry: a union with the new child gives exactly
    // what a recount over all siblings would. Higher up a carried box is recomputed from a grown box, which
    // rounds differently from the union of its parts, so those levels are recounted.
    if (m_pParent && AddCarriedBoundingBox(m_pParent->m_boundingBox) && m_pParent->m_pParent)
        m_pParent->m_pParent->UpdateAncestorBoundingBoxes();
}

void Node::SetTransform(const glm::vec3& position, const glm::vec3& rotation, const glm::vec3& scale)
{
    m_position.SetValueNoUndo(position);
    m_rotation.SetValueNoUndo(rotation);
    m_scale.SetValueNoUndo(scale);
    UpdateLocalMatrix();
}

void Node::UpdateLocalMatrix()
{
    const glm::vec3& requestedPosition = m_position.GetValue();
    const glm::vec3 position = glm::clamp(requestedPosition, -MaxPosition, MaxPosition);
    const glm::vec3& requested = m_scale.GetValue();
    const glm::vec3 scale(ClampScale(requested.x), ClampScale(requested.y), ClampScale(requested.z));
    const glm::mat3 rotation = EulerToMatrix(m_rotation.GetValue());
    glm::mat4 local(1.0f);
    for (int axis = 0; axis < 3; ++axis)
        local[axis] = glm::vec4(rotation[axis] * scale[axis], 0.0f);
    local[3] = glm::vec4(position, 1.0f);
    if (!IsFinite(local)) {
        SetLocalMatrix(local);
        return;
    }
    // The parameters are what the user entered: decomposing the matrix again would nudge them in the last bit
    // at every edit and every save and load. Only clamped values go back.
    if (position != requestedPosition)
        m_position.SetValueNoUndo(position);
    if (scale != requested)
        m_scale.SetValueNoUndo(scale);
    m_localMatrix = local;
    Notify(NodeChangedTransform);
}

void Node::SetBoundingBox(const sBoundingBox& box)
{
    m_boundingBox = box;
}
