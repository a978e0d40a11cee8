/*
 * Takes a triangle's area as half the magnitude of the cross product of two edges from a.
 */
#include "geometry/TriangleArea.h"

#include <cmath>

float TriangleArea2D(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c)
{
    return std::abs((b.y - a.y) * (c.x - a.x) - (c.y - a.y) * (b.x - a.x)) * 0.5f;
}

float TriangleArea(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
{
    return glm::length(glm::cross(b - a, c - a)) * 0.5f;
}
