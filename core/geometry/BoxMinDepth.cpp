#include "geometry/BoxMinDepth.h"

#include <glm/gtc/matrix_access.hpp>

float BoxMinDepth(const glm::vec3& boxMin, const glm::vec3& boxMax, const glm::mat4& matrix)
{
    // w is linear in the corner, so each axis contributes its smaller end on its own; no need to visit corners.
    const glm::vec3 wPerUnit(glm::row(matrix, 3));
    const glm::vec3 smaller = glm::min(boxMin * wPerUnit, boxMax * wPerUnit);
    return smaller.x + smaller.y + smaller.z + matrix[3].w;
}
