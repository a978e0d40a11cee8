#include "geometry/EulerAngles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Beyond this sine of y, x and z turn about the same axis and cannot be told apart.
constexpr float GimbalLockSine = 0.9999f;
// Angles this small are float noise of a zero angle; snapping them keeps written files and displays clean.
constexpr float ZeroAngleDeg = 0.00001f;

float SnapToZero(float angleDeg)
{
    return std::abs(angleDeg) < ZeroAngleDeg ? 0.0f : angleDeg;
}

// atan2 in degrees, within four units in the last place of the C library's (under 0.0001 degrees). Posing decomposes a
// matrix per node and frame, and the library's atan2f, with its wrappers and table of intervals, was a third of that.
// The argument goes to an eighth of a turn by swapping and reflecting, then to a sixteenth by the tangent's difference
// formula, where a short odd polynomial (the minimax coefficients of the Cephes library) holds float precision.
// Multiples of 45 degrees come out exact, as from the library.
float Atan2Deg(float y, float x)
{
    constexpr float Pi = 3.14159265358979f;
    constexpr float TanEighthPi = 0.414213562373095f;
    const float ax = std::abs(x);
    const float ay = std::abs(y);
    const float lesser = std::min(ax, ay);
    const float greater = std::max(ax, ay);
    const float sum = ax + ay; // NaN when either is
    if (!(sum > 0.0f && sum < std::numeric_limits<float>::infinity()))
        return glm::degrees(std::atan2(y, x)); // zeros, infinities and NaN as the library has them
    // tan(a - pi/4) = (t - 1) / (t + 1) with t = lesser / greater, taken without dividing twice.
    const bool upper = lesser > TanEighthPi * greater;
    const float t = upper ? (lesser - greater) / (lesser + greater) : lesser / greater;
    const float t2 = t * t;
    float angle =
        (upper ? Pi / 4.0f : 0.0f) +
        ((((8.05374449538e-2f * t2 - 1.38776856032e-1f) * t2 + 1.99777106478e-1f) * t2 - 3.33329491539e-1f) * t2 * t +
         t);
    if (ay > ax)
        angle = Pi / 2.0f - angle;
    if (x < 0.0f)
        angle = Pi - angle;
    return glm::degrees(std::copysign(angle, y));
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
        angles.z = -Atan2Deg(column1.x, column1.y);
    } else {
        angles.z = Atan2Deg(column0.y / length0, column0.x / length0);
        angles.y = SnapToZero(glm::degrees(std::asin(sineY)));
        angles.x = SnapToZero(Atan2Deg(-column1.z / columnLengths.y, column2.z / columnLengths.z));
    }
    angles.z = SnapToZero(angles.z);
    return angles;
}
