#pragma once

#include <glm/glm.hpp>

// The nearest depth of the axis-aligned box [boxMin, boxMax] under a projection: the smallest clip-space w,
// row 3 of matrix applied to (corner, 1), over the box's eight corners. With a perspective matrix it is the
// distance in front of the camera plane, negative when the box reaches behind it; an orthographic one gives
// its constant w. The two corners may come in either order.
float BoxMinDepth(const glm::vec3& boxMin, const glm::vec3& boxMax, const glm::mat4& matrix);
