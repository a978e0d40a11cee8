/*
 * Checks the triangle meshes that the Append functions add to a vertex and an index list, and the
 * dome that BuildDomeMesh writes into two lists of its own. Tables of named lambdas fill a fresh
 * sMesh, and loops then compare the list sizes or walk the indices three at a time. FaceNormal
 * turns a triangle's winding into a direction, which is held against the stored normals or against
 * a point inside the shape. The last test covers GetPerpendicular alone.
 */
#include "render/MeshBuilders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The pair of lists a builder appends to. Indices are 16 bits wide, so they can address at most
// 65536 vertices.
struct sMesh
{
    std::vector<sOverlayVertex> vertices;
    std::vector<uint16_t> indices;
};

using Builder = std::function<void(sMesh&)>;

// Clockwise seen from where the normal points: the renderer's front face.
glm::vec3 FaceNormal(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2)
{
    // The edges are crossed in the order p2, p1 to suit the clockwise winding: (0,0,0), (0,1,0),
    // (1,0,0) gives x cross y = +z, and from +z that path runs clockwise. A triangle without area
    // normalizes to NaN, which fails the greater-than checks below.
    return glm::normalize(glm::cross(p2 - p0, p1 - p0));
}

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

} // namespace

TEST(MeshBuilders, CountsFollowTheSegments)
{
    // The counts follow from the shapes. A cylinder of 12 segments has 4 * 12 = 48 vertices, and
    // 24 side plus 2 * 10 cap triangles make 3 * 44 = 132 indices. Three subdivisions of an
    // icosahedron give 20 * 64 triangles on 10 * 64 + 2 = 642 shared vertices. The torus repeats
    // its seams: 65 * 7 = 455.
    const struct
    {
        std::string name;
        Builder build;
        size_t vertices;
        size_t indices;
    } rows[] = {
        {"cylinder 12",
         [](sMesh& m) {
             AppendCylinder(m.vertices, m.indices, {0, 0, 0}, {0, 0, 1}, 1, 12);
         },
         48, 132},
        {"cone 4",
         [](sMesh& m) {
             AppendCone(m.vertices, m.indices, {0, 0, 0}, {0, 0, 1}, 1, 4);
         },
         12, 18},
        {"icosphere 3", [](sMesh& m) { AppendIcosphere(m.vertices, m.indices, 3); }, 642, 3840},
        {"icosphere 0", [](sMesh& m) { AppendIcosphere(m.vertices, m.indices, 0); }, 12, 60},
        {"torus 64 x 6", [](sMesh& m) { AppendTorus(m.vertices, m.indices, 1, 0.01f, 64, 6); }, 455, 2304},
        {"annulus 64", [](sMesh& m) { AppendAnnulus(m.vertices, m.indices, 1, 0.9f, 64); }, 128, 384},
        {"cube", [](sMesh& m) { AppendCube(m.vertices, m.indices); }, 24, 36},
    };
    for (const auto& row : rows) {
        sMesh mesh;
        row.build(mesh);
        EXPECT_EQ(mesh.vertices.size(), row.vertices) << row.name;
        EXPECT_EQ(mesh.indices.size(), row.indices) << row.name;
    }

    // The dome replaces whatever the lists held.
    std::vector<glm::vec3> positions(5);
    // Both lists start non-empty so that appending would show: the sizes below would be 263 and
    // 1543.
    std::vector<uint16_t> indices(7);
    BuildDomeMesh(positions, indices);
    EXPECT_EQ(positions.size(), 258u);
    EXPECT_EQ(indices.size(), 1536u);
}

TEST(MeshBuilders, AppendedIndicesStartAfterTheVerticesAlreadyThere)
{
    sMesh mesh;
    // Only the number of earlier vertices matters here. Index 94 is 72 + 22, while a builder that
    // ignored them would start at 22.
    mesh.vertices.resize(72);
    AppendCylinder(mesh.vertices, mesh.indices, {0, 0, 0}, {0, 0, 1}, 1, 12);
    ASSERT_EQ(mesh.vertices.size(), 72u + 48u);
    EXPECT_EQ(mesh.indices.front(), 94); // the bottom of segment 11
    for (uint16_t index : mesh.indices)
        EXPECT_GE(index, 72);
}

