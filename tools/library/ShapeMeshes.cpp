#include "ShapeMeshes.h"

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <functional>

namespace {

constexpr float Radius = 0.5f; // of the round shapes: one unit across
constexpr float Height = 1.0f;
constexpr int Segments = 48; // around z
constexpr int SphereRings = 24;
// The torus lies on the floor: its outer rim one unit across, its tube 0.3 thick.
constexpr float TorusTubeRadius = 0.15f;
constexpr float TorusRingRadius = Radius - TorusTubeRadius;
constexpr int TorusTubeSegments = 24;

// A point of a parametric surface at (u, v), both from 0 to 1.
using SurfacePoint = std::function<sImportVertex(float u, float v)>;

// Appends a grid of columns x rows quads over the surface. The front of each triangle faces along dP/du x dP/dv,
// so a surface whose u runs anticlockwise about its outward normal faces out. Triangles that a pole or apex
// collapses are left out.
void AppendGrid(sShapeMesh& mesh, int columns, int rows, const SurfacePoint& point)
{
    const auto first = uint32_t(mesh.vertices.size());
    for (int row = 0; row <= rows; ++row) {
        for (int column = 0; column <= columns; ++column) {
            sImportVertex vertex = point(float(column) / float(columns), float(row) / float(rows));
            vertex.texCoord = glm::vec2(float(column) / float(columns), float(row) / float(rows));
            mesh.vertices.push_back(vertex);
        }
    }
    const auto at = [&](int column, int row) { return first + uint32_t(row * (columns + 1) + column); };
    const auto append = [&](uint32_t a, uint32_t b, uint32_t c) {
        const glm::vec3& pa = mesh.vertices[a].position;
        const glm::vec3& pb = mesh.vertices[b].position;
        const glm::vec3& pc = mesh.vertices[c].position;
        if (pa != pb && pb != pc && pc != pa)
            mesh.indices.insert(mesh.indices.end(), {a, b, c});
    };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Clockwise fronts: the front normal is cross(p2 - p0, p1 - p0).
            append(at(column, row), at(column + 1, row + 1), at(column + 1, row));
            append(at(column, row), at(column, row + 1), at(column + 1, row + 1));
        }
    }
}

sImportVertex Vertex(const glm::vec3& position, const glm::vec3& normal)
{
    sImportVertex vertex;
    vertex.position = position;
    vertex.normal = normal;
    return vertex;
}

glm::vec3 Around(float u)
{
    const float angle = glm::two_pi<float>() * u;
    return glm::vec3(std::cos(angle), std::sin(angle), 0.0f);
}

// A flat disc of the radius at the height; facing up, or down when it closes a shape from below.
void AppendDisc(sShapeMesh& mesh, float height, bool facingUp)
{
    const glm::vec3 normal(0.0f, 0.0f, facingUp ? 1.0f : -1.0f);
    // From the rim inwards the surface faces up, from the centre outwards down.
    AppendGrid(mesh, Segments, 1, [&](float u, float v) {
        const float radius = Radius * (facingUp ? 1.0f - v : v);
        return Vertex(radius * Around(u) + glm::vec3(0.0f, 0.0f, height), normal);
    });
}

sShapeMesh Cube()
{
    sShapeMesh mesh{"Cube", {}, {}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 normal(0.0f);
            normal[axis] = side;
            glm::vec3 tangent(0.0f);
            tangent[(axis + 1) % 3] = 1.0f;
            // normal = tangent x bitangent, so u along the tangent and v along the bitangent face out.
            const glm::vec3 bitangent = glm::cross(normal, tangent);
            const glm::vec3 centre = glm::vec3(0.0f, 0.0f, Height / 2.0f) + normal * (Height / 2.0f);
            AppendGrid(mesh, 1, 1, [&](float u, float v) {
                return Vertex(centre + (u - 0.5f) * tangent + (v - 0.5f) * bitangent, normal);
            });
        }
    }
    return mesh;
}

sShapeMesh Sphere()
{
    sShapeMesh mesh{"Sphere", {}, {}};
    AppendGrid(mesh, Segments, SphereRings, [](float u, float v) {
        const float polar = glm::pi<float>() * (1.0f - v); // from the bottom pole up
        // The poles exactly on the axis, so that the triangles they collapse are found and left out.
        const float around = v == 0.0f || v == 1.0f ? 0.0f : std::sin(polar);
        const glm::vec3 normal = around * Around(u) + glm::vec3(0.0f, 0.0f, std::cos(polar));
        return Vertex(glm::vec3(0.0f, 0.0f, Radius) + Radius * normal, normal);
    });
    return mesh;
}

sShapeMesh Cylinder()
{
    sShapeMesh mesh{"Cylinder", {}, {}};
    AppendGrid(mesh, Segments, 1, [](float u, float v) {
        return Vertex(Radius * Around(u) + glm::vec3(0.0f, 0.0f, Height * v), Around(u));
    });
    AppendDisc(mesh, 0.0f, false);
    AppendDisc(mesh, Height, true);
    return mesh;
}

sShapeMesh Cone()
{
    sShapeMesh mesh{"Cone", {}, {}};
    // The side leans in by radius over height, so its normal leans up by as much.
    AppendGrid(mesh, Segments, 1, [](float u, float v) {
        const glm::vec3 normal = glm::normalize(Height * Around(u) + glm::vec3(0.0f, 0.0f, Radius));
        return Vertex(Radius * (1.0f - v) * Around(u) + glm::vec3(0.0f, 0.0f, Height * v), normal);
    });
    AppendDisc(mesh, 0.0f, false);
    return mesh;
}

sShapeMesh Torus()
{
    sShapeMesh mesh{"Torus", {}, {}};
    AppendGrid(mesh, Segments, TorusTubeSegments, [](float u, float v) {
        // From the inner rim under the tube outwards and over it: anticlockwise about the tube's outward normal.
        const float tube = glm::two_pi<float>() * v - glm::pi<float>();
        const glm::vec3 normal = std::cos(tube) * Around(u) + glm::vec3(0.0f, 0.0f, std::sin(tube));
        const glm::vec3 centre = TorusRingRadius * Around(u) + glm::vec3(0.0f, 0.0f, TorusTubeRadius);
        return Vertex(centre + TorusTubeRadius * normal, normal);
    });
    return mesh;
}

sShapeMesh Plane()
{
    sShapeMesh mesh{"Plane", {}, {}};
    AppendGrid(mesh, 1, 1, [](float u, float v) {
        return Vertex(glm::vec3(u - 0.5f, v - 0.5f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    });
    return mesh;
}

} // namespace

std::vector<sShapeMesh> MakeShapeMeshes()
{
    return {Cube(), Sphere(), Cylinder(), Cone(), Torus(), Plane()};
}
