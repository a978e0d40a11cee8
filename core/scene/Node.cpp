/*
 * Implements the parts of a scene tree node that concern its lifetime, identity, parameters,
 * skeleton and saved state. Edits by the user arrive as undo commands or parameter changes;
 * OnParameterChanged turns the latter into a visibility walk, a new local matrix or a
 * notification, under a scene lock where geometry or transforms are touched. State maps take
 * another path: CollectStates gathers them over the tree by node id, and ApplyStates writes them
 * back without undo, propagating visibility once at the end. Each node keeps a pointer to its
 * scene, which must outlive it.
 */
#include "scene/Node.h"

#include "scene/Scene.h"
#include "scene/animation/AnimationPoseList.h"
#include "scene/animation/Skeleton.h"
#include "scene/parameters/SceneLockGuard.h"
#include "scene/parameters/SetParameterCommand.h"
#include "scene/parameters/ValueConversions.h"

#include "IBooleanParameter.h"
#include "Loggers.h"
#include "ParameterIds.h"

#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// GetState writes these keys and SetState looks them up again. A map made with other keys would
// leave the present values in place without an error.
const QString FlagsKey = QStringLiteral("f");
const QString PositionKey = QStringLiteral("p");
const QString RotationKey = QStringLiteral("r");
const QString ScaleKey = QStringLiteral("s");

} // namespace

// The scene must not be null, as the id is drawn from it at once. Zero position and rotation with
// a scale of one match the identity matrices the members start with.
Node::Node(const QString& name, Scene* scene)
    : m_pScene(scene), m_sId(scene->CreateUniqueId()), m_name(name, ParameterIds::NodeName, this, nullptr),
      m_visibility(true, ParameterIds::NodeVisibility, this),
      m_position(glm::vec3(0.0f), 2, ParameterIds::NodePosition, this),
      m_rotation(glm::vec3(0.0f), 1, ParameterIds::NodeRotation, this),
      m_scale(glm::vec3(1.0f), 3, ParameterIds::NodeScale, this)
{
}

Node::~Node()
{
    // Pose lists may point at this node or its tracks, even when it has left the tree already.
    m_pScene->NoteTreeChanged();
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
        delete *child;
    // The skeleton is shared, so a lock held elsewhere may keep it alive a little longer than this
    // node. It is therefore unregistered and released from the node explicitly, not left to its
    // destructor.
    if (m_pSkeleton) {
        m_pScene->UnregisterSkeleton(m_pSkeleton.get());
        m_pSkeleton->ReleaseNode();
    }
}

eSceneElementType Node::GetType()
{
    return SceneElementNode;
}

QString Node::GetName()
{
    return m_name.GetValue();
}

const QString& Node::GetId()
{
    return m_sId;
}

size_t Node::GetChildCount(eSceneElementType mask) const
{
    return (mask & SceneElementNode) ? m_children.size() : 0;
}

ISceneElement* Node::GetChild(size_t index, eSceneElementType mask) const
{
    // The bound is checked in size_t before the cast to int, so an index too large for int is
    // rejected and cannot wrap round to a valid child.
    return (mask & SceneElementNode) && index < size_t(m_children.size()) ? m_children[int(index)] : nullptr;
}

INode* Node::GetParent(eSceneElementType) const
{
    // The mask plays no part. The root answers null, while a node taken out by RemoveChild still
    // answers its former parent.
    return m_pParent;
}

QVariantMap Node::GetMetadata()
{
    return m_metadata;
}

void Node::SetMetadata(QVariantMap metadata)
{
    // Nothing is assigned here: pushing a command onto a QUndoStack runs its redo at once. The
    // command gets the address of m_metadata together with the old and the new map.
    PushCommand(new SetParameterCommand<Node, QVariantMap>(this, SceneOfOwner(this), ParameterIds::NodeMetadata,
                                                           &m_metadata, m_metadata, metadata));
}

void Node::AssignMetadata(const QVariantMap& metadata)
{
    m_metadata = metadata;
}

Skeleton* Node::GetSkeletonImpl() const
{
    return m_pSkeleton.get();
}

IStringParameter* Node::GetNameParameter()
{
    return &m_name;
}

IBooleanParameter* Node::GetVisibilityParameter()
{
    return &m_visibility;
}

IVec3Parameter* Node::GetPositionParameter()
{
    return &m_position;
}

IVec3Parameter* Node::GetRotationParameter()
{
    return &m_rotation;
}

IVec3Parameter* Node::GetScaleParameter()
{
    return &m_scale;
}

ISkeleton* Node::CreateSkeleton(const char* name, const std::vector<std::string>& jointNames,
                                const std::vector<glm::mat4>& bindMatrices,
                                const std::vector<glm::mat4>& restLocalMatrices)
{
    // Every per-joint list is indexed by joint: lists of other lengths come only from broken files.
    if (bindMatrices.size() != jointNames.size() || restLocalMatrices.size() != jointNames.size()) {
        // Returns before the present skeleton is touched. For example, 3 joint names with 3 bind
        // but only 2 rest matrices are refused.
        LogWarning() << QStringLiteral("Refusing a skeleton for node '%1': %2 joints, %3 bind and %4 rest matrices")
                            .arg(GetName())
                            .arg(jointNames.size())
                            .arg(bindMatrices.size())
                            .arg(restLocalMatrices.size());
        return nullptr;
    }
    // The scene has to forget the old skeleton while its pointer is still valid, so this comes
    // before the reset.
    if (m_pSkeleton) {
        m_pScene->UnregisterSkeleton(m_pSkeleton.get());
        m_pSkeleton->ReleaseNode();
        m_pSkeleton.reset();
    }
    // Only a null name is replaced by a fresh id; an empty one is kept as given.
    const QString skeletonName = name ? QString::fromUtf8(name) : m_pScene->CreateUniqueId();
    m_pSkeleton = std::make_shared<Skeleton>(jointNames, bindMatrices, restLocalMatrices, this, skeletonName);
    m_pScene->RegisterSkeleton(m_pSkeleton.get());
    return m_pSkeleton.get();
}

