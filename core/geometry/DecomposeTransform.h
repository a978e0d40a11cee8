#pragma once

#include <glm/glm.hpp>

// The lengths of columns 0, 1 and 2 of matrix (their x, y and z components): the scale of an affine matrix.
glm::vec3 ColumnLengths(const glm::mat4& matrix);

// Splits an affine matrix T(translation) * EulerToMatrix(angles) * S(scale) into its parts.
// - translation: column 3.
// - scale: the column lengths; a mirroring matrix (negative determinant) always reports its mirror in z, so
//   scale (-1, 1, 1) comes out as (1, 1, -1) with a rotation that absorbs the difference.
// - angles: on entry the previous angles (for a node, its current rotation); on return the angles of the
//   rotation (see MatrixToEuler), each moved by whole turns to lie within 180 degrees of its previous value,
//   so that a node turned from 170 to 190 degrees reads 190, not -170.
// Columns 0 to 2 must not have zero length; such a matrix gives NaN angles (see MatrixToEuler).
void DecomposeTransform(const glm::mat4& matrix, glm::vec3& translation, glm::vec3& angles, glm::vec3& scale);
