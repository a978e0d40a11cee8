#include "geometry/DecomposeTransform.h"

#include "geometry/EulerAngles.h"

#include <cmath>

namespace {

// What std::fmod(differenceDeg, 360) moved into [-180, 180] gives, to the bit: the one value
// differenceDeg - 360k in (-180, 180] for a positive difference and in [-180, 180) for a negative one, zero
// with the difference's sign. Computed from the nearest whole number of turns rather than with fmod, whose
// loop over the exponents dominates posing once a spinning node's angles lie many turns out.
inline float ReduceToHalfTurn(float differenceDeg)
{
    constexpr float TurnDeg = 360.0f;
    constexpr float HalfTurnDeg = 180.0f;
    // Below 2^24 the number of turns fits an int and, rounded from the reciprocal, is off by at most one.
    constexpr float ExactLimitDeg = 16777216.0f;
    // What posing meets frame after frame: an angle moved by less than half a turn, which is its own answer.
    if (std::abs(differenceDeg) < HalfTurnDeg)
        return differenceDeg;
    if (!(std::abs(differenceDeg) < ExactLimitDeg)) {
        const float remainderDeg = std::fmod(differenceDeg, TurnDeg);
        if (remainderDeg < -HalfTurnDeg)
            return remainderDeg + TurnDeg;
        if (remainderDeg > HalfTurnDeg)
            return remainderDeg - TurnDeg;
        return remainderDeg;
    }
    const float ratio = differenceDeg * (1.0f / TurnDeg);
    float turns = static_cast<float>(static_cast<int>(ratio + std::copysign(0.5f, ratio)));
    // With the right number of turns the result is a float and so is each term: the subtraction is exact.
    float reducedDeg = differenceDeg - turns * TurnDeg;
    if (!(std::abs(reducedDeg) < HalfTurnDeg)) {
        if (reducedDeg > HalfTurnDeg || (reducedDeg == HalfTurnDeg && differenceDeg < 0.0f))
            turns += 1.0f;
        else if (reducedDeg < -HalfTurnDeg || (reducedDeg == -HalfTurnDeg && differenceDeg > 0.0f))
            turns -= 1.0f;
        reducedDeg = differenceDeg - turns * TurnDeg;
    }
    return reducedDeg == 0.0f ? std::copysign(0.0f, differenceDeg) : reducedDeg;
}

// The angle equal to angleDeg modulo 360 that lies within 180 degrees of previousDeg.
inline float NearestTurn(float angleDeg, float previousDeg)
{
    return previousDeg + ReduceToHalfTurn(angleDeg - previousDeg);
}

} // namespace

glm::vec3 ColumnLengths(const glm::mat4& matrix)
{
    return glm::vec3(glm::length(glm::vec3(matrix[0])), glm::length(glm::vec3(matrix[1])),
                     glm::length(glm::vec3(matrix[2])));
}

void DecomposeTransform(const glm::mat4& matrix, glm::vec3& translation, glm::vec3& angles, glm::vec3& scale)
{
    translation = glm::vec3(matrix[3]);

    // Negating a column keeps its length, so one set of lengths serves both cases and the angles.
    const glm::vec3 lengths = ColumnLengths(matrix);
    const float determinant = glm::dot(glm::cross(glm::vec3(matrix[0]), glm::vec3(matrix[1])), glm::vec3(matrix[2]));
    glm::vec3 newAngles;
    scale = lengths;
    if (determinant < 0.0f) {
        // A mirror cannot be a rotation: put it in z, whichever axis it came in.
        glm::mat4 unmirrored = matrix;
        unmirrored[2] = -unmirrored[2];
        newAngles = MatrixToEuler(unmirrored, lengths);
        scale.z = -scale.z;
    } else {
        newAngles = MatrixToEuler(matrix, lengths);
    }

    angles = glm::vec3(NearestTurn(newAngles.x, angles.x), NearestTurn(newAngles.y, angles.y),
                       NearestTurn(newAngles.z, angles.z));
}
