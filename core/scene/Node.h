#pragma once

#include "scene/animation/AnimationTrack.h"
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/StringParameterImpl.h"
#include "scene/parameters/Vec3ParameterImpl.h"

#include "INode.h"
#include "IParameterOwner.h"
#include "IScene.h"
#include "SceneTypes.h"

#include <QSet>
#include <QVarLengthArray>
#include <QVariantMap>

#include <map>
#include <memory>
#include <set>
#include <vector>

class AnimationPoseList;
class IAnimationManager;
class IGeometry;
class IMaterial;
class RenderContext;
class Scene;
class Skeleton;

// The bits of the "f" entry of a node's state map.
enum eNodeStateFlag : int
{
    NodeStateVisible = 1,
    NodeStateMirrored = 2, // the world matrix turns the handedness
};

// What SetState and ApplyStates restore from a state map; combined as a bit mask.
enum eNodeStateApply : int
{
    NodeStateApplyTransforms = 4,
    NodeStateApplyVisibility = 8,
    NodeStateApplyGeometries = 16, // a mesh node's geometries restore their own states
};

// A node of the scene tree: the root, the camera's own node and a plain group node (type 1), and the base of
// every node kind. See INode.h. It owns its parameters (name, visibility, position, rotation in degrees,
// scale: ParameterIds::NodeName to NodeScale) and its children, and reacts to their edits as their
// IParameterOwner.
//
// World matrices, ray-casting instance transforms and boxes are not kept up to date by the node: the scene
// recomputes them for the whole tree at the end of every geometric modification (Scene::UnlockScene). Apart
// from OnParameterChanged, SetMetadata and PasteNodes, which lock the scene themselves, the mutating
// operations expect their caller to hold the scene lock.
class Node : public INode, public IParameterOwner
{
    Q_OBJECT
    Q_INTERFACES(INode)

public:
    // A detached node with a new id from the scene, visible, at the identity, with an empty box.
    Node(const QString& name, Scene* scene);
    // Deletes the children, last first, then its own parts. It neither leaves its parent's list nor tells the
    // scene: callers detach a node with RemoveChild before deleting it.
    ~Node() override;

    eSceneElementType GetType() override;
    QString GetName() override;
    const QString& GetId() override;
    // The child nodes when the mask has the bit 1, else none.
    size_t GetChildCount(eSceneElementType mask) const override;
    ISceneElement* GetChild(size_t index, eSceneElementType mask) const override;
    INode* GetParent(eSceneElementType mask) const override;

    QVariantMap GetMetadata() override;
    // One undo command "Set parameter <ParameterIds::NodeMetadata>" that merges with the previous metadata
    // edit of this node.
    void SetMetadata(QVariantMap metadata) override;

    IStringParameter* GetNameParameter() override;
    IBooleanParameter* GetVisibilityParameter() override;
    IVec3Parameter* GetPositionParameter() override;
    IVec3Parameter* GetRotationParameter() override;
    IVec3Parameter* GetScaleParameter() override;

    // Tracks are kept per animation id, so a node never touches an animation that is gone. A track list that
    // is not AnimationTrack::IsValidTrack, or a null animation, is refused with a warning: null from
    // InsertAnimationTrack, nothing pushed by AddAnimationTrack.
    IAnimationTrack* InsertAnimationTrack(IAnimation* animation, eAnimationTrackType type, bool inverted,
                                          const std::vector<float>& timeSamples,
                                          const std::vector<float>& values) override;
    void AddAnimationTrack(IAnimation* animation, eAnimationTrackType type, bool inverted,
                           const std::vector<float>& timeSamples, const std::vector<float>& values) override;
    bool DeleteAnimationTrack(IAnimation* animation, IAnimationTrack* track) override;
    glm::mat4 GetAnimatedLocalMatrix(IAnimation* animation, float time) override;
    std::vector<IAnimationTrack*> GetAnimationTracks(IAnimation* animation) override;

    const glm::mat4& GetLocalMatrix() override;
    // Stores the matrix and writes its decomposition into the position, rotation (kept within 180 degrees of
    // the current angles) and scale parameters without undo, then notifies NodeChangedTransform. A matrix with
    // a non-finite element is refused with a warning: it would poison every world matrix and box below.
    void SetLocalMatrix(const glm::mat4& matrix) override;
    const glm::mat4& GetWorldMatrix() override;
    void SetWorldMatrix(const glm::mat4& matrix) override;
    const glm::mat4& GetInverseWorldMatrix() override;

    const sBoundingBox& GetBoundingBox() override;
    void UpdateBoundingBoxes() override;

