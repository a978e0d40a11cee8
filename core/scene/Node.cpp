#include "scene/Node.h"

#include "geometry/DecomposeTransform.h"
#include "geometry/EulerAngles.h"
#include "scene/parameters/Finite.h"
#include "scene/Prefetch.h"
#include "scene/animation/AddAnimationTrackCommand.h"
#include "scene/animation/DeleteAnimationKeyCommand.h"
#include "scene/animation/DeleteAnimationTrackCommand.h"
#include "scene/animation/SetAnimationKeyCommand.h"
#include "materials/MaterialManager.h"
#include "scene/parameters/SetParameterCommand.h"
#include "scene/Scene.h"
#include "scene/parameters/SceneLockGuard.h"
#include "scene/animation/Skeleton.h"
#include "scene/parameters/ValueConversions.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IModelLoader.h"
#include "IModelLoaderSteps.h"
#include "IModelLoadersRegistry.h"
#include "Loggers.h"
#include "ParameterIds.h"
#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IBooleanParameter.h"

#include <QDebug>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

constexpr float MaxPosition = 1000000.0f;
constexpr float MaxScale = 100000.0f;
constexpr float MinScaleMagnitude = 0.00001f;

const QString FlagsKey = QStringLiteral("f");
const QString PositionKey = QStringLiteral("p");
const QString RotationKey = QStringLiteral("r");
const QString ScaleKey = QStringLiteral("s");

constexpr int StateVisible = 1;
constexpr int StateMirrored = 2;
constexpr int ApplyTransforms = 4;
constexpr int ApplyVisibility = 8;

bool IsEmpty(const sBoundingBox& box)
{
    return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
}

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
    constexpr std::ptrdiff_t LineBytes = 64;
    for (const Node* child : m_children) {
        const char* first = reinterpret_cast<const char*>(child);
        const char* last = reinterpret_cast<const char*>(&(child->*end)) - 1;
        for (const char* line = first; line < last; line += LineBytes)
            __builtin_prefetch(line);
        __builtin_prefetch(last);
    }
}

Node::Node(const QString& name, Scene* scene)
    : m_pScene(scene), m_sId(scene->CreateUniqueId()), m_name(name, 85, this, nullptr), m_visibility(true, 87, this),
      m_position(glm::vec3(0.0f), 2, 88, this), m_rotation(glm::vec3(0.0f), 1, 89, this),
      m_scale(glm::vec3(1.0f), 3, 90, this)
{
}

Node::~Node()
{
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child)
        delete *child;
    if (m_pSkeleton)
        m_pScene->UnregisterSkeleton(m_pSkeleton.get());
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
    return (mask & SceneElementNode) && index < size_t(m_children.size()) ? m_children[int(index)] : nullptr;
}

INode* Node::GetParent(eSceneElementType) const
{
    return m_pParent;
}

QVariantMap Node::GetMetadata()
{
    return m_metadata;
}

