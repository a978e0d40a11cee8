/*
 * Stores keyframes as two parallel arrays, ascending times and values packed key after key, and
 * turns a time into a matrix. Evaluate and MultiplyOnRight share one path: FindInterval picks a
 * key and a fraction, the key is blended with the next one, and the result is inverted if the
 * track is. The key edits change both arrays together, so the value count stays keys times
 * components. Evaluation writes one member, m_lastBound, which is only a search hint.
 */
#include "scene/animation/AnimationTrack.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>

static constexpr float DegreesToRadians = 0.017453292f;

AnimationTrack::AnimationTrack(eAnimationTrackType type, bool inverted, const std::vector<float>& timeSamples,
                               const std::vector<float>& values)
    : m_type(type), m_bInverted(inverted), m_iComponentCount(AnimationTrackComponentCount(type)),
      m_timeSamples(timeSamples), m_values(values)
{
}

AnimationTrack::~AnimationTrack() = default;

eAnimationTrackType AnimationTrack::GetType()
{
    return m_type;
}

int AnimationTrack::GetComponentCount()
{
    return m_iComponentCount;
}

bool AnimationTrack::IsInverted()
{
    return m_bInverted;
}

const std::vector<float>& AnimationTrack::GetTimeSamples()
{
    return m_timeSamples;
}

const std::vector<float>& AnimationTrack::GetValues()
{
    return m_values;
}

// An empty track passes, and so do equal neighbouring times. On success *reason becomes null;
// reason itself may be null. Two translate keys need 2 x 3 = 6 values.
bool AnimationTrack::IsValidTrack(int type, const std::vector<float>& timeSamples, const std::vector<float>& values,
                                  const char** reason)
{
    const int componentCount = AnimationTrackComponentCount(static_cast<eAnimationTrackType>(type));
    const char* refused = nullptr;
    // The finite test comes before the order test because comparisons with NaN are false, so
    // is_sorted could accept a list that holds one.
    if (componentCount == 0)
        refused = "invalid track type";
    else if (values.size() != timeSamples.size() * static_cast<size_t>(componentCount))
        refused = "value count does not match keys x components";
    else if (!std::all_of(timeSamples.begin(), timeSamples.end(), [](float t) { return std::isfinite(t); }) ||
             !std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); }))
        refused = "non-finite number";
    else if (!std::is_sorted(timeSamples.begin(), timeSamples.end()))
        refused = "descending time samples";
    if (reason)
        *reason = refused;
    return !refused;
}

int AnimationTrack::FindKey(float time) const
{
    // Uses exact float equality, so 9.99 does not find a key at 10. Among equal times the first
    // one wins.
    const auto found = std::find(m_timeSamples.begin(), m_timeSamples.end(), time);
    return found == m_timeSamples.end() ? -1 : static_cast<int>(found - m_timeSamples.begin());
}

// Needs at least one key: with none it returns key -1, so callers test for an empty track first.
// With times 0, 10, 20, time 15 gives key 1 and fraction 0.5, and time 10 gives key 0 and fraction
// 1.
AnimationTrack::sInterval AnimationTrack::FindInterval(float time) const
{
    const float* times = m_timeSamples.data();
    const size_t count = m_timeSamples.size();
    // std::lower_bound's answer is the one index whose predecessor lies below the time and which does not,
    // so checking the last answer and the one after it is enough before searching the whole list.
    const auto isBound = [times, count, time](size_t index) {
        return (index == 0 || times[index - 1] < time) && (index == count || !(times[index] < time));
    };
    // The hint may be out of date, for instance after a key was removed. Capping it at count keeps
    // the reads in range, and isBound checks it before use, so relaxed ordering is enough.
    size_t bound = std::min<size_t>(m_lastBound.load(std::memory_order_relaxed), count);
    if (!isBound(bound)) {
        // Playback that moves forward into the next interval is caught here without a search.
        if (bound < count && isBound(bound + 1))
            ++bound;
        else
            bound = static_cast<size_t>(std::lower_bound(times, times + count, time) - times);
        m_lastBound.store(static_cast<std::uint32_t>(bound), std::memory_order_relaxed);
    }
    // Past the last key its value holds; fraction 0 tells callers not to read a next key.
    if (bound == count)
        return {static_cast<int>(count) - 1, 0.0f};
    if (bound == 0)
        return {0, 0.0f};
    // Here before < time <= times[bound], so the divisor is above zero even when some keys share a
    // time.
    const float before = times[bound - 1];
    return {static_cast<int>(bound) - 1, (time - before) / (times[bound] - before)};
}

