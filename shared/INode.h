#pragma once

#include "IAnimationTrack.h"
#include "IMetadata.h"
#include "ISceneElement.h"
#include "SharedGlobal.h"

#include <QMetaType>
#include <QString>

#include <glm/glm.hpp>

#include <string>
#include <vector>

class IAnimation;
class IBooleanParameter;
class ISkeleton;
class IStringParameter;
class IVec3Parameter;
class QByteArray;

// A node of the scene tree: transform, visibility, animation tracks, bounds, children and skeleton, with
// its metadata part. The node kinds add facets that answer their own interface ids (IMeshNode, IDecalNode,
// ITapAction, ICalloutNode, IImageNode, INoteNode); read GetType first and cast only to the kind's facets.
// The node owns its parameters, child nodes, tracks and skeleton; parameter getters never return null.
class SHARED_EXPORT INode : public ISceneElement, public IMetadata
{
    Q_OBJECT
    Q_INTERFACES(ISceneElement IMetadata)

public:
    INode();

protected:
    ~INode() override;

public:
    virtual IStringParameter* GetNameParameter() = 0;        // 85
    virtual IBooleanParameter* GetVisibilityParameter() = 0; // 87, hides the whole subtree
    virtual IVec3Parameter* GetPositionParameter() = 0;      // 88, relative to the parent
    virtual IVec3Parameter* GetRotationParameter() = 0;      // 89, Euler angles in degrees
    virtual IVec3Parameter* GetScaleParameter() = 0;         // 90, per axis

    // Makes a track of this node for the animation from copies of the lists and stores it at once, without
    // undo command. values holds AnimationTrackComponentCount(type) floats per key time. The node owns the
    // track.
    virtual IAnimationTrack* InsertAnimationTrack(IAnimation* animation, eAnimationTrackType type, bool inverted,
                                                  const std::vector<float>& timeSamples,
                                                  const std::vector<float>& values) = 0;
    // The same as one undoable command on the scene's undo stack.
    virtual void AddAnimationTrack(IAnimation* animation, eAnimationTrackType type, bool inverted,
                                   const std::vector<float>& timeSamples, const std::vector<float>& values) = 0;
    // Removes the track through one undoable command. False, with no command pushed, when the track is not
    // one of this node's tracks for that animation (including tracks of another implementation).
    virtual bool DeleteAnimationTrack(IAnimation* animation, IAnimationTrack* track) = 0;

    // Relative to the parent: T(position) * R(rotation) * S(scale).
    virtual const glm::mat4& GetLocalMatrix() = 0;
    // The product of the node's tracks for the animation at the time (in frames); the local matrix when the
    // node has no track in it.
    virtual glm::mat4 GetAnimatedLocalMatrix(IAnimation* animation, float time) = 0;
    // A copy of the node's tracks for the animation; empty when none.
    virtual std::vector<IAnimationTrack*> GetAnimationTracks(IAnimation* animation) = 0;
    // Sets the local matrix and the position, rotation and scale values decomposed from it, without undo
    // command or owner callback; the scene then reports IScene::nodeChanged with NodeChangedTransform.
    virtual void SetLocalMatrix(const glm::mat4& matrix) = 0;
    // The parent's world matrix times the local matrix; the local matrix for the root.
    virtual const glm::mat4& GetWorldMatrix() = 0;
    // Sets the local matrix that gives this world matrix, as SetLocalMatrix does; for the root the matrix
    // becomes the local one.
    virtual void SetWorldMatrix(const glm::mat4& matrix) = 0;
    virtual const glm::mat4& GetInverseWorldMatrix() = 0;

    // The box of the node's content in its own coordinates; the empty box when it has none.
    virtual const sBoundingBox& GetBoundingBox() = 0;
    // Recomputes the boxes of the subtree, children before their parent.
    virtual void UpdateBoundingBoxes() = 0;

    // Makes a node of a node kind (1, 2, 4, 8, 16 or 34, never a mask or 64) through the scene, sets its
    // visibility without undo and appends it as the last child, without undo command or notification.
    virtual INode* CreateChildNode(const QString& name, eSceneElementType type, bool visible) = 0;
    // Takes one of this node's child nodes out of the tree without deleting it (the caller keeps it, as a
    // rule inside an undo command), without undo command or notification. Returns the child that now stands
    // in its place, null when it was the last. The child must be a child node of this node.
    virtual ISceneElement* RemoveChild(ISceneElement* child) = 0;
    // Reads data made by IScene::CopyNodes under this node as one undoable command; the scene then reports
    // IScene::nodeChanged with NodeChangedChildren.
    virtual void PasteNodes(const QByteArray& data) = 0;

    // Makes the node's skeleton, named by the UTF-8 text name or, when name is null, by a new unique id of
    // the scene. A previous skeleton of the node is deleted. The node owns it; the scene knows it by name.
    virtual ISkeleton* CreateSkeleton(const char* name, const std::vector<std::string>& jointNames,
                                      const std::vector<glm::mat4>& bindMatrices,
                                      const std::vector<glm::mat4>& restLocalMatrices) = 0;
};

Q_DECLARE_INTERFACE(INode, "com.mivo3.INode")
// IScene::nodeChanged carries it; Shared registers it at start-up so queued connections can copy it.
Q_DECLARE_METATYPE(const INode*)