void Node::SetMetadata(QVariantMap metadata)
{
    PushCommand(new SetParameterCommand<Node, QVariantMap>(this, SceneOfOwner(this), ParameterIds::NodeMetadata, &m_metadata,
                                                    m_metadata, metadata));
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

IAnimationTrack* Node::InsertAnimationTrack(IAnimation* animation, eAnimationTrackType type, bool inverted,
                                            const std::vector<float>& timeSamples, const std::vector<float>& values)
{
    std::unique_ptr<AnimationTrack> track = MakeCheckedTrack(animation, type, inverted, timeSamples, values);
    if (!track)
        return nullptr;
    AnimationTrack* inserted = track.get();
    InsertAnimationTrackAt(animation->GetId(), std::move(track), -1);
    return inserted;
}

void Node::AddAnimationTrack(IAnimation* animation, eAnimationTrackType type, bool inverted,
                             const std::vector<float>& timeSamples, const std::vector<float>& values)
{
    std::unique_ptr<AnimationTrack> track = MakeCheckedTrack(animation, type, inverted, timeSamples, values);
    if (track)
        PushCommand(new AddAnimationTrackCommand(this, animation->GetId(), std::move(track)));
}

bool Node::DeleteAnimationTrack(IAnimation* animation, IAnimationTrack* track)
{
    auto* own = dynamic_cast<AnimationTrack*>(track);
    AnimationTrackList* list = animation ? FindAnimationTracks(animation->GetId()) : nullptr;
    if (!own || !list)
        return false;
    if (std::none_of(list->begin(), list->end(), [own](const auto& listed) { return listed.get() == own; }))
        return false;
    PushCommand(new DeleteAnimationTrackCommand(this, animation->GetId(), own));
    return true;
}

glm::mat4 Node::GetAnimatedLocalMatrix(IAnimation* animation, float time)
{
    AnimationTrackList* list = animation ? FindAnimationTracks(animation->GetId()) : nullptr;
    return list ? MultiplyTrackMatrices(*list, time) : m_localMatrix;
}

std::vector<IAnimationTrack*> Node::GetAnimationTracks(IAnimation* animation)
{
    std::vector<IAnimationTrack*> tracks;
    if (AnimationTrackList* list = animation ? FindAnimationTracks(animation->GetId()) : nullptr) {
        for (const auto& track : *list)
            tracks.push_back(track.get());
    }
    return tracks;
}

Node::AnimationTrackList* Node::FindAnimationTracks(const QString& animationId)
{
    return const_cast<AnimationTrackList*>(std::as_const(*this).FindAnimationTracks(animationId));
}

const Node::AnimationTrackList* Node::FindAnimationTracks(const QString& animationId) const
{
    // Keys are copies of the animations' ids and mostly share their text: a match without comparing it.
    if (!m_animationTracks.empty() && m_animationTracks.begin()->first.isSharedWith(animationId))
        return &m_animationTracks.begin()->second;
    const auto found = m_animationTracks.find(animationId);
    return found == m_animationTracks.end() ? nullptr : &found->second;
}

void Node::InsertAnimationTrackAt(const QString& animationId, std::unique_ptr<AnimationTrack> track, int index)
{
    AnimationTrackList& list = m_animationTracks[animationId];
    if (index >= 0 && static_cast<size_t>(index) < list.size())
        list.insert(list.begin() + index, std::move(track));
    else
        list.push_back(std::move(track));
}

int Node::TakeAnimationTrack(const QString& animationId, AnimationTrack* track,
                             std::unique_ptr<AnimationTrack>& receiver)
{
    const auto entry = m_animationTracks.find(animationId);
    if (entry == m_animationTracks.end())
        return -1;
    AnimationTrackList& list = entry->second;
    const auto found =
        std::find_if(list.begin(), list.end(), [track](const auto& listed) { return listed.get() == track; });
    if (found == list.end())
        return -1;
    const int index = static_cast<int>(found - list.begin());
    receiver = std::move(*found);
    list.erase(found);
    if (list.empty())
        m_animationTracks.erase(entry);
    return index;
}

bool Node::HasAnimatedTracks(IAnimation* animation)
{
    return animation && HasAnimatedTracks(animation->GetId());
}

bool Node::HasAnimatedTracks(const QString& animationId)
{
    const AnimationTrackList* list = FindAnimationTracks(animationId);
    return list && std::any_of(list->begin(), list->end(),
                               [](const auto& track) { return track->GetKeyCount() > 0; });
}

bool Node::HasAnimationKeyframe(IAnimation* animation, float time)
{
    const AnimationTrackList* list = animation ? FindAnimationTracks(animation->GetId()) : nullptr;
    return list && std::any_of(list->begin(), list->end(),
                               [time](const auto& track) { return track->FindKey(time) >= 0; });
}

void Node::ApplyAnimation(IAnimation* animation, float time)
{
    if (animation)
        ApplyAnimation(animation->GetId(), time);
}

void Node::ApplyAnimation(const QString& animationId, float time)
{
    if (!m_animationTracks.empty()) {
        const AnimationTrackList* list = FindAnimationTracks(animationId);
        if (list && std::any_of(list->begin(), list->end(), [](const auto& track) { return track->GetKeyCount() > 0; }))
            SetLocalMatrix(MultiplyTrackMatrices(*list, time));
    }
    for (int index = 0; index < m_children.size(); ++index) {
        PrefetchSiblingAnimation<0>(index, animationId);
        PrefetchSiblingAnimation<1>(index, animationId);
        PrefetchSiblingAnimation<2>(index, animationId);
        PrefetchSiblingAnimation<3>(index, animationId);
        PrefetchSiblingAnimation<4>(index, animationId);
        Node* child = m_children[index];
        if (child->GetType() & SceneElementAllNodes)
            child->ApplyAnimation(animationId, time);
    }
}

template <int Stage>
[[gnu::always_inline]] inline void Node::PrefetchSiblingAnimation(int index, const QString& animationId) const
{
    static_assert(Stage >= 0 && Stage < AnimationPrefetchStages);
    // The earlier the stage, the further ahead, so that each finds in the cache what the one before asked for.
    const int ahead = index + (AnimationPrefetchStages - Stage) * AnimationPrefetchSpacing;
    if (ahead < m_children.size())
        m_children[ahead]->PrefetchAnimation<Stage>(animationId);
}

template <int Stage>
[[gnu::always_inline]] inline void Node::PrefetchAnimation(const QString& animationId) const
{
    if constexpr (Stage == 0) {
        // The type and child count, the matrix, the scene, the three parameters and the track map.
        PrefetchBytes(this, 64);
        PrefetchBytes(&m_localMatrix, sizeof(m_localMatrix));
        PrefetchBytes(&m_pScene, sizeof(m_pScene));
        PrefetchBytes(&m_position, reinterpret_cast<const char*>(&m_animationTracks + 1) -
                                       reinterpret_cast<const char*>(&m_position));
    } else if constexpr (Stage == 1) {
        if (m_animationTracks.empty())
            return;
        // Mostly a node has tracks for one animation only.
        PrefetchBytes(&*m_animationTracks.begin(), sizeof(*m_animationTracks.begin()));
        m_position.PrefetchSignalState();
        m_rotation.PrefetchSignalState();
        m_scale.PrefetchSignalState();
    } else {
        const AnimationTrackList* list = FindAnimationTracks(animationId);
        if (!list || list->empty())
            return;
        if constexpr (Stage == 2) {
            PrefetchBytes(list->data(), list->size() * sizeof(AnimationTrackList::value_type));
        } else {
            for (const auto& track : *list) {
                if constexpr (Stage == 3)
                    PrefetchBytes(track.get(), sizeof(AnimationTrack));
                else
                    track->PrefetchKeys();
            }
        }
    }
}

void Node::SetAnimationKeyframe(IAnimation* animation, float time)
{
    if (!animation)
        return;
    AnimationTrackList& list = m_animationTracks[animation->GetId()];
    const size_t count = list.size();
    const bool hasTriple = count >= 3 && list[count - 3]->GetType() == AnimationTrackTranslate &&
                           list[count - 2]->GetType() == AnimationTrackOrient &&
                           list[count - 1]->GetType() == AnimationTrackScale;
    if (!hasTriple) {
        for (eAnimationTrackType type : {AnimationTrackTranslate, AnimationTrackOrient, AnimationTrackScale})
            list.push_back(std::make_unique<AnimationTrack>(type, false, std::vector<float>(), std::vector<float>()));
    }
    const glm::vec3 position = m_position.GetValue();
    const glm::vec3 scale = m_scale.GetValue();
    const glm::vec3 rotation = m_rotation.GetValue();
    const glm::quat orientation =
        AnimationTrack::EulerToQuaternion(glm::vec3(-rotation.x, -rotation.y, rotation.z) * 0.017453292f, 5);
    AnimationTrack* translateTrack = list[list.size() - 3].get();
    AnimationTrack* orientTrack = list[list.size() - 2].get();
    AnimationTrack* scaleTrack = list[list.size() - 1].get();
    PushCommand(new SetAnimationKeyCommand(this, translateTrack, time, {position.x, position.y, position.z}));
    PushCommand(new SetAnimationKeyCommand(this, orientTrack, time,
                                           {orientation.x, orientation.y, orientation.z, orientation.w}));
    PushCommand(new SetAnimationKeyCommand(this, scaleTrack, time, {scale.x, scale.y, scale.z}));
}

void Node::DeleteAnimationKeyframe(IAnimation* animation, float time)
{
    AnimationTrackList* list = animation ? FindAnimationTracks(animation->GetId()) : nullptr;
    if (!list)
        return;
    // Copied first: a command may not change the list, but the loop must not depend on it.
    std::vector<AnimationTrack*> tracks;
    for (const auto& track : *list)
        tracks.push_back(track.get());
    for (AnimationTrack* track : tracks) {
        const int key = track->FindKey(time);
        if (key >= 0)
            PushCommand(new DeleteAnimationKeyCommand(this, track, key, track->GetComponentCount()));
    }
}

void Node::CleanupAnimationTracks(const std::set<QString>& animationIdsToKeep)
{
    for (auto entry = m_animationTracks.begin(); entry != m_animationTracks.end();) {
        if (animationIdsToKeep.count(entry->first) && HasAnimatedTracks(entry->first)) {
            ++entry;
            continue;
        }
        qDebug() << "Cleanup animation tracks for node" << GetName() << "animation" << entry->first;
        entry = m_animationTracks.erase(entry);
    }
    for (Node* child : m_children)
        child->CleanupAnimationTracks(animationIdsToKeep);
}

QVariantMap Node::AnimationTracksToVariantMap(IAnimationManager* animations, bool cameraAnimationsOnly)
{
    QVariantMap map;
    const size_t count = animations->GetAnimationCount();
    for (size_t i = 0; i < count; ++i) {
        IAnimation* animation = animations->GetAnimation(i);
        if (cameraAnimationsOnly && !animation->GetControlsCameraParameter()->GetValue())
            continue;
        const AnimationTrackList* list = FindAnimationTracks(animation->GetId());
        if (!list || !HasAnimatedTracks(animation->GetId()))
            continue;
        QVariantList tracks;
        for (const auto& track : *list) {
            if (track->GetKeyCount() > 0)
                tracks.append(track->ToVariantMap());
        }
        map.insert(QString::number(i), tracks);
    }
    return map;
}

// The identity multiplied by keyed translate, orient and scale tracks in turn, as MultiplyOnRight does it but
// without mixing whole columns: the terms with the identity's zeros are kept, so zeros keep their signs and
// the result is the same to the bit.
static glm::mat4 ComposeTranslateOrientScale(const AnimationTrack& translate, const AnimationTrack& orient,
                                             const AnimationTrack& scale, float time)
{
    const glm::vec3 t = translate.EvaluateVec3(time);
    const glm::mat3 rotation = glm::mat3_cast(orient.EvaluateQuaternion(time));
    const glm::vec3 s = scale.EvaluateVec3(time);
    glm::mat4 product;
    for (int column = 0; column < 3; ++column) {
        const glm::vec3& r = rotation[column];
        const float zeroX = 0.0f * r.x, zeroY = 0.0f * r.y, zeroZ = 0.0f * r.z;
        product[column] =
            glm::vec4((r.x + zeroY) + zeroZ, (zeroX + r.y) + zeroZ, (zeroX + zeroY) + r.z, (zeroX + zeroY) + zeroZ) *
            s[column];
    }
    const float zeroX = 0.0f * t.x, zeroY = 0.0f * t.y, zeroZ = 0.0f * t.z;
    product[3] = glm::vec4(((t.x + zeroY) + zeroZ) + 0.0f, ((zeroX + t.y) + zeroZ) + 0.0f,
                           ((zeroX + zeroY) + t.z) + 0.0f, ((zeroX + zeroY) + zeroZ) + 1.0f);
    return product;
}

glm::mat4 Node::MultiplyTrackMatrices(const AnimationTrackList& tracks, float time)
{
    // What keying a node makes, and so what most poses are made of.
    if (tracks.size() == 3 && tracks[0]->GetType() == AnimationTrackTranslate &&
        tracks[1]->GetType() == AnimationTrackOrient && tracks[2]->GetType() == AnimationTrackScale &&
        tracks[0]->GetKeyCount() > 0 && tracks[1]->GetKeyCount() > 0 && tracks[2]->GetKeyCount() > 0)
        return ComposeTranslateOrientScale(*tracks[0], *tracks[1], *tracks[2], time);
    glm::mat4 product(1.0f);
    for (const auto& track : tracks)
        track->MultiplyOnRight(product, time);
    return product;
}

std::unique_ptr<AnimationTrack> Node::MakeCheckedTrack(IAnimation* animation, eAnimationTrackType type,
                                                       bool inverted, const std::vector<float>& timeSamples,
                                                       const std::vector<float>& values)
{
    const char* reason = nullptr;
    if (!animation)
        reason = "no animation";
    else
        AnimationTrack::IsValidTrack(type, timeSamples, values, &reason);
    if (reason) {
        qWarning() << "Animation track of node" << GetName() << "refused:" << reason;
        return nullptr;
    }
    return std::make_unique<AnimationTrack>(type, inverted, timeSamples, values);
}

const glm::mat4& Node::GetLocalMatrix()
{
    return m_localMatrix;
}

void Node::SetLocalMatrix(const glm::mat4& matrix)
{
    if (!IsFinite(matrix)) {
        LogWarning() << QStringLiteral("Ignoring a local matrix with a non-finite element for node '%1'")
                            .arg(m_name.GetValue());
        return;
    }
    m_localMatrix = matrix;
    glm::vec3 translation;
    glm::vec3 angles = m_rotation.GetValue();
    glm::vec3 scale;
    DecomposeTransform(matrix, translation, angles, scale);
    m_position.SetValueNoUndo(translation);
    m_rotation.SetValueNoUndo(angles);
    m_scale.SetValueNoUndo(scale);
    Notify(NodeChangedTransform);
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

INode* Node::CreateChildNode(const QString& name, eSceneElementType type, bool visible)
{
    if (GetDepth() + 1 > MaxTreeDepth) {
        LogWarning() << QStringLiteral("Refusing node '%1': the scene tree is limited to %2 levels")
                            .arg(name)
                            .arg(MaxTreeDepth);
        return nullptr;
    }
    Node* node = m_pScene->CreateNode(name, type, visible);
    AddChild(node, false);
    return node;
}

ISceneElement* Node::RemoveChild(ISceneElement* child)
{
    return RemoveChild(qobject_cast<Node*>(child), false);
}

void Node::PasteNodes(const QByteArray& data)
{
    SceneLockGuard lock(m_pScene, SceneModificationStructure);
    // TODO: record a SceneImportCommand here and push it after the read, once the scene's import command
    // exists, so that the paste is one undo step.
    IApplicationContext* context = m_pScene->GetApplicationContext();
    IModelLoadersRegistry* registry = context ? context->GetModelLoadersRegistry() : nullptr;
    if (!registry)
        throw LogicException(QStringLiteral("Can't paste nodes: no model loader registry"));
    const std::unique_ptr<IModelLoader> loader(registry->CreateLoader(QStringLiteral("data.mivoScene")));
    auto* steps = loader ? qobject_cast<IModelLoaderSteps*>(loader.get()) : nullptr;
    if (!steps)
        throw CastException(QStringLiteral("Can't cast model loader object to IModelLoaderSteps interface"));
    steps->LoadNodesFromData(this, m_pScene, data);

    BuildRayTracingScene();
    UpdateAncestorBoundingBoxes();
    Notify(NodeChangedChildren);
    m_pScene->GetMaterialManagerImpl().NotifyListChanged();
    lock.Release();
}

ISkeleton* Node::CreateSkeleton(const char* name, const std::vector<std::string>& jointNames,
                                const std::vector<glm::mat4>& bindMatrices,
                                const std::vector<glm::mat4>& restLocalMatrices)
{
    // Every per-joint list is indexed by joint: lists of other lengths come only from broken files.
    if (bindMatrices.size() != jointNames.size() || restLocalMatrices.size() != jointNames.size()) {
        LogWarning() << QStringLiteral("Refusing a skeleton for node '%1': %2 joints, %3 bind and %4 rest matrices")
                            .arg(GetName())
                            .arg(jointNames.size())
                            .arg(bindMatrices.size())
                            .arg(restLocalMatrices.size());
        return nullptr;
    }
    if (m_pSkeleton) {
        m_pScene->UnregisterSkeleton(m_pSkeleton.get());
        m_pSkeleton.reset();
    }
    const QString skeletonName = name ? QString::fromUtf8(name) : m_pScene->CreateUniqueId();
    m_pSkeleton = std::make_unique<Skeleton>(jointNames, bindMatrices, restLocalMatrices, this, skeletonName);
    m_pScene->RegisterSkeleton(m_pSkeleton.get());
    return m_pSkeleton.get();
}

ICoreInstance* Node::GetCoreInstance()
{
    return m_pScene->GetCoreInstance();
}

void Node::PushCommand(QUndoCommand* command)
{
    m_pScene->GetUndoStack()->push(command);
}

void Node::OnParameterChanged(int id)
{
    switch (id) {
    case 85:
        Notify(NodeChangedName);
        break;
    case 87: {
        SceneLockGuard lock(m_pScene, SceneModificationGeometry);
        PropagateVisibility(IsVisibleInTree());
        Notify(NodeChangedVisibility);
        break;
    }
    case 88:
    case 89:
    case 90: {
        SceneLockGuard lock(m_pScene, SceneModificationTransform);
        UpdateLocalMatrix();
        break;
    }
    case 93:
        Notify(NodeChangedShadowCasting);
        break;
    default:
        break;
    }
}

void Node::PropagateVisibility(bool ancestorsVisible)
{
    const bool visible = ancestorsVisible && m_visibility.GetValue();
    for (Node* child : m_children)
        child->PropagateVisibility(visible);
}

void Node::UpdateBoundingBox()
{
    sBoundingBox box;
    for (Node* child : m_children) {
        const sBoundingBox& childBox = child->m_boundingBox;
        if (IsEmpty(childBox))
            continue;
        // Carried by centre and half extent: no need to visit the eight corners.
        const glm::vec3 centre = (childBox.min + childBox.max) * 0.5f;
        const glm::vec3 extent = centre - childBox.min;
        const glm::mat4& m = child->m_localMatrix;
        const glm::vec3 carriedCentre(m * glm::vec4(centre, 1.0f));
        const glm::vec3 carriedExtent = glm::abs(glm::vec3(m[0]) * extent.x) + glm::abs(glm::vec3(m[1]) * extent.y) +
                                        glm::abs(glm::vec3(m[2]) * extent.z);
        box.min = glm::min(box.min, carriedCentre - carriedExtent);
        box.max = glm::max(box.max, carriedCentre + carriedExtent);
    }
    m_boundingBox = box;
}

QVariantMap Node::GetState(bool)
{
    int flags = m_visibility.GetValue() ? StateVisible : 0;
    if (glm::determinant(glm::mat3(m_worldMatrix)) < 0.0f)
        flags |= StateMirrored;
    QVariantMap state;
    state.insert(FlagsKey, flags);
    Vec3ToVariantMap(state, PositionKey, m_position.GetValue());
    Vec3ToVariantMap(state, RotationKey, m_rotation.GetValue());
    Vec3ToVariantMap(state, ScaleKey, m_scale.GetValue());
    return state;
}

void Node::SetState(const QVariantMap& state, int flags)
{
    if (flags & ApplyVisibility) {
        const auto stored = state.constFind(FlagsKey);
        const bool visible =
            stored == state.constEnd() ? m_visibility.GetValue() : (stored->toInt() & StateVisible) != 0;
        if (visible != m_visibility.GetValue()) {
            m_visibility.SetValueNoUndo(visible);
            Notify(NodeChangedVisibility);
        }
    }
    if (flags & ApplyTransforms) {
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
    for (Node* child : m_children)
        child->CollectStates(nodeStates, geometryStates, flag);
}

void Node::ApplyStates(const QVariantMap& nodeStates, const QVariantMap& geometryStates, int flags,
                       const std::set<ISceneElement*>* only)
{
    if (!only || only->count(this)) {
        const auto state = nodeStates.constFind(m_sId);
        if (state != nodeStates.constEnd())
            SetState(state->toMap(), flags);
    }
    for (Node* child : m_children)
        child->ApplyStates(nodeStates, geometryStates, flags, only);
    // Once from the top, instead of once per node whose visibility changed.
    if (!m_pParent && (flags & ApplyVisibility))
        PropagateVisibility(true);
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

void Node::PickAtScreenPoint(const glm::vec2& point, ISceneElement*& chosen, int* priority, float* bestDistance,
                             bool backLayer)
{
    if (!m_visibility.GetValue())
        return;
    for (Node* child : m_children)
        child->PickAtScreenPoint(point, chosen, priority, bestDistance, backLayer);
}

void Node::CollectUsedFiles(QSet<QString>& files)
{
    for (Node* child : m_children)
        child->CollectUsedFiles(files);
}

void Node::UpdateFileNames(const QMap<QString, QString>& oldToNew)
{
    for (Node* child : m_children)
        child->UpdateFileNames(oldToNew);
}

void Node::CollectGeometries(std::set<IGeometry*>& geometries)
{
    for (Node* child : m_children)
        child->CollectGeometries(geometries);
}

void Node::BuildRayTracingScene()
{
    if (!m_visibility.GetValue())
        return;
    for (Node* child : m_children)
        child->BuildRayTracingScene();
}

void Node::ReleaseRayTracingScene()
{
    for (Node* child : m_children)
        child->ReleaseRayTracingScene();
}

void Node::SetRenderContext(RenderContext* context, bool lightmapMode)
{
    for (Node* child : m_children)
        child->SetRenderContext(context, lightmapMode);
}

bool Node::UsesMaterial(IMaterial* material)
{
    return std::any_of(m_children.begin(), m_children.end(),
                       [material](Node* child) { return child->UsesMaterial(material); });
}

void Node::CollectGeometriesWithMaterial(std::vector<IGeometry*>& geometries, IMaterial* material)
{
    for (Node* child : m_children)
        child->CollectGeometriesWithMaterial(geometries, material);
}

void Node::CollectElementsById(std::set<ISceneElement*>& elements, const QVariantList& ids)
{
    if (ids.contains(QVariant(m_sId)))
        elements.insert(this);
    for (Node* child : m_children)
        child->CollectElementsById(elements, ids);
}

void Node::UpdateSkinnedGeometry(float time)
{
    for (Node* child : m_children) {
        if (child->GetType() & SceneElementAllNodes)
            child->UpdateSkinnedGeometry(time);
    }
}

Scene* Node::GetScene() const
{
    return m_pScene;
}

void Node::AddChild(Node* node, bool notify)
{
    if (!node)
        return;
    m_children.push_back(node);
    node->SetParent(this);
    if (notify)
        Notify(NodeChangedChildren);
}

void Node::InsertChild(Node* node, Node* before)
{
    if (!node)
        return;
    node->SetParent(this);
    node->PropagateVisibility(IsVisibleInTree());
    m_children.insert(std::find(m_children.begin(), m_children.end(), before), node);
    UpdateAncestorBoundingBoxes();
    Notify(NodeChangedChildren);
}

ISceneElement* Node::RemoveChild(Node* child, bool notify)
{
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    if (!child || found == m_children.end())
        return nullptr;
    child->PropagateVisibility(false);
    const auto next = m_children.erase(found);
    Node* following = next == m_children.end() ? nullptr : *next;
    UpdateAncestorBoundingBoxes();
    if (notify)
        Notify(NodeChangedChildren);
    return following;
}

void Node::SetParent(Node* parent)
{
    m_pParent = parent;
    UpdateWorldMatrices();
    UpdateInstanceTransforms();
    UpdateAncestorBoundingBoxes();
}

void Node::UpdateAncestorBoundingBoxes()
{
    for (Node* node = this; node; node = node->m_pParent)
        node->UpdateBoundingBox();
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
    const glm::vec3 position = glm::clamp(m_position.GetValue(), -MaxPosition, MaxPosition);
    const glm::vec3& requested = m_scale.GetValue();
    const glm::vec3 scale(ClampScale(requested.x), ClampScale(requested.y), ClampScale(requested.z));
    const glm::mat3 rotation = EulerToMatrix(m_rotation.GetValue());
    glm::mat4 local(1.0f);
    for (int axis = 0; axis < 3; ++axis)
        local[axis] = glm::vec4(rotation[axis] * scale[axis], 0.0f);
    local[3] = glm::vec4(position, 1.0f);
    SetLocalMatrix(local);
}

void Node::SetVisible(bool visible)
{
    m_visibility.SetValueNoUndo(visible);
    PropagateVisibility(IsVisibleInTree());
    Notify(NodeChangedVisibility);
}

bool Node::IsVisibleInTree() const
{
    for (const Node* node = this; node; node = node->m_pParent) {
        if (!node->m_visibility.GetValue())
            return false;
    }
    return true;
}

bool Node::IsAncestorOf(ISceneElement* element) const
{
    for (INode* parent = element ? element->GetParent(SceneElementAll) : nullptr; parent;
         parent = parent->GetParent(SceneElementAll)) {
        if (parent == this)
            return true;
    }
    return false;
}

bool Node::IsDescendantOf(INode* node) const
{
    for (const Node* parent = m_pParent; parent; parent = parent->m_pParent) {
        if (parent == node)
            return true;
    }
    return false;
}

int Node::GetDepth() const
{
    int depth = 0;
    for (const Node* parent = m_pParent; parent; parent = parent->m_pParent)
        ++depth;
    return depth;
}

const Node::ChildList& Node::GetChildren() const
{
    return m_children;
}

void Node::SetId(const QString& id)
{
    m_sId = id;
    m_pScene->RegisterElementId(id);
}

void Node::SetBoundingBox(const sBoundingBox& box)
{
    m_boundingBox = box;
}

void Node::Notify(eNodeChanged what)
{
    m_pScene->NotifyNodeChanged(this, what);
}
