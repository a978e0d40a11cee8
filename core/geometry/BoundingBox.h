#pragma once

#include "SceneTypes.h"

#include <glm/glm.hpp>

// Helpers of the axis-aligned box sBoundingBox (min above max on some axis: empty, as a new box is).

bool IsEmpty(const sBoundingBox& box);
// Extends box to hold the point.
void Grow(sBoundingBox& box, const glm::vec3& point);
// Extends box to hold other; an empty other adds nothing.
void Include(sBoundingBox& box, const sBoundingBox& other);
// The axis-aligned box around box carried by matrix, by centre and half extent (extent i = sum over j of
// |M_ij| e_j), so the eight corners need no visit; an empty box stays empty.
sBoundingBox Carry(const sBoundingBox& box, const glm::mat4& matrix);
