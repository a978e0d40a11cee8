#pragma once

#include "geometry/GeometryData.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// Meshes built in code for the reduction's tests.

// A grid of columns x rows vertices over [0, columns - 1] x [0, rows - 1], two triangles per cell, z from height.
template <typename THeight>
sGeometryData GridMesh(int columns, int rows, THeight height)
{
    sGeometryData mesh;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x)
            mesh.vertices.push_back({glm::vec3(float(x), float(y), height(x, y)), glm::vec3(0, 0, 1)});
    }
    for (int y = 0; y + 1 < rows; ++y) {
        for (int x = 0; x + 1 < columns; ++x) {
            const auto corner = uint32_t(y * columns + x);
            const auto columnsStep = uint32_t(columns);
            mesh.indices.insert(mesh.indices.end(), {corner, corner + 1, corner + columnsStep + 1});
            mesh.indices.insert(mesh.indices.end(), {corner, corner + columnsStep + 1, corner + columnsStep});
        }
    }
    return mesh;
}

inline sGeometryData FlatGrid(int columns, int rows)
{
    return GridMesh(columns, rows, [](int, int) { return 0.0f; });
}

inline sGeometryData RandomHeightField(int side, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> height(0.0f, 0.5f);
    return GridMesh(side, side, [&](int, int) { return height(random); });
}

// A closed sphere: one vertex per pole, rings that wrap around.
inline sGeometryData ClosedSphere(int rings, int segments)
{
    sGeometryData mesh;
    mesh.vertices.push_back({glm::vec3(0, 0, 1), glm::vec3(0, 0, 1)});
    for (int ring = 1; ring < rings; ++ring) {
        const float theta = 3.14159265f * float(ring) / float(rings);
        for (int segment = 0; segment < segments; ++segment) {
            const float phi = 6.2831853f * float(segment) / float(segments);
            const glm::vec3 p(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
            mesh.vertices.push_back({p, p});
        }
    }
    const auto south = uint32_t(mesh.vertices.size());
    mesh.vertices.push_back({glm::vec3(0, 0, -1), glm::vec3(0, 0, -1)});
    auto at = [&](int ring, int segment) { return uint32_t(1 + (ring - 1) * segments + segment % segments); };
    for (int segment = 0; segment < segments; ++segment) {
        mesh.indices.insert(mesh.indices.end(), {0u, at(1, segment), at(1, segment + 1)});
        for (int ring = 1; ring + 1 < rings; ++ring) {
            mesh.indices.insert(mesh.indices.end(),
                                {at(ring, segment), at(ring + 1, segment), at(ring + 1, segment + 1)});
            mesh.indices.insert(mesh.indices.end(),
                                {at(ring, segment), at(ring + 1, segment + 1), at(ring, segment + 1)});
        }
        mesh.indices.insert(mesh.indices.end(), {at(rings - 1, segment), south, at(rings - 1, segment + 1)});
    }
    return mesh;
}

// A strip of two rows whose middle column is two vertices at each position, one for each side (a UV seam).
inline sGeometryData SeamStrip(int columns)
{
    sGeometryData mesh;
    const int seam = columns / 2;
    std::vector<std::vector<uint32_t>> ids(size_t(columns), std::vector<uint32_t>(2));
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < 2; ++y) {
            ids[size_t(x)][size_t(y)] = uint32_t(mesh.vertices.size());
            mesh.vertices.push_back({glm::vec3(float(x), float(y), 0.1f * float(x % 3)), glm::vec3(0, 0, 1)});
            mesh.uvSets[0].emplace_back(float(x), float(y));
        }
    }
    std::vector<uint32_t> seamCopy(2);
    for (int y = 0; y < 2; ++y) {
        seamCopy[size_t(y)] = uint32_t(mesh.vertices.size());
        mesh.vertices.push_back(mesh.vertices[ids[size_t(seam)][size_t(y)]]);
        mesh.uvSets[0].emplace_back(100.0f, float(y));
    }
    for (int x = 0; x + 1 < columns; ++x) {
        // Right of the seam the cells use the copies.
        const uint32_t a0 = x == seam ? seamCopy[0] : ids[size_t(x)][0];
        const uint32_t a1 = x == seam ? seamCopy[1] : ids[size_t(x)][1];
        const uint32_t b0 = ids[size_t(x + 1)][0], b1 = ids[size_t(x + 1)][1];
        mesh.indices.insert(mesh.indices.end(), {a0, b0, b1});
        mesh.indices.insert(mesh.indices.end(), {a0, b1, a1});
    }
    return mesh;
}