float AnimationTrack::EvaluateScalar(float time) const
{
    const sInterval at = FindInterval(time);
    const size_t k = static_cast<size_t>(at.key);
    float value = m_values[k];
    // The test also guards the read of k + 1, which does not exist for the last key.
    if (at.fraction > 0.0f)
        value = (1.0f - at.fraction) * value + at.fraction * m_values[k + 1];
    return m_bInverted ? -value : value;
}

glm::vec3 AnimationTrack::EvaluateVec3(float time) const
{
    const sInterval at = FindInterval(time);
    const float* key = m_values.data() + static_cast<size_t>(at.key) * 3;
    glm::vec3 value(key[0], key[1], key[2]);
    if (at.fraction > 0.0f)
        value = (1.0f - at.fraction) * value + at.fraction * glm::vec3(key[3], key[4], key[5]);
    if (!m_bInverted)
        return value;
    // A scale is undone by its reciprocal, (2, 4, 1) becoming (0.5, 0.25, 1), and a translation by
    // negation. Euler angles are negated too, and GetEulerOrder reverses their order.
    return m_type == AnimationTrackScale ? 1.0f / value : -value;
}

glm::quat AnimationTrack::EvaluateQuaternion(float time) const
{
    const sInterval at = FindInterval(time);
    const float* key = m_values.data() + static_cast<size_t>(at.key) * 4;
    // Stored x, y, z, w; glm's constructor takes w first.
    glm::quat value(key[3], key[0], key[1], key[2]);
    if (at.fraction > 0.0f) {
        glm::quat next(key[7], key[4], key[5], key[6]);
        float cosine = glm::dot(value, next);
        // A quaternion and its negative are the same rotation; flipping one makes the blend take
        // the shorter arc.
        if (cosine < 0.0f) {
            next = -next;
            cosine = -cosine;
        }
        const float f = at.fraction;
        // Nearly equal keys have an angle near 0, where dividing by sin(angle) breaks down, so
        // they are blended linearly.
        if (cosine > 1.0f - 1.1920929e-7f) {
            value = glm::quat((1.0f - f) * value.w + f * next.w, (1.0f - f) * value.x + f * next.x,
                              (1.0f - f) * value.y + f * next.y, (1.0f - f) * value.z + f * next.z);
        } else {
            const float angle = std::acos(cosine);
            value = (std::sin((1.0f - f) * angle) * value + std::sin(f * angle) * next) / std::sin(angle);
        }
    }
    // The conjugate over the squared length is the inverse even when the quaternion is not of unit
    // length.
    if (m_bInverted)
        value = glm::conjugate(value) / glm::dot(value, value);
    return value;
}

