#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstddef>
#include <string>
#include <vector>

// Per-joint keys of a skeleton: translations, rotations and scales, each kind with its own key times.
// Joints are numbered in the animation's own order (GetJointNames). Owned by its skeleton
// (ISkeleton::AddAnimation), which deletes it.
class ISkeletalAnimation
{
public:
    virtual ~ISkeletalAnimation() = default;

    virtual const std::vector<std::string>& GetJointNames() = 0;
    // Append a key at the time with one value per joint of the animation; false, with nothing added (not
    // even the time), when the list's length differs from the joint count.
    virtual bool AddTranslationKey(float time, const std::vector<glm::vec3>& translations) = 0;
    virtual bool AddRotationKey(float time, const std::vector<glm::quat>& rotations) = 0;
    virtual bool AddScaleKey(float time, const std::vector<glm::vec3>& scales) = 0;
    // The joint's value at the time: linear between the surrounding keys (spherical for rotations).
    virtual glm::vec3 GetTranslation(size_t joint, float time) = 0;
    virtual glm::quat GetRotation(size_t joint, float time) = 0;
    virtual glm::vec3 GetScale(size_t joint, float time) = 0;
    // Writes translation * rotation * scale at the time into the skeleton's local matrix of every joint of
    // the animation that maps to a joint of the skeleton.
    virtual void Apply(float time) = 0;
};
