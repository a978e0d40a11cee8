#pragma once

#include "geometry/GeometryData.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

// Unit boxes of 24 vertices (four per face, UV set 0) standing in a grid of 100 per row, which differ in their
// positions only: their normals, UV sets and index lists are equal.
inline std::vector<sGeometryData> MakeDistinctBoxes(size_t count)
{
    std::vector<sGeometryData> boxes(count);
    for (size_t box = 0; box < count; ++box) {
        const glm::vec3 offset(float(box % 100), float(box / 100), 0.0f);
        for (int axis = 0; axis < 3; ++axis) {
            for (float side : {-1.0f, 1.0f}) {
                glm::vec3 normal(0.0f);
                normal[axis] = side;
                const uint32_t first = uint32_t(boxes[box].vertices.size());
                for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}) {
                    glm::vec3 position = normal * 0.5f;
                    position[(axis + 1) % 3] = corner.x - 0.5f;
                    position[(axis + 2) % 3] = corner.y - 0.5f;
                    boxes[box].vertices.push_back({position + offset, normal});
                    boxes[box].uvSets[0].push_back(corner);
                }
                for (uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u})
                    boxes[box].indices.push_back(first + index);
            }
        }
    }
    return boxes;
}
