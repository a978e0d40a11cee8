#pragma once

#include <glm/glm.hpp>

// The scene's Euler angles: a glm::vec3 (x, y, z) in degrees standing for the rotation
// R = Rz(z) * Ry(-y) * Rx(-x) on column vectors, with Rz(a) turning +X toward +Y. A positive y thus tips +X
// up toward +Z, and a positive x tips +Y down toward -Z. Node rotations and the camera's angles use it.

// The rotation of these angles. Callers place it in the upper-left 3x3 of a 4x4 matrix.
glm::mat3 EulerToMatrix(const glm::vec3& angles);

// The angles of the rotation part of matrix; columns 0 to 2 may carry a positive scale each. Columns 0 to 2
// must not have zero length (a matrix without scale in some axis has no rotation to recover); such a matrix
// gives NaN angles.
// For |y| below about 89.19 degrees (|sin y| <= 0.9999) it gives back the angles of EulerToMatrix with x and
// z in [-180, 180] and y in (-90, 90). Beyond that the rotation counts as gimbal-locked: y becomes exactly
// +90 or -90, x becomes 0 and z takes the whole turn about the vertical. Any angle of magnitude below
// 0.00001 degrees comes out as exactly 0.
glm::vec3 MatrixToEuler(const glm::mat4& matrix);
// The same for a caller that holds the lengths of columns 0 to 2 already (ColumnLengths of
// DecomposeTransform.h); the result is identical.
glm::vec3 MatrixToEuler(const glm::mat4& matrix, const glm::vec3& columnLengths);
