#pragma once

#include "scene/Prefetch.h"

#include "IAnimationTrack.h"

#include <QVariantMap>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

// The order in which EulerToQuaternion multiplies the three axis rotations (matrices for column vectors):
// EulerXYZ is Rx Ry Rz.
enum eEulerOrder : int
{
    EulerXYZ = 0,
    EulerXZY = 1,
    EulerYXZ = 2,
    EulerYZX = 3,
    EulerZXY = 4,
    EulerZYX = 5,
};

// One keyed transform channel of a node. See IAnimationTrack.h. Keys change only through SetKey, InsertKey
// and RemoveKey, which the node's undo commands call.
//
// Aligned to a cache line, so that the members an evaluation reads (up to the key lists' data pointers, at
// the front) lie in one line: posing reads three tracks of each of thousands of nodes a frame.
class alignas(64) AnimationTrack final : public IAnimationTrack
{
public:
    // Copies both lists; the caller has checked them (IsValidTrack).
    AnimationTrack(eAnimationTrackType type, bool inverted, const std::vector<float>& timeSamples,
                   const std::vector<float>& values);
    ~AnimationTrack() override;

    eAnimationTrackType GetType() override;
    int GetComponentCount() override;
    bool IsInverted() override;
    const std::vector<float>& GetTimeSamples() override;
    const std::vector<float>& GetValues() override;
    glm::mat4 Evaluate(float time) override;

    // Implementation only API.
    struct sInterval
    {
        int key = 0;
        float fraction = 0.0f;
    };
    // Type 1 to 13, values = keys x components, finite numbers and no descending times: what a track read
    // from a file, the clipboard or a remote caller must satisfy. The reason goes to `reason` when refused.
    static bool IsValidTrack(int type, const std::vector<float>& timeSamples, const std::vector<float>& values,
                             const char** reason);
    // The first key whose time equals the time exactly, -1 when none.
    int FindKey(float time) const;
    // The key before the time and the fraction towards the next; held constant outside the keys. A time equal
    // to key i > 0 gives key i - 1 with fraction 1. The track must have keys.
    sInterval FindInterval(float time) const;
    float EvaluateScalar(float time) const;
    glm::vec3 EvaluateVec3(float time) const;
    glm::quat EvaluateQuaternion(float time) const;
    // product x Evaluate(time), without building the track's matrix for the common kinds: posing a tree
    // multiplies three tracks per node every frame.
    void MultiplyOnRight(glm::mat4& product, float time);
    // Asks the cache for the line of the members an evaluation reads.
    [[gnu::always_inline]] void PrefetchMembers() const { __builtin_prefetch(this); }
    // Asks the cache for the keys around the last interval found, which the next evaluation most likely reads.
    void PrefetchKeys() const;
    int GetKeyCount() const { return static_cast<int>(m_timeSamples.size()); }
    // Nothing for an index outside the keys or a number count other than the component count.
    void SetKey(int index, float time, const std::vector<float>& numbers);
    // Nothing for an index outside [0, key count] or a number count other than the component count.
    void InsertKey(int index, float time, const std::vector<float>& numbers);
    void RemoveKey(int index);
    // The numbers of one key; empty outside the keys.
    std::vector<float> GetKeyValues(int index) const;
    // "type" by name, "inverted" only when true, "timeSamples" and "values" as lists of floats.
    QVariantMap ToVariantMap() const;

    // The rotation of Euler angles in radians, multiplied in the order; a value outside eEulerOrder counts
    // as EulerZYX.
    static glm::quat EulerToQuaternion(const glm::vec3& anglesRad, eEulerOrder order);
    // The order of an Euler track type (AnimationTrackRotateXYZ to AnimationTrackRotateZYX); inverted types
    // turn in the reverse order. EulerZYX for any other type.
    static eEulerOrder GetEulerOrder(eAnimationTrackType type, bool inverted);
    static const char* TypeName(eAnimationTrackType type);
    // Expires with the track (see AnimationTrackHandle).
    std::weak_ptr<const void> GetLifetime() const { return m_pLifetime; }

private:
    // What an evaluation reads first, up to the key lists (see the class comment).
    eAnimationTrackType m_type;
    bool m_bInverted;
    int m_iComponentCount;
    // Where the last interval search ended: a played animation asks for the same or the next interval frame
    // after frame, which two reads confirm. Only a hint, checked before use (so 32 bits are plenty, and fit
    // the padding); atomic because evaluating tracks is a read that several threads may do at once.
    mutable std::atomic<std::uint32_t> m_lastBound{0};
    std::vector<float> m_timeSamples;
    std::vector<float> m_values;
    std::shared_ptr<const void> m_pLifetime = std::make_shared<char>();
};

// A track held without owning it, which reads null once the track is destroyed: undo commands outlive the
// tracks they edit when a node drops its tracks or goes while they are on the stack.
class AnimationTrackHandle
{
public:
    explicit AnimationTrackHandle(AnimationTrack* track)
        : m_pTrack(track), m_lifetime(track ? track->GetLifetime() : std::weak_ptr<const void>())
    {
    }

    AnimationTrack* Get() const { return m_lifetime.expired() ? nullptr : m_pTrack; }

private:
    AnimationTrack* m_pTrack;
    std::weak_ptr<const void> m_lifetime;
};

// Inline: posing calls it for every track of thousands of nodes in a row.
inline void AnimationTrack::PrefetchKeys() const
{
    const size_t count = m_timeSamples.size();
    if (count == 0)
        return;
    // The keys of the last interval and of the next, where a played animation goes on.
    const size_t bound = std::min<size_t>(m_lastBound.load(std::memory_order_relaxed), count - 1);
    const size_t first = bound == 0 ? 0 : bound - 1;
    const size_t keyCount = std::min<size_t>(count - first, 3);
    const size_t componentCount = static_cast<size_t>(m_iComponentCount);
    PrefetchBytes(m_timeSamples.data() + first, keyCount * sizeof(float));
    if (componentCount > 0)
        PrefetchBytes(m_values.data() + first * componentCount, keyCount * componentCount * sizeof(float));
}