    // Refused (null and a warning) when the new node would lie more than MaxTreeDepth levels below its root.
    INode* CreateChildNode(const QString& name, eSceneElementType type, bool visible) override;
    ISceneElement* RemoveChild(ISceneElement* child) override;
    // One undo step (SceneImportCommand), under a structure lock: the native reader made from "data.mivoScene"
    // adds the nodes under this one, then their ray casting is built, the boxes refreshed, NodeChangedChildren
    // and the material manager's materialsListChanged() announced and the step pushed. A reader's exception
    // reaches the caller with the lock released: before anything was added nothing is pushed, otherwise what
    // was read is announced and pushed first. A paste that adds nothing, such as one refused for the tree's
    // depth, pushes nothing either.
    void PasteNodes(const QByteArray& data) override;
    // Null, with a warning and the previous skeleton kept, when the three lists differ in length. Geometries
    // bound to a replaced skeleton fall back to their bind positions (see Geometry::IsSkinned).
    ISkeleton* CreateSkeleton(const char* name, const std::vector<std::string>& jointNames,
                              const std::vector<glm::mat4>& bindMatrices,
                              const std::vector<glm::mat4>& restLocalMatrices) override;

    ICoreInstance* GetCoreInstance() override;
    void PushCommand(QUndoCommand* command) override;
    // The name notifies NodeChangedName; the visibility propagates inside a geometry lock and notifies
    // NodeChangedVisibility; position, rotation and scale rebuild the local matrix inside a transform lock; a
    // mesh node's shadow casting notifies NodeChangedShadowCasting; other ids do nothing.
    void OnParameterChanged(int id) override;

    // The node kinds override these; the base class hands each on to its children as documented.
    // Passes (ancestorsVisible and this node's visibility) to every child.
    virtual void PropagateVisibility(bool ancestorsVisible);
    // This node's box from its children's non-empty boxes carried by their local matrices; no recursion.
    virtual void UpdateBoundingBox();
    // "f" (eNodeStateFlag bits) and "p", "r", "s" (the three parameters).
    virtual QVariantMap GetState(bool flag);
    // NodeStateApplyVisibility: the visibility from NodeStateVisible of "f", without propagation;
    // NodeStateApplyTransforms: "s", "r", "p" (a key missing or without three numbers keeps its value) through
    // SetTransform, then NodeChangedTransform once more. flags combines eNodeStateApply bits.
    virtual void SetState(const QVariantMap& state, int flags);
    virtual bool IsMeshNode();
    // Every node with a parent stores its state under its id; the root stores nothing.
    virtual void CollectStates(QVariantMap& nodeStates, QVariantMap& geometryStates, bool flag);
    // SetState on every node of the subtree with an entry (only those in the set when one is given); a node
    // without parent ends with one PropagateVisibility(true) when flags has NodeStateApplyVisibility.
    virtual void ApplyStates(const QVariantMap& nodeStates, const QVariantMap& geometryStates, int flags,
                             const std::set<ISceneElement*>* only);
    // World = parent's world x local (local alone without parent), and its inverse, for the subtree.
    virtual void UpdateWorldMatrices();
    virtual void UpdateInstanceTransforms();
    virtual void ExpandWorldBoundingBox(sBoundingBox& box, bool visibleOnly);
    // Stops at a hidden node. The overlay kinds test themselves against the point and replace chosen,
    // priority and bestDistance when they lie in front.
    virtual void PickAtScreenPoint(const glm::vec2& point, ISceneElement*& chosen, int* priority, float* bestDistance,
                                   bool backLayer);
    virtual void CollectUsedFiles(QSet<QString>& files);
    virtual void UpdateFileNames(const QMap<QString, QString>& oldToNew);
    virtual void CollectGeometries(std::set<IGeometry*>& geometries);
    // Stops at a hidden node.
    virtual void BuildRayTracingScene();
    virtual void ReleaseRayTracingScene();
    // A null context releases graphics resources.
    virtual void SetRenderContext(RenderContext* context, bool lightmapMode);
    virtual bool UsesMaterial(IMaterial* material);
    virtual void CollectGeometriesWithMaterial(std::vector<IGeometry*>& geometries, IMaterial* material);
    // Adds every node (and geometry) of the subtree whose id is in the set.
    virtual void CollectElementsById(std::set<ISceneElement*>& elements, const QSet<QString>& ids);
    virtual void UpdateSkinnedGeometry(float time);

