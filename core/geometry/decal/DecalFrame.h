#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Decal {

// A point with an orientation: its x, y and z axes are the columns of the rotation's matrix.
class Frame
{
public:
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

    // The frame at position whose rotation is normalize(inverse(quat_cast(M))), M having the rows t, b and n:
    // the axes are t, b and n when those are orthonormal, and a fitted rotation when they are not.
    static Frame FromAxes(const glm::vec3& position, const glm::vec3& t, const glm::vec3& b, const glm::vec3& n);
    // The frame at position turned by the shortest arc from +z onto normal (identity for a zero normal).
    static Frame FromPositionNormal(const glm::vec3& position, const glm::vec3& normal);

    glm::vec3 GetXAxis() const;
    glm::vec3 GetYAxis() const;
    glm::vec3 GetZAxis() const;

    // p's coordinates along the x and y axes, measured from position.
    glm::vec2 ToPlane(const glm::vec3& p) const;
    // Turns the frame by the shortest arc that takes its z axis onto target.
    void AlignZ(const glm::vec3& target);
    // Turns each axis by -angleRad about normal (normalised first) and refits the frame to the turned axes.
    // A normal without length leaves the frame as it is.
    void RotateAboutNormal(const glm::vec3& normal, float angleRad);
};

} // namespace Decal
