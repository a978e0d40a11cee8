#pragma once

#include <QString>

#include <glm/glm.hpp>

#include <cstddef>
#include <string>
#include <vector>

class INode;
class ISkeletalAnimation;

// The joint hierarchy of a skinned mesh. Joint names are paths separated by '/'; a joint's parent is the
// joint named by its path without the last part. Matrices come one per joint, in joint order. Owned by its
// node (INode::CreateSkeleton), which deletes it; deleting it deletes its skeletal animations.
class ISkeleton
{
public:
    virtual ~ISkeleton() = default;

    // Makes a skeletal animation over the named joints, each mapped to the skeleton's joint of that name
    // (-1 when there is none). The skeleton owns it.
    virtual ISkeletalAnimation* AddAnimation(const std::vector<std::string>& jointNames) = 0;
    // Unique in its scene; the scene file refers to the skeleton by it.
    virtual const QString& GetName() = 0;
    // The node that owns the skeleton.
    virtual INode* GetNode() = 0;
    virtual const std::vector<std::string>& GetJointNames() = 0;
    // World-space bind matrices as passed at creation, and their inverses.
    virtual const std::vector<glm::mat4>& GetBindMatrices() = 0;
    virtual const std::vector<glm::mat4>& GetInverseBindMatrices() = 0;
    // Each joint's rest matrix relative to its parent joint, as passed at creation.
    virtual const std::vector<glm::mat4>& GetRestLocalMatrices() = 0;
    // The current pose: world matrices (the bind matrices until the first Update), local matrices (the rest
    // matrices until an animation writes them) and skinning matrices, world times inverse bind (identity
    // at creation).
    virtual const std::vector<glm::mat4>& GetWorldMatrices() = 0;
    virtual const std::vector<glm::mat4>& GetLocalMatrices() = 0;
    virtual const std::vector<glm::mat4>& GetSkinningMatrices() = 0;
    // The index of the joint with that name; -1 when there is none.
    virtual int FindJoint(const char* name) = 0;
    // -1 for a root joint; the index must be below the joint count.
    virtual int GetParentJoint(size_t joint) = 0;
    // Poses the skeleton at the time: every skeletal animation writes its joints' local matrices, then in
    // joint order world = parent's world * local (local alone for a root) and skinning = world * inverse bind.
    virtual void Update(float time) = 0;
};