    // Implementation only API.
    // Animation tracks, per animation id, multiplied in list order. An entry exists only while it holds a track.
    // A track belongs to the node while it lies in the node's lists and to the undo command that took it out
    // while it is out; it dies with the node or that command, never earlier, since commands on the undo stack
    // still point at it. So a node keeps key-less tracks and the tracks of removed animations; a saved document
    // leaves them out (GetSavedAnimationTracks).
    using AnimationTrackList = std::vector<std::unique_ptr<AnimationTrack>>;
    // Null when the node has no track for the animation.
    AnimationTrackList* FindAnimationTracks(const QString& animationId);
    const AnimationTrackList* FindAnimationTracks(const QString& animationId) const;
    // At the index when it lies in the list, else appended; creates the entry. Nothing for a null track.
    void InsertAnimationTrackAt(const QString& animationId, std::unique_ptr<AnimationTrack> track, int index);
    // Moves the track out into receiver and returns its former index, erasing an emptied entry; -1 when the
    // node's list for the animation does not hold it.
    int TakeAnimationTrack(const QString& animationId, AnimationTrack* track,
                           std::unique_ptr<AnimationTrack>& receiver);
    // A track for the animation has a key.
    bool HasAnimatedTracks(IAnimation* animation);
    bool HasAnimatedTracks(const QString& animationId);
    // A track for the animation has a key exactly at the time.
    bool HasAnimationKeyframe(IAnimation* animation, float time);
    // Poses this node (when it has keyed tracks) and its subtree at the time through SetLocalMatrix, parents
    // before children; nodes without keys keep their matrices. It sets matrices, so it runs under the scene's
    // exclusive hold (or on a document no other thread sees). The subtree's tracks for the animation are found
    // once and kept in this node's pose list until the tree or a track list changes (Scene::GetTreeRevision).
    void ApplyAnimation(IAnimation* animation, float time);
    // Keys position, orientation and scale parameters at the time into the last translate, orient and scale
    // tracks, appending that triple (without undo) when the list does not end with it. Three undo commands.
    void SetAnimationKeyframe(IAnimation* animation, float time);
    // One undo command per track with a key exactly at the time.
    void DeleteAnimationKeyframe(IAnimation* animation, float time);
    // What a saved document keeps of the node's tracks: for each animation listed in the set, in id order, the
    // tracks with keys, in list order; animations left without such a track are left out.
    struct sSavedAnimationTracks
    {
        QString animationId;
        std::vector<const AnimationTrack*> tracks;
    };
    std::vector<sSavedAnimationTracks> GetSavedAnimationTracks(const std::set<QString>& listedAnimationIds) const;
    // The cleanup before saving: logs, in the subtree, each track list a saved document leaves out (the
    // animation is not in the set, or no track of the list has a key). It deletes nothing: undo commands may
    // still reach those tracks.
    void CleanupAnimationTracks(const std::set<QString>& listedAnimationIds);
    // Deletes every track of this node (not of its children). Only for a caller that has emptied the undo
    // stack first, since commands there may still point at the tracks.
    void ClearAnimationTracks();
    // Under the manager's index in decimal, the map forms of the keyed tracks of each animation with keys;
    // with cameraAnimationsOnly only animations that drive the camera.
    QVariantMap AnimationTracksToVariantMap(IAnimationManager* animations, bool cameraAnimationsOnly);
    static glm::mat4 MultiplyTrackMatrices(const AnimationTrackList& tracks, float time);

    // The deepest a node may lie below its root; deeper trees come only from broken or hostile files.
    static constexpr int MaxTreeDepth = 256;
    // Whether a node may lie depth levels below its root (the root lies at 0). The scene reader and every edit
    // that hangs nodes somewhere ask this one rule, so that a tree the edits make is a tree the reader opens.
    static constexpr bool IsWithinTreeDepth(int depth) { return depth <= MaxTreeDepth; }
    // Whether a subtree levels deep (1 for a single node) may hang below this node; when not, logs the warning
    // "The scene tree would be too deep.". Moving, grouping and pasting ask it before they change anything.
    bool AcceptsSubtreeLevels(int levels) const;
    // Levels of nodes in the subtree below this node: 0 for a node without children.
    int GetSubtreeHeight() const;

