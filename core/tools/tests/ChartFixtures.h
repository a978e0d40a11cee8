#pragma once

#include "tools/LightmapCharts.h"

#include "geometry/GeometryData.h"

#include <glm/glm.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

// Geometries built in code for the chart and atlas tests.

// A unit cube about the origin with one flat normal per face: 24 vertices, 4 a face, 12 triangles.
inline sGeometryData MakeFlatCube()
{
    sGeometryData data;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float sign : {-1.0f, 1.0f}) {
            glm::vec3 normal(0.0f);
            normal[axis] = sign;
            glm::vec3 u(0.0f);
            u[(axis + 1) % 3] = 1.0f;
            const glm::vec3 v = glm::cross(normal, u);
            const uint32_t base = uint32_t(data.vertices.size());
            for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
                data.vertices.push_back({0.5f * (normal + corner.x * u + corner.y * v), normal});
            for (const uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u})
                data.indices.push_back(base + index);
        }
    }
    return data;
}

// A flat grid of columns x rows unit quads in the plane z = 0, facing up, its vertices shared.
inline sGeometryData MakeQuadGrid(int columns, int rows)
{
    sGeometryData data;
    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= columns; ++x)
            data.vertices.push_back({glm::vec3(float(x), float(y), 0.0f), glm::vec3(0.0f, 0.0f, 1.0f)});
    }
    const auto at = [columns](int x, int y) { return uint32_t(y * (columns + 1) + x); };
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            for (const uint32_t index :
                 {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y), at(x + 1, y + 1), at(x, y + 1)})
                data.indices.push_back(index);
        }
    }
    return data;
}

// A strip between radii 1 and 2 winding turns times about z, rising gently so every face stays z-dominant; one
// and a half turns lie over themselves once flattened.
inline sGeometryData MakeRamp(float turns, int segmentsPerTurn)
{
    sGeometryData data;
    const int segments = int(turns * float(segmentsPerTurn));
    for (int step = 0; step <= segments; ++step) {
        const float angle = 6.2831855f * float(step) / float(segmentsPerTurn);
        const glm::vec2 direction(std::cos(angle), std::sin(angle));
        const float z = 0.02f * float(step);
        data.vertices.push_back({glm::vec3(direction, z), glm::vec3(0.0f, 0.0f, 1.0f)});
        data.vertices.push_back({glm::vec3(2.0f * direction, z), glm::vec3(0.0f, 0.0f, 1.0f)});
    }
    for (uint32_t step = 0; step < uint32_t(segments); ++step) {
        const uint32_t inner = 2 * step;
        for (const uint32_t index : {inner, inner + 1, inner + 3, inner, inner + 3, inner + 2})
            data.indices.push_back(index);
    }
    return data;
}

inline std::vector<sChart> BuildChartsOf(const sGeometryData& welded, const glm::mat4& world = glm::mat4(1.0f))
{
    std::vector<sChart> charts;
    sBakeCounters counters;
    BuildCharts(charts, welded, welded.indices, world, 0, {}, counters);
    return charts;
}