glm::mat4 AnimationTrack::Evaluate(float time)
{
    // A track without keys gives the identity, and the helpers below never index an empty list.
    if (m_timeSamples.empty() || m_iComponentCount == 0)
        return glm::mat4(1.0f);
    switch (m_type) {
    case AnimationTrackTranslate:
        return glm::translate(glm::mat4(1.0f), EvaluateVec3(time));
    case AnimationTrackScale:
        return glm::scale(glm::mat4(1.0f), EvaluateVec3(time));
    case AnimationTrackRotateX:
        return glm::rotate(glm::mat4(1.0f), EvaluateScalar(time) * DegreesToRadians, glm::vec3(1, 0, 0));
    case AnimationTrackRotateY:
        return glm::rotate(glm::mat4(1.0f), EvaluateScalar(time) * DegreesToRadians, glm::vec3(0, 1, 0));
    case AnimationTrackRotateZ:
        return glm::rotate(glm::mat4(1.0f), EvaluateScalar(time) * DegreesToRadians, glm::vec3(0, 0, 1));
    case AnimationTrackRotateXYZ:
    case AnimationTrackRotateXZY:
    case AnimationTrackRotateYXZ:
    case AnimationTrackRotateYZX:
    case AnimationTrackRotateZXY:
    case AnimationTrackRotateZYX:
        // EvaluateVec3 already negates the angles of an inverted track.
        return glm::mat4_cast(EulerToQuaternion(EvaluateVec3(time) * DegreesToRadians,
                                                GetEulerOrder(m_type, m_bInverted)));
    case AnimationTrackOrient:
        return glm::mat4_cast(EvaluateQuaternion(time));
    case AnimationTrackTransform: {
        const sInterval at = FindInterval(time);
        const float* key = m_values.data() + static_cast<size_t>(at.key) * 16;
        glm::mat4 matrix;
        for (int i = 0; i < 16; ++i) {
            float value = key[i];
            if (at.fraction > 0.0f)
                value = (1.0f - at.fraction) * value + at.fraction * key[16 + i];
            // glm indexes the column first, so value 13 goes to column 3, row 1, the y
            // translation.
            matrix[i / 4][i % 4] = value;
        }
        return m_bInverted ? glm::inverse(matrix) : matrix;
    }
    case AnimationTrackInvalid:
        break;
    }
    return glm::mat4(1.0f);
}

// Computes product * Evaluate(time) in place, with the simple types written out so that only the
// columns they change are touched.
void AnimationTrack::MultiplyOnRight(glm::mat4& product, float time)
{
    if (m_timeSamples.empty())
        return;
    switch (m_type) {
    case AnimationTrackTranslate: {
        const glm::vec3 v = EvaluateVec3(time);
        // Only column 3 changes: with a product that scales by 3, a translation of 2 along x
        // shifts it by 6.
        product[3] = product[0] * v.x + product[1] * v.y + product[2] * v.z + product[3];
        return;
    }
    case AnimationTrackScale: {
        const glm::vec3 v = EvaluateVec3(time);
        product[0] *= v.x;
        product[1] *= v.y;
        product[2] *= v.z;
        return;
    }
    case AnimationTrackOrient: {
        const glm::mat3 rotation = glm::mat3_cast(EvaluateQuaternion(time));
        // Copies are needed because the loop overwrites columns that later passes still read.
        // Column 3 stays, as a rotation has no translation.
        const glm::vec4 c0 = product[0], c1 = product[1], c2 = product[2];
        for (int column = 0; column < 3; ++column)
            product[column] = c0 * rotation[column].x + c1 * rotation[column].y + c2 * rotation[column].z;
        return;
    }
    default:
        product = product * Evaluate(time);
        return;
    }
}

void AnimationTrack::SetKey(int index, float time, const std::vector<float>& numbers)
{
    if (index < 0 || index >= GetKeyCount() || numbers.size() != static_cast<size_t>(m_iComponentCount))
        return;
    // The time is stored as given: the caller must keep the list ascending, which FindInterval's
    // search relies on.
    m_timeSamples[static_cast<size_t>(index)] = time;
    std::copy(numbers.begin(), numbers.end(),
              m_values.begin() + static_cast<std::ptrdiff_t>(index) * m_iComponentCount);
}

void AnimationTrack::InsertKey(int index, float time, const std::vector<float>& numbers)
{
    // Unlike in SetKey, the index may equal the key count, which appends the key.
    if (index < 0 || index > GetKeyCount() || numbers.size() != static_cast<size_t>(m_iComponentCount))
        return;
    m_timeSamples.insert(m_timeSamples.begin() + index, time);
    m_values.insert(m_values.begin() + static_cast<std::ptrdiff_t>(index) * m_iComponentCount, numbers.begin(),
                    numbers.end());
}

