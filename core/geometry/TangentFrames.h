#pragma once

#include "SceneTypes.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>

// Per-vertex tangent and bitangent directions of a triangle list, from the texture coordinates that the tangent
// space follows.
//
// vertices holds vertexCount positions with their normals; indices holds indexCount entries, three per triangle (a
// rest of one or two is ignored, and so is a triangle with a corner at or past vertexCount). uvs holds one coordinate
// per vertex, or is null for a fixed frame (u along the first edge's direction in the plane, v along the second).
// tangents and bitangents must each have room for vertexCount vectors.
//
// Each triangle adds its frame to its three corners, the fixed one where its coordinates span no area; each sum is
// then made perpendicular to the vertex's normal and normalised, the zero vector where nothing is left.
void ComputeTangentFrames(const sVertex* vertices, size_t vertexCount, const uint32_t* indices, size_t indexCount,
                          const glm::vec2* uvs, glm::vec3* tangents, glm::vec3* bitangents);