inline sGeometryData Appended(sGeometryData first, const sGeometryData& second)
{
    const auto offset = uint32_t(first.vertices.size());
    first.vertices.insert(first.vertices.end(), second.vertices.begin(), second.vertices.end());
    for (uint32_t index : second.indices)
        first.indices.push_back(index + offset);
    return first;
}

inline sGeometryData Shifted(sGeometryData mesh, const glm::vec3& offset)
{
    for (sVertex& vertex : mesh.vertices)
        vertex.position += offset;
    return mesh;
}

// A grid with triangles that repeat an index and triangles whose corners are distinct vertices at one position.
inline sGeometryData GridWithDegenerateTriangles()
{
    sGeometryData mesh = FlatGrid(5, 5);
    const auto first = uint32_t(mesh.vertices.size());
    // At the positions of 6 and 12 with other normals, so that a weld keeps them apart.
    mesh.vertices.push_back({mesh.vertices[6].position, glm::vec3(0, 1, 0)});
    mesh.vertices.push_back({mesh.vertices[12].position, glm::vec3(0, 1, 0)});
    mesh.indices.insert(mesh.indices.end(), {7, 7, 8, first, 6, 11, 12, first + 1, 13, 18, 18, 18});
    return mesh;
}

// A grid whose second row lies on the first row's line, shifted half a cell: the triangles between the two rows
// have three collinear corners and so no normal.
inline sGeometryData GridWithCollinearTriangles()
{
    sGeometryData mesh = FlatGrid(6, 4);
    for (int x = 0; x < 6; ++x)
        mesh.vertices[size_t(6 + x)].position = glm::vec3(float(x) + 0.5f, 0.0f, 0.0f);
    return mesh;
}

// A cone of many triangles around one apex, which is two vertices used in turn (a seam at a crowded position).
inline sGeometryData CrowdedApex(int segments)
{
    sGeometryData mesh;
    mesh.vertices.push_back({glm::vec3(0, 0, 1), glm::vec3(0, 0, 1)});
    mesh.vertices.push_back({glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)});
    for (int segment = 0; segment < segments; ++segment) {
        const float angle = 6.2831853f * float(segment) / float(segments);
        mesh.vertices.push_back({glm::vec3(std::cos(angle), std::sin(angle), 0.1f * float(segment % 3)),
                                 glm::vec3(0, 0, 1)});
    }
    for (int segment = 0; segment < segments; ++segment) {
        const auto apex = uint32_t(segment % 2);
        mesh.indices.insert(mesh.indices.end(), {apex, uint32_t(2 + segment), uint32_t(2 + (segment + 1) % segments)});
    }
    return mesh;
}

// Pages of a book: every page is a triangle on one spine, so the spine is an edge with more than two sides.
inline sGeometryData BookOfPages(int pages)
{
    sGeometryData mesh;
    mesh.vertices.push_back({glm::vec3(0, 0, 0), glm::vec3(0, 0, 1)});
    mesh.vertices.push_back({glm::vec3(0, 0, 2), glm::vec3(0, 0, 1)});
    for (int page = 0; page < pages; ++page) {
        const float angle = 2.5f * float(page) / float(pages);
        mesh.vertices.push_back({glm::vec3(std::cos(angle), std::sin(angle), 0.8f + 0.15f * float(page % 3)),
                                 glm::vec3(0, 0, 1)});
        mesh.indices.insert(mesh.indices.end(), {0u, 1u, uint32_t(2 + page)});
    }
    return mesh;
}