ICoreInstance* Node::GetCoreInstance()
{
    return m_pScene->GetCoreInstance();
}

void Node::PushCommand(QUndoCommand* command)
{
    // The undo stack takes ownership of the command and runs its redo during the push, so the
    // command must not be used or deleted by the caller afterwards.
    m_pScene->GetUndoStack()->push(command);
}

void Node::OnParameterChanged(int id)
{
    switch (id) {
    case ParameterIds::NodeName:
        Notify(NodeChangedName);
        break;
    case ParameterIds::NodeVisibility: {
        // The braces of the case end the lock right after the notification. The scene's
        // recomputation at the unlock therefore sees the instances that PropagateVisibility has
        // just attached or detached.
        SceneLockGuard lock(m_pScene, SceneModificationGeometry);
        PropagateVisibility(IsVisibleInTree());
        Notify(NodeChangedVisibility);
        break;
    }
    case ParameterIds::NodePosition:
    case ParameterIds::NodeRotation:
    case ParameterIds::NodeScale: {
        SceneLockGuard lock(m_pScene, SceneModificationTransform);
        // No Notify is needed here, because the matrix goes through SetLocalMatrix, which
        // announces NodeChangedTransform itself.
        UpdateLocalMatrix();
        break;
    }
    // The parameter belongs to MeshNode, but it reports to its owner through this same method, so
    // the base class answers for it.
    case ParameterIds::MeshNodeCastsShadows:
        Notify(NodeChangedShadowCasting);
        break;
    default:
        break;
    }
}

QVariantMap Node::GetState(bool)
{
    int flags = m_visibility.GetValue() ? NodeStateVisible : 0;
    // A negative determinant means an odd number of mirrored axes: scale (-1, 1, 1) gives -1 and
    // sets the bit, (-1, -1, 1) gives 1 and does not. The world matrix is used so that mirroring
    // by an ancestor counts too. A visible mirrored node stores 1 | 2 = 3.
    if (glm::determinant(glm::mat3(m_worldMatrix)) < 0.0f)
        flags |= NodeStateMirrored;
    QVariantMap state;
    state.insert(FlagsKey, flags);
    Vec3ToVariantMap(state, PositionKey, m_position.GetValue());
    Vec3ToVariantMap(state, RotationKey, m_rotation.GetValue());
    Vec3ToVariantMap(state, ScaleKey, m_scale.GetValue());
    return state;
}

void Node::SetState(const QVariantMap& state, int flags)
{
    if (flags & NodeStateApplyVisibility) {
        const auto stored = state.constFind(FlagsKey);
        // Only the visible bit is read back; the mirrored bit follows from the transforms. A map
        // without flags keeps the current visibility.
        const bool visible =
            stored == state.constEnd() ? m_visibility.GetValue() : (stored->toInt() & NodeStateVisible) != 0;
        if (visible != m_visibility.GetValue()) {
            // The change is not handed to the children here. ApplyStates does that from the top,
            // so a direct caller of SetState has to propagate the visibility itself.
            m_visibility.SetValueNoUndo(visible);
            Notify(NodeChangedVisibility);
        }
    }
    if (flags & NodeStateApplyTransforms) {
        const glm::vec3 scale = Vec3FromVariantMap(state, ScaleKey, m_scale.GetValue());
        const glm::vec3 rotation = Vec3FromVariantMap(state, RotationKey, m_rotation.GetValue());
        const glm::vec3 position = Vec3FromVariantMap(state, PositionKey, m_position.GetValue());
        SetTransform(position, rotation, scale);
        Notify(NodeChangedTransform);
    }
}

bool Node::IsMeshNode()
{
    return false;
}

void Node::CollectStates(QVariantMap& nodeStates, QVariantMap& geometryStates, bool flag)
{
    if (m_pParent)
        nodeStates.insert(m_sId, GetState(flag));
    // The call is virtual, so a mesh node further down adds its geometries' states to the second
    // map.
    for (Node* child : m_children)
        child->CollectStates(nodeStates, geometryStates, flag);
}

void Node::ApplyStates(const QVariantMap& nodeStates, const QVariantMap& geometryStates, int flags,
                       const std::set<ISceneElement*>* only)
{
    // The set filters only this node's own state. The walk goes on to the children either way, so
    // a listed node is reached below one that is not listed.
    if (!only || only->count(this)) {
        const auto state = nodeStates.constFind(m_sId);
        if (state != nodeStates.constEnd())
            SetState(state->toMap(), flags);
    }
    for (Node* child : m_children)
        child->ApplyStates(nodeStates, geometryStates, flags, only);
    // Once from the top, instead of once per node whose visibility changed.
    if (!m_pParent && (flags & NodeStateApplyVisibility))
        PropagateVisibility(true);
}

Scene* Node::GetScene() const
{
    return m_pScene;
}

void Node::SetId(const QString& id)
{
    m_sId = id;
    // Registering keeps CreateUniqueId from issuing the same id to a later element, which would
    // make the id-keyed state maps ambiguous.
    m_pScene->RegisterElementId(id);
}

void Node::Notify(eNodeChanged what)
{
    m_pScene->NotifyNodeChanged(this, what);
}
