/*
 * Merges, grows and transforms axis-aligned boxes kept as two corners, testing for emptiness where
 * an empty box's corners would spoil the result.
 */
#include "geometry/BoundingBox.h"

bool IsEmpty(const sBoundingBox& box)
{
    // Strict, so a box of a single point, min equal to max, is not empty.
    return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z;
}

void Grow(sBoundingBox& box, const glm::vec3& point)
{
    box.min = glm::min(box.min, point);
    box.max = glm::max(box.max, point);
}

void Include(sBoundingBox& box, const sBoundingBox& other)
{
    if (IsEmpty(other))
        return;
    box.min = glm::min(box.min, other.min);
    box.max = glm::max(box.max, other.max);
}

sBoundingBox Carry(const sBoundingBox& box, const glm::mat4& matrix)
{
    if (IsEmpty(box))
        return box;
    const glm::vec3 centre = (box.min + box.max) * 0.5f;
    const glm::vec3 extent = box.max - centre;
    const glm::vec3 carriedCentre(matrix * glm::vec4(centre, 1.0f));
    // A quarter turn about z carries extent (2, 1, 1) to (1, 2, 1); without the absolute values x
    // would become -1.
    const glm::vec3 carriedExtent = glm::abs(glm::vec3(matrix[0])) * extent.x +
                                    glm::abs(glm::vec3(matrix[1])) * extent.y +
                                    glm::abs(glm::vec3(matrix[2])) * extent.z;
    return {carriedCentre - carriedExtent, carriedCentre + carriedExtent};
}
