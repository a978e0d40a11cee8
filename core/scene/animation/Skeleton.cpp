/*
 * Holds a joint hierarchy as parallel lists indexed by joint, with the parents derived from
 * slash-separated joint names. Update first lets the animations write local matrices through
 * SetLocalMatrix, then combines those into world and skinning matrices. Until the first Update the
 * world matrices equal the bind matrices and the skinning matrices are identity.
 */
#include "scene/animation/Skeleton.h"

#include "scene/animation/SkeletalAnimation.h"

#include <QtGlobal>

Skeleton::Skeleton(const std::vector<std::string>& jointNames, const std::vector<glm::mat4>& bindMatrices,
                   const std::vector<glm::mat4>& restLocalMatrices, INode* node, const QString& name)
    : m_sName(name), m_pNode(node), m_jointNames(jointNames), m_bindMatrices(bindMatrices),
      m_restLocalMatrices(restLocalMatrices), m_worldMatrices(bindMatrices), m_localMatrices(restLocalMatrices),
      m_skinningMatrices(restLocalMatrices.size(), glm::mat4(1.0f))
{
    Q_ASSERT(bindMatrices.size() == jointNames.size() && restLocalMatrices.size() == jointNames.size());
    for (size_t joint = 0; joint < m_jointNames.size(); ++joint)
        m_jointIndices[m_jointNames[joint]] = int(joint);

    // Needs the finished index map, so that a parent listed after its child is found as well.
    m_parents.reserve(m_jointNames.size());
    for (const std::string& jointName : m_jointNames) {
        const size_t slash = jointName.rfind('/');
        if (slash == std::string::npos) {
            m_parents.push_back(-1);
            continue;
        }
        // "hip/knee/foot" looks for the joint "hip/knee". When there is none, the joint becomes a
        // root; a higher ancestor such as "hip" is not tried.
        const auto parent = m_jointIndices.find(jointName.substr(0, slash));
        m_parents.push_back(parent == m_jointIndices.end() ? -1 : parent->second);
    }

    m_inverseBindMatrices.reserve(m_bindMatrices.size());
    // Inverted once, because each Update needs the inverses and the bind matrices stay as
    // constructed.
    for (const glm::mat4& bind : m_bindMatrices)
        m_inverseBindMatrices.push_back(glm::inverse(bind));
}

Skeleton::~Skeleton() = default;

ISkeletalAnimation* Skeleton::AddAnimation(const std::vector<std::string>& jointNames)
{
    // The skeleton owns the animation. The pointer returned stays valid when the list grows, as
    // only the unique_ptrs move.
    m_animations.push_back(std::make_unique<SkeletalAnimation>(jointNames, this));
    return m_animations.back().get();
}

const QString& Skeleton::GetName()
{
    return m_sName;
}

INode* Skeleton::GetNode()
{
    return m_pNode;
}

const std::vector<std::string>& Skeleton::GetJointNames()
{
    return m_jointNames;
}

const std::vector<glm::mat4>& Skeleton::GetBindMatrices()
{
    return m_bindMatrices;
}

const std::vector<glm::mat4>& Skeleton::GetInverseBindMatrices()
{
    return m_inverseBindMatrices;
}

const std::vector<glm::mat4>& Skeleton::GetRestLocalMatrices()
{
    return m_restLocalMatrices;
}

const std::vector<glm::mat4>& Skeleton::GetWorldMatrices()
{
    return m_worldMatrices;
}

const std::vector<glm::mat4>& Skeleton::GetLocalMatrices()
{
    return m_localMatrices;
}

const std::vector<glm::mat4>& Skeleton::GetSkinningMatrices()
{
    return m_skinningMatrices;
}

int Skeleton::FindJoint(const char* name)
{
    // The lookup builds a std::string from the name, which a null pointer does not allow.
    if (!name)
        return -1;
    const auto joint = m_jointIndices.find(name);
    return joint == m_jointIndices.end() ? -1 : joint->second;
}

int Skeleton::GetParentJoint(size_t joint)
{
    return joint < m_parents.size() ? m_parents[joint] : -1;
}

void Skeleton::Update(float time)
{
    // Animations run in the order they were added and are not blended: where two map the same
    // joint, the later one wins. A joint that none maps keeps its local matrix, at first the rest
    // one.
    for (const auto& animation : m_animations)
        animation->Apply(time);

    // A parent listed after its child contributes the world matrix of the previous pass.
    for (size_t joint = 0; joint < m_worldMatrices.size(); ++joint) {
        const int parent = m_parents[joint];
        m_worldMatrices[joint] = parent < 0 ? m_localMatrices[joint] : m_worldMatrices[parent] * m_localMatrices[joint];
        // The inverse bind matrix takes a vertex into the joint's space, and the world matrix
        // carries it to the current pose. A joint standing in its bind pose gives the identity, up
        // to rounding.
        m_skinningMatrices[joint] = m_worldMatrices[joint] * m_inverseBindMatrices[joint];
    }
}

void Skeleton::ReleaseNode()
{
    m_pNode = nullptr;
}

void Skeleton::SetLocalMatrix(int joint, const glm::mat4& matrix)
{
    if (joint >= 0 && size_t(joint) < m_localMatrices.size())
        m_localMatrices[joint] = matrix;
}
