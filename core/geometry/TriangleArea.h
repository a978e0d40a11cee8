#pragma once

#include <glm/glm.hpp>

// The area of the triangle a, b, c in the plane, whichever way it winds; 0 for a degenerate triangle.
float TriangleArea2D(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c);

// The area of the triangle a, b, c in space: half the length of (b - a) x (c - a).
float TriangleArea(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
