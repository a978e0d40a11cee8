#pragma once

#include "SmokeRun.h"

#include "geometry/GeometryData.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdint>
#include <vector>

// The lightmap benchmarks' scene: 16 x 16 boxes of 1 x 1 x 2 standing on z = 0, three units apart, each face a grid
// of 8 x 8 quads with its own flat-shaded vertices (768 triangles a box, 196,608 in all); 2 x 2 boxes in a smoke run.
// Also a flat grid of quads, one chart however large.

struct sPlacedGeometry
{
    sGeometryData data;
    glm::mat4 world{1.0f};
};

// One box about x = y = 0, its faces wound so that the front-face rule of the ray casting sees them from outside:
// (v1 - v0) x (v2 - v0) points into the box.
inline sGeometryData MakeSubdividedBox()
{
    constexpr int Subdivisions = 8;
    sGeometryData box;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float sign : {-1.0f, 1.0f}) {
            glm::vec3 normal(0.0f);
            normal[axis] = sign;
            glm::vec3 u(0.0f);
            u[(axis + 1) % 3] = 1.0f;
            const glm::vec3 v = glm::cross(normal, u);
            const uint32_t base = uint32_t(box.vertices.size());
            for (int j = 0; j <= Subdivisions; ++j) {
                for (int i = 0; i <= Subdivisions; ++i) {
                    const float s = 2.0f * float(i) / Subdivisions - 1.0f;
                    const float t = 2.0f * float(j) / Subdivisions - 1.0f;
                    const glm::vec3 unit = 0.5f * (normal + s * u + t * v);
                    box.vertices.push_back({glm::vec3(unit.x, unit.y, 2.0f * unit.z + 1.0f), normal});
                }
            }
            const auto at = [base](int i, int j) { return base + uint32_t(j * (Subdivisions + 1) + i); };
            for (int j = 0; j < Subdivisions; ++j) {
                for (int i = 0; i < Subdivisions; ++i) {
                    for (const uint32_t index :
                         {at(i, j), at(i + 1, j + 1), at(i + 1, j), at(i, j), at(i, j + 1), at(i + 1, j + 1)})
                        box.indices.push_back(index);
                }
            }
        }
    }
    return box;
}

inline const std::vector<sPlacedGeometry>& BoxScene()
{
    static const std::vector<sPlacedGeometry> scene = [] {
        const int gridSide = SmokeOr(16, 2);
        std::vector<sPlacedGeometry> geometries;
        const sGeometryData box = MakeSubdividedBox();
        for (int y = 0; y < gridSide; ++y) {
            for (int x = 0; x < gridSide; ++x) {
                const glm::vec3 place(3.0f * float(x), 3.0f * float(y), 0.0f);
                geometries.push_back({box, glm::translate(glm::mat4(1.0f), place)});
            }
        }
        return geometries;
    }();
    return scene;
}

// columns x rows quads of cell size on z = 0 from the origin, two triangles each, sharing their corners; wound as
// the boxes are, so that the front-face rule sees the grid from above.
inline sGeometryData MakeQuadGrid(int columns, int rows, const glm::vec2& cell)
{
    sGeometryData grid;
    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= columns; ++x) {
            grid.vertices.push_back({glm::vec3(cell.x * float(x), cell.y * float(y), 0.0f),
                                     glm::vec3(0.0f, 0.0f, 1.0f)});
        }
    }
    const auto at = [columns](int x, int y) { return uint32_t(y * (columns + 1) + x); };
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            for (const uint32_t index :
                 {at(x, y), at(x + 1, y + 1), at(x + 1, y), at(x, y), at(x, y + 1), at(x + 1, y + 1)})
                grid.indices.push_back(index);
        }
    }
    return grid;
}
