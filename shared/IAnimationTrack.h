#pragma once

#include <glm/glm.hpp>

#include <vector>

// The kind of an animation track, which fixes how many floats one key holds (AnimationTrackComponentCount).
// The numbers are stored in scene files and the web export's track maps.
enum eAnimationTrackType : int
{
    AnimationTrackInvalid = 0, // no transform
    AnimationTrackTranslate = 1,
    AnimationTrackScale = 2,
    AnimationTrackRotateX = 3, // degrees
    AnimationTrackRotateY = 4,
    AnimationTrackRotateZ = 5,
    AnimationTrackRotateXYZ = 6, // Euler angles in degrees, in the order the name gives
    AnimationTrackRotateXZY = 7,
    AnimationTrackRotateYXZ = 8,
    AnimationTrackRotateYZX = 9,
    AnimationTrackRotateZXY = 10,
    AnimationTrackRotateZYX = 11,
    AnimationTrackOrient = 12,    // a quaternion x, y, z, w
    AnimationTrackTransform = 13, // a 4x4 matrix, column-major
};

// Floats per key for the type; 0 for AnimationTrackInvalid and for any value outside 1 to 13, which is
// how readers of untrusted data refuse an unknown type.
constexpr int AnimationTrackComponentCount(eAnimationTrackType type)
{
    switch (type) {
    case AnimationTrackTranslate:
    case AnimationTrackScale:
    case AnimationTrackRotateXYZ:
    case AnimationTrackRotateXZY:
    case AnimationTrackRotateYXZ:
    case AnimationTrackRotateYZX:
    case AnimationTrackRotateZXY:
    case AnimationTrackRotateZYX:
        return 3;
    case AnimationTrackRotateX:
    case AnimationTrackRotateY:
    case AnimationTrackRotateZ:
        return 1;
    case AnimationTrackOrient:
        return 4;
    case AnimationTrackTransform:
        return 16;
    case AnimationTrackInvalid:
        break;
    }
    return 0;
}

// The keys of one transform of a node over the time of one animation: a list of key times (frames) and
// the values, AnimationTrackComponentCount(GetType()) floats per key, one key after another. Owned by its
// node, which deletes it.
class IAnimationTrack
{
public:
    virtual ~IAnimationTrack() = default;

    virtual eAnimationTrackType GetType() = 0;
    // Floats per key; 0 for a type outside 1 to 13.
    virtual int GetComponentCount() = 0;
    virtual bool IsInverted() = 0;
    virtual const std::vector<float>& GetTimeSamples() = 0;
    virtual const std::vector<float>& GetValues() = 0;
    // The track's transform at the time; the identity when the track has no keys or its type lies outside
    // 1 to 13.
    virtual glm::mat4 Evaluate(float time) = 0;
};
