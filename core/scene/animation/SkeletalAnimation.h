#pragma once

#include "ISkeletalAnimation.h"

#include <string>
#include <vector>

class Skeleton;

// See ISkeletalAnimation.h. Made only by Skeleton::AddAnimation. Keys whose time is not finite or lies
// before the kind's last key are refused like keys of the wrong length: key times must stay sorted for the
// segment search. A kind without keys, and a joint position outside the animation's joints, give the
// identity component (0, the identity rotation, 1).
class SkeletalAnimation : public ISkeletalAnimation
{
public:
    SkeletalAnimation(const std::vector<std::string>& jointNames, Skeleton* skeleton);
    ~SkeletalAnimation() override;

    const std::vector<std::string>& GetJointNames() override;
    bool AddTranslationKey(float time, const std::vector<glm::vec3>& translations) override;
    bool AddRotationKey(float time, const std::vector<glm::quat>& rotations) override;
    bool AddScaleKey(float time, const std::vector<glm::vec3>& scales) override;
    glm::vec3 GetTranslation(size_t joint, float time) override;
    glm::quat GetRotation(size_t joint, float time) override;
    glm::vec3 GetScale(size_t joint, float time) override;
    void Apply(float time) override;

    // Implementation only API.
    // One kind's keys: times in order, and per key one value per joint of the animation.
    template <typename T>
    struct sTrack
    {
        std::vector<float> times;
        std::vector<std::vector<T>> values;
    };
    // What the scene file stores.
    const sTrack<glm::vec3>& GetTranslationKeys() const { return m_translations; }
    const sTrack<glm::quat>& GetRotationKeys() const { return m_rotations; }
    const sTrack<glm::vec3>& GetScaleKeys() const { return m_scales; }

private:
    template <typename T>
    bool AddKey(sTrack<T>& track, float time, const std::vector<T>& values);

    Skeleton* m_pSkeleton;
    std::vector<std::string> m_jointNames;
    // The skeleton's index of each joint, -1 where the skeleton has no joint of that name.
    std::vector<int> m_jointMap;
    sTrack<glm::vec3> m_translations;
    sTrack<glm::quat> m_rotations;
    sTrack<glm::vec3> m_scales;
};
