#include "geometry/DecomposeTransform.h"

#include "geometry/EulerAngles.h"

#include <cmath>

namespace {

// The angle equal to angleDeg modulo 360 that lies within 180 degrees of previousDeg.
float NearestTurn(float angleDeg, float previousDeg)
{
    float differenceDeg = std::fmod(angleDeg - previousDeg, 360.0f);
    if (differenceDeg < -180.0f)
        differenceDeg += 360.0f;
    else if (differenceDeg > 180.0f)
        differenceDeg -= 360.0f;
    return previousDeg + differenceDeg;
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

    const float determinant =
        glm::dot(glm::cross(glm::vec3(matrix[0]), glm::vec3(matrix[1])), glm::vec3(matrix[2]));
    glm::vec3 newAngles;
    if (determinant < 0.0f) {
        // A mirror cannot be a rotation: put it in z, whichever axis it came in.
        glm::mat4 unmirrored = matrix;
        unmirrored[2] = -unmirrored[2];
        newAngles = MatrixToEuler(unmirrored);
        scale = ColumnLengths(unmirrored);
        scale.z = -scale.z;
    } else {
        newAngles = MatrixToEuler(matrix);
        scale = ColumnLengths(matrix);
    }

    for (int axis = 0; axis < 3; ++axis)
        angles[axis] = NearestTurn(newAngles[axis], angles[axis]);
}