void AnimationTrack::RemoveKey(int index)
{
    if (index < 0 || index >= GetKeyCount())
        return;
    m_timeSamples.erase(m_timeSamples.begin() + index);
    // Key 2 of a 3-component track covers values 6 to 8.
    const auto first = m_values.begin() + static_cast<std::ptrdiff_t>(index) * m_iComponentCount;
    m_values.erase(first, first + m_iComponentCount);
}

std::vector<float> AnimationTrack::GetKeyValues(int index) const
{
    if (index < 0 || index >= GetKeyCount())
        return {};
    const auto first = m_values.begin() + static_cast<std::ptrdiff_t>(index) * m_iComponentCount;
    return std::vector<float>(first, first + m_iComponentCount);
}

QVariantMap AnimationTrack::ToVariantMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("type"), QString::fromLatin1(TypeName(m_type)));
    // Written only when true, so a missing entry means the track is not inverted.
    if (m_bInverted)
        map.insert(QStringLiteral("inverted"), true);
    QVariantList times;
    for (float time : m_timeSamples)
        times.append(QVariant::fromValue(time));
    QVariantList values;
    for (float value : m_values)
        values.append(QVariant::fromValue(value));
    map.insert(QStringLiteral("timeSamples"), times);
    map.insert(QStringLiteral("values"), values);
    return map;
}

glm::quat AnimationTrack::EulerToQuaternion(const glm::vec3& anglesRad, eEulerOrder order)
{
    const glm::quat x = glm::angleAxis(anglesRad.x, glm::vec3(1, 0, 0));
    const glm::quat y = glm::angleAxis(anglesRad.y, glm::vec3(0, 1, 0));
    const glm::quat z = glm::angleAxis(anglesRad.z, glm::vec3(0, 0, 1));
    // The rightmost factor acts on a vector first: EulerXYZ turns about z, then y, then x. Each
    // angle belongs to its axis whatever the order.
    switch (order) {
    case EulerXYZ:
        return x * y * z;
    case EulerXZY:
        return x * z * y;
    case EulerYXZ:
        return y * x * z;
    case EulerYZX:
        return y * z * x;
    case EulerZXY:
        return z * x * y;
    default:
        return z * y * x;
    }
}

// A rotateXYZ track turns about x first, which as a product is z * y * x. Its inverse is x * y * z
// with negated angles, hence the reversed order for an inverted track.
eEulerOrder AnimationTrack::GetEulerOrder(eAnimationTrackType type, bool inverted)
{
    switch (type) {
    case AnimationTrackRotateXYZ:
        return inverted ? EulerXYZ : EulerZYX;
    case AnimationTrackRotateXZY:
        return inverted ? EulerXZY : EulerYZX;
    case AnimationTrackRotateYXZ:
        return inverted ? EulerYXZ : EulerZXY;
    case AnimationTrackRotateYZX:
        return inverted ? EulerYZX : EulerXZY;
    case AnimationTrackRotateZXY:
        return inverted ? EulerZXY : EulerYXZ;
    case AnimationTrackRotateZYX:
        return inverted ? EulerZYX : EulerXYZ;
    default:
        return EulerZYX;
    }
}

const char* AnimationTrack::TypeName(eAnimationTrackType type)
{
    // Indexed by the enum's numeric value, so the table must keep the enum's order; a value
    // outside the table reads as "invalid".
    static const char* const names[] = {"invalid",   "translate", "scale",     "rotateX",   "rotateY",
                                        "rotateZ",   "rotateXYZ", "rotateXZY", "rotateYXZ", "rotateYZX",
                                        "rotateZXY", "rotateZYX", "orient",    "transform"};
    const int index = static_cast<int>(type);
    return index >= 0 && index < static_cast<int>(std::size(names)) ? names[index] : names[0];
}
