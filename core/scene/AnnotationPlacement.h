#pragma once

#include <glm/glm.hpp>

// Where annotations land when the user points at the view or drags them over a surface: pure arithmetic shared
// by the creation operations and the drag commands, so that a callout created on a surface and one dragged to the
// same point agree.

// A viewport pixel to a point of the camera view (-1 to 1 inside the camera frame, y up), the frame letterboxed
// to the camera's aspect inside the viewport.
glm::vec2 PixelToViewportPoint(int px, int py, int width, int height, float aspect);

// A world-space normal in the axes of a node with that world matrix: component i is the dot product with column i
// of the matrix's upper 3 x 3.
glm::vec3 NormalInNodeAxes(const glm::mat4& world, const glm::vec3& worldNormal);

// The rotation in degrees (0, pitch, yaw) that turns a callout's +x axis along the normal.
glm::vec3 RotationFacingNormal(const glm::vec3& normal);
