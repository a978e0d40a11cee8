#include "geometry/EulerAngles.h"

#include <cmath>

namespace {

// Beyond this sine of y, x and z turn about the same axis and cannot be told apart.
constexpr float GimbalLockSine = 0.9999f;
// Angles this small are float noise of a zero angle; snapping them keeps written files and displays clean.
constexpr float ZeroAngleDeg = 0.00001f;

float SnapToZero(float angleDeg)
{
    return std::abs(angleDeg) < ZeroAngleDeg ? 0.0f : angleDeg;
}

} // namespace

glm::mat3 EulerToMatrix(const glm::vec3& angles)
{
    const glm::vec3 radians = glm::radians(angles);
    const float sx = std::sin(radians.x), cx = std::cos(radians.x);
    const float sy = std::sin(radians.y), cy = std::cos(radians.y);
    const float sz = std::sin(radians.z), cz = std::cos(radians.z);
    return glm::mat3(glm::vec3(cy * cz, cy * sz, sy),
                     glm::vec3(sx * sy * cz - cx * sz, cx * cz + sx * sy * sz, -sx * cy),
                     glm::vec3(-sx * sz - cx * sy * cz, sx * cz - cx * sy * sz, cx * cy));
}

glm::vec3 MatrixToEuler(const glm::mat4& matrix)
{
    return MatrixToEuler(matrix, glm::vec3(glm::length(glm::vec3(matrix[0])), glm::length(glm::vec3(matrix[1])),
                                           glm::length(glm::vec3(matrix[2]))));
}

glm::vec3 MatrixToEuler(const glm::mat4& matrix, const glm::vec3& columnLengths)
{
    const glm::vec3 column0(matrix[0]);
    const glm::vec3 column1(matrix[1]);
    const glm::vec3 column2(matrix[2]);
    const float length0 = columnLengths.x;
    const float sineY = column0.z / length0;

    glm::vec3 angles;
    if (sineY > GimbalLockSine || sineY < -GimbalLockSine) {
        // With cos y = 0, column 1 holds only the difference (or sum) of x and z; all of it goes to z.
        angles.x = 0.0f;
        angles.y = sineY > 0.0f ? 90.0f : -90.0f;
        angles.z = -glm::degrees(std::atan2(column1.x, column1.y));
    } else {
        angles.z = glm::degrees(std::atan2(column0.y / length0, column0.x / length0));
        angles.y = SnapToZero(glm::degrees(std::asin(sineY)));
        angles.x = SnapToZero(glm::degrees(std::atan2(-column1.z / columnLengths.y, column2.z / columnLengths.z)));
    }
    angles.z = SnapToZero(angles.z);
    return angles;
}