TEST(MeshBuilders, TrianglesRunClockwiseSeenFromOutside)
{
    const struct
    {
        std::string name;
        Builder build;
    } rows[] = {
        {"arrow",
         [](sMesh& m) {
             AppendCylinder(m.vertices, m.indices, {0, 0, 0}, {0.7f, 0, 0}, 0.02f, 12);
             AppendCone(m.vertices, m.indices, {0.7f, 0, 0}, {1, 0, 0}, 0.04f, 24);
         }},
        {"cylinder",
         [](sMesh& m) {
             AppendCylinder(m.vertices, m.indices, {0, 0, -1}, {0, 0, 1}, 1, 12);
         }},
        {"slanted cylinder",
         [](sMesh& m) {
             // An axis off the coordinate axes and an odd number of segments, so that the winding
             // can't depend on symmetry.
             AppendCylinder(m.vertices, m.indices, {1, 2, 3}, {-1, 0, 4}, 0.5f, 7);
         }},
        {"cone",
         [](sMesh& m) {
             AppendCone(m.vertices, m.indices, {0, 0, 0}, {0, 1, 0}, 0.3f, 16);
         }},
        {"cube", [](sMesh& m) { AppendCube(m.vertices, m.indices); }},
        {"icosphere", [](sMesh& m) { AppendIcosphere(m.vertices, m.indices, 3); }},
        {"ring torus", [](sMesh& m) { AppendTorus(m.vertices, m.indices, 1, 0.01f, 64, 6); }},
        {"inner torus", [](sMesh& m) { AppendTorus(m.vertices, m.indices, 0.9f, 0.01f, 64, 6); }},
        {"diamond",
         [](sMesh& m) {
             // Two cones leave the same point in opposite directions, so the winding has to follow
             // the axis when it turns round.
             AppendCone(m.vertices, m.indices, {0.2f, 0, 0}, {0, 0, 0}, 0.5f, 4);
             AppendCone(m.vertices, m.indices, {0.2f, 0, 0}, {1, 0, 0}, 0.5f, 4);
         }},
    };
    for (const auto& row : rows) {
        sMesh mesh;
        row.build(mesh);
        for (size_t t = 0; t < mesh.indices.size(); t += 3) {
            const sOverlayVertex* corners[] = {&mesh.vertices[mesh.indices[t]], &mesh.vertices[mesh.indices[t + 1]],
                                               &mesh.vertices[mesh.indices[t + 2]]};
            const glm::vec3 face = FaceNormal(corners[0]->position, corners[1]->position, corners[2]->position);
            // Smooth normals lean away from the flat face, so the check asks for the same side
            // rather than equality. A zero normal fails too, because the comparison is strict.
            for (const sOverlayVertex* corner : corners)
                EXPECT_GT(glm::dot(face, corner->normal), 0.0f) << row.name << ", triangle " << t / 3;
        }
    }
}

TEST(MeshBuilders, DomeFacesPointIntoTheDome)
{
    std::vector<glm::vec3> positions;
    std::vector<uint16_t> indices;
    BuildDomeMesh(positions, indices);
    // The closed half ball is convex, so every face seen from inside has this point on its front side.
    const glm::vec3 inside(0.0f, 0.0f, 0.4f);
    for (size_t t = 0; t < indices.size(); t += 3) {
        const glm::vec3& p0 = positions[indices[t]];
        const glm::vec3 face = FaceNormal(p0, positions[indices[t + 1]], positions[indices[t + 2]]);
        // Positive when the point lies in front of the face's plane. A face in z = 0 that points
        // up gives 0.4, and one wound the other way gives -0.4.
        EXPECT_GT(glm::dot(face, inside - p0), 0.0f) << "triangle " << t / 3;
    }
    EXPECT_EQ(positions.front(), glm::vec3(0.0f));
    EXPECT_EQ(positions.back(), glm::vec3(0.0f, 0.0f, 1.0f));
}

TEST(MeshBuilders, TorusTubeStaysWithinTheRing)
{
    sMesh mesh;
    // The tube radius asked for, 1.0, exceeds the ring radius 0.9 and is expected to come out as
    // 0.9. The outermost point is then at 0.9 + 0.9 = 1.8 rather than 1.9, and the innermost at 0
    // rather than -0.1. With 4 tube segments, vertex 2 is half way round.
    AppendTorus(mesh.vertices, mesh.indices, 0.9f, 1.0f, 8, 4);
    // The tube's outermost point (phi = 0) lies at ring radius + tube radius.
    ExpectNear(mesh.vertices[0].position, {0.0f, 1.8f, 0.0f});
    // phi = pi: on the axis, not beyond it.
    ExpectNear(mesh.vertices[2].position, {0.0f, 0.0f, 0.0f});
}

TEST(MeshBuilders, IcosphereVerticesLieOnTheUnitSphere)
{
    sMesh mesh;
    AppendIcosphere(mesh.vertices, mesh.indices, 3);
    for (const sOverlayVertex& vertex : mesh.vertices) {
        EXPECT_NEAR(glm::length(vertex.position), 1.0f, 1e-6f);
        // On a unit sphere about the origin the outward normal equals the position, so the two are
        // compared exactly.
        EXPECT_EQ(vertex.normal, vertex.position);
    }
}

TEST(GetPerpendicular, LiesInThePlaneOfTheSmallestAxis)
{
    // Two components tie for the smallest in these rows, and the expected result is the earlier of
    // the two axes: (1, 0, 0) ties y with z and gives y.
    const struct
    {
        glm::vec3 v;
        glm::vec3 expected;
    } rows[] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 0, 1}, {1, 0, 0}},
        {{0, 1, 0}, {1, 0, 0}},
    };
    for (const auto& row : rows)
        ExpectNear(GetPerpendicular(row.v), row.expected);
    // For a general vector only the right angle and the unit length are checked, not which
    // perpendicular is chosen.
    const glm::vec3 v(0.3f, -2.0f, 0.7f);
    EXPECT_NEAR(glm::dot(GetPerpendicular(v), v), 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(GetPerpendicular(v)), 1.0f, 1e-6f);
}
