/*
 * Keeps translation, rotation and scale keys as three independent tracks and samples them per
 * joint at a given time. Apply composes the three samples into a local matrix and writes it to the
 * skeleton, whose Update then derives the world and skinning matrices. Joint positions here count
 * in the animation's own name list; m_jointMap turns them into the skeleton's indices.
 */
#include "scene/animation/SkeletalAnimation.h"

#include "scene/animation/Skeleton.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace {

// One less the single-precision epsilon: above it the angle is too small for acos and sin to divide by.
constexpr float LinearDotThreshold = 1.0f - 1.1920929e-7f;

struct sSegment
{
    size_t key;
    float fraction;
};

// The keys s and s + 1 around the time; fraction 0 means key s itself.
sSegment FindSegment(const std::vector<float>& times, float time)
{
    const auto found = std::lower_bound(times.begin(), times.end(), time);
    // After the last key its value is held. The list must not be empty, or size() - 1 would wrap
    // around.
    if (found == times.end())
        return {times.size() - 1, 0.0f};
    // Holds the first key up to its time. A NaN time ends here too, since no key compares less
    // than it.
    if (found == times.begin())
        return {0, 0.0f};
    const size_t next = size_t(found - times.begin());
    // The key before lies strictly below the time and the next one does not, so the divisor is not
    // zero even among keys with equal times. Keys at 1 and 3 with time 1.5 give key 0 and fraction
    // 0.25.
    return {next - 1, (time - times[next - 1]) / (times[next] - times[next - 1])};
}

glm::vec3 Mix(const glm::vec3& from, const glm::vec3& to, float fraction)
{
    return (1.0f - fraction) * from + fraction * to;
}

glm::quat Slerp(const glm::quat& from, glm::quat to, float fraction)
{
    float cosine = glm::dot(from, to);
    // A quaternion and its negative are the same rotation; flipping one makes the blend take the
    // shorter arc.
    if (cosine < 0.0f) {
        to = -to;
        cosine = -cosine;
    }
    // Also catches a cosine that rounding has pushed above 1, for which acos gives NaN. This
    // linear result is not normalized again.
    if (cosine > LinearDotThreshold)
        return (1.0f - fraction) * from + fraction * to;
    const float angle = std::acos(cosine);
    return (std::sin((1.0f - fraction) * angle) * from + std::sin(fraction * angle) * to) / std::sin(angle);
}

template <typename T, typename TMix>
T Sample(const std::vector<float>& times, const std::vector<std::vector<T>>& values, size_t joint, float time,
         const T& identity, TMix mix)
{
    if (times.empty())
        return identity;
    const sSegment segment = FindSegment(times, time);
    const T& from = values[segment.key][joint];
    // Returning here also keeps a time after the last key from reading the key behind it, which
    // does not exist.
    if (segment.fraction == 0.0f)
        return from;
    return mix(from, values[segment.key + 1][joint], segment.fraction);
}

} // namespace

SkeletalAnimation::SkeletalAnimation(const std::vector<std::string>& jointNames, Skeleton* skeleton)
    : m_pSkeleton(skeleton), m_jointNames(jointNames)
{
    // The names are resolved once, since the skeleton's joint names are fixed when it is
    // constructed.
    m_jointMap.reserve(m_jointNames.size());
    for (const std::string& jointName : m_jointNames)
        m_jointMap.push_back(m_pSkeleton->FindJoint(jointName.c_str()));
}

SkeletalAnimation::~SkeletalAnimation() = default;

const std::vector<std::string>& SkeletalAnimation::GetJointNames()
{
    return m_jointNames;
}

template <typename T>
bool SkeletalAnimation::AddKey(sTrack<T>& track, float time, const std::vector<T>& values)
{
    if (values.size() != m_jointNames.size() || !std::isfinite(time))
        return false;
    // Equal times are accepted and make a step: at the shared time the earliest of these keys
    // counts, just after it the blend starts from the latest.
    if (!track.times.empty() && time < track.times.back())
        return false;
    track.times.push_back(time);
    track.values.push_back(values);
    return true;
}

bool SkeletalAnimation::AddTranslationKey(float time, const std::vector<glm::vec3>& translations)
{
    return AddKey(m_translations, time, translations);
}

bool SkeletalAnimation::AddRotationKey(float time, const std::vector<glm::quat>& rotations)
{
    return AddKey(m_rotations, time, rotations);
}

bool SkeletalAnimation::AddScaleKey(float time, const std::vector<glm::vec3>& scales)
{
    return AddKey(m_scales, time, scales);
}

glm::vec3 SkeletalAnimation::GetTranslation(size_t joint, float time)
{
    if (joint >= m_jointNames.size())
        return glm::vec3(0.0f);
    return Sample(m_translations.times, m_translations.values, joint, time, glm::vec3(0.0f), Mix);
}

glm::quat SkeletalAnimation::GetRotation(size_t joint, float time)
{
    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    if (joint >= m_jointNames.size())
        return identity;
    return Sample(m_rotations.times, m_rotations.values, joint, time, identity, Slerp);
}

glm::vec3 SkeletalAnimation::GetScale(size_t joint, float time)
{
    if (joint >= m_jointNames.size())
        return glm::vec3(1.0f);
    return Sample(m_scales.times, m_scales.values, joint, time, glm::vec3(1.0f), Mix);
}

void SkeletalAnimation::Apply(float time)
{
    for (size_t joint = 0; joint < m_jointMap.size(); ++joint) {
        if (m_jointMap[joint] < 0)
            continue;
        // With column vectors the scale acts first, then the rotation, then the translation. The
        // whole local matrix is replaced, so a kind without keys contributes its identity, not the
        // joint's rest value.
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), GetTranslation(joint, time)) *
                                glm::mat4_cast(GetRotation(joint, time)) *
                                glm::scale(glm::mat4(1.0f), GetScale(joint, time));
        m_pSkeleton->SetLocalMatrix(m_jointMap[joint], local);
    }
}
