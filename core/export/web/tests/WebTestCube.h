#pragma once

#include "geometry/GeometryData.h"

#include <glm/glm.hpp>

// A closed box of 24 vertices (four per face, each face its own normal, facing outwards) and 12 triangles, clockwise
// seen from outside as the renderer's front faces are, UV set 0 spanning each face: what the web export's tests and
// fixtures pack.
inline sGeometryData MakeTestCube(const glm::vec3& centre = glm::vec3(0.0f), float half = 1.0f)
{
    sGeometryData cube;
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 normal(0.0f);
            normal[axis] = side;
            const glm::vec3 u = glm::vec3(normal.y, normal.z, normal.x) * side;
            const glm::vec3 v = glm::cross(normal, u);
            const auto first = uint32_t(cube.vertices.size());
            for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
                cube.vertices.push_back({centre + half * (normal + corner.x * u + corner.y * v), normal});
                cube.uvSets[0].push_back(0.5f * (corner + glm::vec2(1.0f)));
            }
            for (uint32_t index : {0u, 2u, 1u, 0u, 3u, 2u})
                cube.indices.push_back(first + index);
        }
    }
    return cube;
}
