#pragma once

#include "ISkeleton.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class SkeletalAnimation;

// See ISkeleton.h. Made by Node::CreateSkeleton, which checks that the three lists have the same length. The
// node holds the only lasting std::shared_ptr; geometries, geometry data and draw chunks hold std::weak_ptr
// handles (from weak_from_this), which expire when the node replaces or deletes the skeleton.
class Skeleton : public ISkeleton, public std::enable_shared_from_this<Skeleton>
{
public:
    Skeleton(const std::vector<std::string>& jointNames, const std::vector<glm::mat4>& bindMatrices,
             const std::vector<glm::mat4>& restLocalMatrices, INode* node, const QString& name);
    ~Skeleton() override;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    ISkeletalAnimation* AddAnimation(const std::vector<std::string>& jointNames) override;
    const QString& GetName() override;
    INode* GetNode() override;
    const std::vector<std::string>& GetJointNames() override;
    const std::vector<glm::mat4>& GetBindMatrices() override;
    const std::vector<glm::mat4>& GetInverseBindMatrices() override;
    const std::vector<glm::mat4>& GetRestLocalMatrices() override;
    const std::vector<glm::mat4>& GetWorldMatrices() override;
    const std::vector<glm::mat4>& GetLocalMatrices() override;
    const std::vector<glm::mat4>& GetSkinningMatrices() override;
    // Of two joints with the same name, the later one.
    int FindJoint(const char* name) override;
    // -1 also for an index outside the joints.
    int GetParentJoint(size_t joint) override;
    void Update(float time) override;

    // Implementation only API.
    // Skeletal animations write the local matrices of the joints they map; out-of-range indices are ignored.
    void SetLocalMatrix(int joint, const glm::mat4& matrix);
    // The node lets go of the skeleton: GetNode gives null from now on, to whoever still holds it locked.
    void ReleaseNode();
    // The skeletal animations in the order they were added; the index must be below the count.
    size_t GetAnimationCount() const { return m_animations.size(); }
    SkeletalAnimation* GetAnimation(size_t index) const { return m_animations[index].get(); }

private:
    QString m_sName;
    INode* m_pNode;
    std::vector<std::string> m_jointNames;
    // std::string compares byte-wise, which keeps the order independent of the locale.
    std::map<std::string, int> m_jointIndices;
    std::vector<int> m_parents;
    std::vector<glm::mat4> m_bindMatrices;
    std::vector<glm::mat4> m_inverseBindMatrices;
    std::vector<glm::mat4> m_restLocalMatrices;
    std::vector<glm::mat4> m_worldMatrices;
    std::vector<glm::mat4> m_localMatrices;
    std::vector<glm::mat4> m_skinningMatrices;
    std::vector<std::unique_ptr<SkeletalAnimation>> m_animations;
};