    Scene* GetScene() const;
    // Appends the node, sets its parent; no visibility propagation. Nothing for null.
    void AddChild(Node* node, bool notify);
    // Inserts the node before `before` (at the end when that is no child), sets its parent, hands it this
    // node's effective visibility, refreshes the boxes up to the root (inside a scene lock the unlock does) and
    // notifies NodeChangedChildren.
    void InsertChild(Node* node, Node* before);
    // Takes the child out of ray casting and out of the list, refreshes the boxes up to the root (inside a scene
    // lock the unlock does) and, when asked, notifies NodeChangedChildren. The child keeps its parent link and is not
    // deleted. Returns the following sibling, or null for the last child and for a node that is no child of this one.
    ISceneElement* RemoveChild(Node* child, bool notify);
    // Takes exactly the listed children out of the list in one pass, without notifying; they keep their
    // parent link and their ray casting. Nodes that are no children of this one are passed over.
    void DetachChildren(const std::vector<Node*>& children);
    // Appends the nodes in order as children of this one, without notifying; a node that is a child already is
    // passed over. Matrices and boxes wait for the caller's structure unlock.
    void AppendChildren(const std::vector<Node*>& children);
    // Sets the parent and refreshes the subtree's world matrices and instance transforms and the boxes up to
    // the root.
    void SetParent(Node* parent);
    // Recounts this node's box, then its ancestors'; when this node's box was empty the parent's box grows by
    // the new one instead of a recount over all its children.
    void UpdateAncestorBoundingBoxes();
    // After this node joined its parent: the parent's box takes in this node's without a recount over the
    // siblings, so that adding many children to one node stays linear; the levels above are recounted.
    void GrowAncestorBoundingBoxes();
    // Extends box by this node's box carried by its local matrix; false when that changed nothing (an empty
    // box carries nothing).
    bool AddCarriedBoundingBox(sBoundingBox& box) const;
    // Writes the three parameters without undo (non-finite vectors are ignored) and rebuilds the local matrix.
    void SetTransform(const glm::vec3& position, const glm::vec3& rotation, const glm::vec3& scale);
    // T(position) R(rotation) S(scale) from the parameters, with position clamped to +-1,000,000 and scale to
    // +-100,000 with a magnitude of at least 0.00001, handed to SetLocalMatrix.
    void UpdateLocalMatrix();
    // Writes the visibility without undo, propagates it and notifies NodeChangedVisibility.
    void SetVisible(bool visible);
    // This node and every ancestor have the visibility parameter on.
    bool IsVisibleInTree() const;
    // The element is a child of this node at any depth (a geometry through its mesh node).
    bool IsAncestorOf(ISceneElement* element) const;
    bool IsDescendantOf(INode* node) const;
    // Levels between this node and its root (0 for the root).
    int GetDepth() const;
    // Up to eight children are kept inside the node: a refresh walks every node's list.
    using ChildList = QVarLengthArray<Node*, 8>;
    const ChildList& GetChildren() const;
    // The scene reader assigns the stored id on a full load; the scene will not issue it again.
    void SetId(const QString& id);
    // The map replaced as a whole, without undo: the scene reader's.
    void AssignMetadata(const QVariantMap& metadata);
    // The skeleton this node owns; null when none.
    Skeleton* GetSkeletonImpl() const;

protected:
    // For kinds with content of their own, which add it to the box in their UpdateBoundingBox.
    void SetBoundingBox(const sBoundingBox& box);

private:
    void Notify(eNodeChanged what);
    // SetLocalMatrix without the notification; false when the matrix is refused.
    bool AssignLocalMatrix(const glm::mat4& matrix);
    // The pose of one entry of a pose list: AssignLocalMatrix when a track has keys. True when the matrix was
    // set; the caller then notifies NodeChangedTransform through its own pointer to the same scene, which
    // spares reading this node's, a cache line posing reads nothing else from.
    bool Pose(AnimationTrack* const* tracks, size_t trackCount, bool translateOrientScale, float time);
    // Asks the cache for what Pose reads and writes of this node; a pose list's loop asks it for nodes ahead.
    void PrefetchPose() const;
    std::unique_ptr<AnimationTrack> MakeCheckedTrack(IAnimation* animation, eAnimationTrackType type, bool inverted,
                                                     const std::vector<float>& timeSamples,
                                                     const std::vector<float>& values);
    template <typename T>
    void PrefetchChildrenUpTo(T Node::*end) const;

    // What every refresh of the tree reads, together at the front: the refresh walks the whole tree three
    // times and is bound by memory, not arithmetic.
    Node* m_pParent = nullptr;
    ChildList m_children;
    glm::mat4 m_localMatrix{1.0f};
    sBoundingBox m_boundingBox;
    glm::mat4 m_worldMatrix{1.0f};
    glm::mat4 m_inverseWorldMatrix{1.0f};

    Scene* m_pScene;
    QString m_sId;
    QVariantMap m_metadata;
    StringParameterImpl m_name;
    BooleanParameterImpl m_visibility;
    Vec3ParameterImpl m_position;
    Vec3ParameterImpl m_rotation;
    Vec3ParameterImpl m_scale;
    // Shared only with the short-lived locks of the geometries' handles (see Skeleton.h).
    std::shared_ptr<Skeleton> m_pSkeleton;
    // Declared after the skeleton so the tracks go first, as the node's teardown expects.
    std::map<QString, AnimationTrackList> m_animationTracks;
    // Made by the first ApplyAnimation on this node; only the nodes posing is asked of have one.
    std::unique_ptr<AnimationPoseList> m_pPoseList;
};
