/*
 * Checks the order the triangle tool gives, once through the scene and once on the sorting
 * function alone. Shells builds nested cubes whose triangles share no vertices, so a triangle can
 * still be recognised by its first index after sorting, and its kind looked up. The first test
 * runs the tool on two such geometries, then accepts, undoes and redoes; the second feeds NaN
 * positions straight to OrderTrianglesInsideFirst.
 */
#include "ToolTestScene.h"

#include "tools/OrderTriangles.h"

#include "IOrderTriangles.h"

#include <QUndoStack>

#include <cstring>
#include <map>
#include <memory>
#include <random>

namespace {

// The values stand in the order the sort should give, and the test compares them as numbers, so
// moving one changes what is expected.
enum eShell
{
    Inward,   // faces the centre
    Inner,    // outward, half size
    Outer,    // outward, full size
    ZeroArea, // no normal
};

// Two outward cubes around the origin, an inward one between them and zero-area triangles, in shuffled order; each
// triangle's kind by its first index.
struct sShells
{
    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
    std::map<uint32_t, eShell> kindByFirstIndex;
};

// Gives 38 triangles: three cubes of 6 faces with 2 triangles each, and two of zero area. The seed
// sets the shuffle.
sShells Shells(unsigned seed)
{
    sShells shells;
    struct sTriangle
    {
        glm::vec3 p[3];
        eShell kind;
    };
    std::vector<sTriangle> triangles;
    for (const auto& [kind, half] : {std::pair<eShell, float>{Inner, 0.5f}, {Inward, 0.75f}, {Outer, 1.0f}}) {
        for (int axis = 0; axis < 3; ++axis) {
            for (const float side : {-half, half}) {
                const glm::vec2 square[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                glm::vec3 q[4];
                for (int corner = 0; corner < 4; ++corner) {
                    // The face lies across axis, and the square spans the other two. With axis 1,
                    // side 0.5 and half 0.5, corner 1 becomes (-0.5, 0.5, 0.5).
                    q[corner][axis] = side;
                    q[corner][(axis + 1) % 3] = half * square[corner].x;
                    q[corner][(axis + 2) % 3] = half * square[corner].y;
                }
                for (const auto& [a, b, c] : {std::tuple<int, int, int>{0, 1, 2}, {0, 2, 3}}) {
                    sTriangle triangle{{q[a], q[b], q[c]}, kind};
                    const glm::vec3 normal = glm::cross(triangle.p[2] - triangle.p[0], triangle.p[1] - triangle.p[0]);
                    // The cubes are centred on the origin, so the sign of the dot product tells
                    // whether the normal points outward; a triangle facing the wrong way for its
                    // kind has two corners swapped. On the inner cube's z = 0.5 face, the first
                    // triangle's normal points to -z, the product is negative, and it is swapped.
                    if ((glm::dot(normal, triangle.p[0]) < 0.0f) != (kind == Inward))
                        std::swap(triangle.p[1], triangle.p[2]);
                    triangles.push_back(triangle);
                }
            }
        }
    }
    // Two corners coincide, so the cross product is zero. Both triangles lie inside the inner
    // cube, so sorting by distance alone wouldn't put them last.
    for (float at : {-0.2f, 0.3f})
        triangles.push_back({{glm::vec3(at), glm::vec3(at, at, 0.0f), glm::vec3(at, at, 0.0f)}, ZeroArea});
    std::shuffle(triangles.begin(), triangles.end(), std::mt19937(seed));
    for (const sTriangle& triangle : triangles) {
        // Recorded before the corners are added, when the vertex count is the triangle's first
        // index: 0, 3, 6 and so on.
        shells.kindByFirstIndex[uint32_t(shells.vertices.size())] = triangle.kind;
        for (const glm::vec3& position : triangle.p) {
            shells.indices.push_back(uint32_t(shells.vertices.size()));
            shells.vertices.push_back({position, glm::vec3(0.0f, 0.0f, 1.0f)});
        }
    }
    return shells;
}

using OrderTrianglesTest = ToolTest;

} // namespace

// Inward-facing first, then the inner shell, then the outer one, zero-area triangles last; each triangle whole.
TEST_F(OrderTrianglesTest, InnerTrianglesComeFirstAndOneStepUndoesBothGeometries)
{
    std::vector<sShells> shells;
    std::vector<Geometry*> geometries;
    // Different seeds give each geometry its own shuffle, so an order worked out for one wouldn't
    // pass for the other.
    for (unsigned seed : {1u, 2u}) {
        shells.push_back(Shells(seed));
        auto* geometry = static_cast<Geometry*>(AddMeshNode(m_scene.GetRoot(), "Shells")->AddGeometry(nullptr));
        geometry->SetVertices(shells.back().vertices);
        geometry->SetIndices(shells.back().indices);
        geometries.push_back(geometry);
    }
    std::vector<sGeometryData> before;
    for (Geometry* geometry : geometries)
        before.push_back(Copy(geometry));

    auto tool = m_scene.CreateOrderTriangles({geometries.begin(), geometries.end()});

    for (size_t index = 0; index < geometries.size(); ++index) {
        SCOPED_TRACE(index);
        const std::vector<uint32_t>& indices = geometries[index]->Indices();
        ASSERT_EQ(indices.size(), before[index].indices.size());
        eShell last = Inward;
        for (size_t first = 0; first < indices.size(); first += 3) {
            // at() throws if the index isn't some triangle's first corner, so a triangle whose
            // corners were rotated fails here.
            const eShell kind = shells[index].kindByFirstIndex.at(indices[first]);
            EXPECT_GE(kind, last) << "triangle " << first / 3;
            last = kind;
            EXPECT_EQ(indices[first + 1], indices[first] + 1);
            EXPECT_EQ(indices[first + 2], indices[first] + 2);
        }
        EXPECT_EQ(geometries[index]->Vertices().size(), before[index].vertices.size());
        // Only the indices may change; the vertices must stay the same byte for byte.
        EXPECT_TRUE(std::memcmp(geometries[index]->Vertices().data(), before[index].vertices.data(),
                                before[index].vertices.size() * sizeof(sVertex)) == 0);
    }
    const std::vector<uint32_t> ordered = geometries[1]->Indices();
    tool->Accept();
    tool.reset();
    QUndoStack* stack = m_scene.GetUndoStack();
    ASSERT_EQ(stack->count(), 1);
    stack->undo();
    for (size_t index = 0; index < geometries.size(); ++index)
        ExpectHolds(geometries[index], before[index]);
    stack->redo();
    EXPECT_EQ(geometries[1]->Indices(), ordered);
}

// A NaN key sorts as +infinity under a strict weak order, however many there are and wherever they stand.
TEST(OrderTrianglesKeys, ZeroAreaTrianglesGoLastAmongAnyKeys)
{
    std::vector<sVertex> vertices(3);
    vertices[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
    vertices[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
    vertices.push_back({glm::vec3(std::nanf("")), glm::vec3(0.0f)});
    std::vector<uint32_t> indices;
    // Every third triangle, from 0 to 57, uses the NaN vertex 3, which makes 20 of 60. The others
    // alternate their winding: triangle 1 is (0, 2, 1), triangle 2 is (0, 1, 2).
    for (int triangle = 0; triangle < 60; ++triangle) {
        const bool degenerate = triangle % 3 == 0;
        indices.insert(indices.end(), {degenerate ? 3u : 0u, degenerate ? 3u : uint32_t(1 + triangle % 2),
                                       degenerate ? 0u : uint32_t(2 - triangle % 2)});
    }

    // The centre lies off the triangles' plane, so one winding faces it and the other faces away.
    const std::vector<uint32_t> sorted = OrderTrianglesInsideFirst(indices, vertices, glm::vec3(0.0f, 0.0f, 1.0f));

    ASSERT_EQ(sorted.size(), indices.size());
    // Checked both ways: the 40 ordinary triangles fill the first 120 indices, and from there on
    // each triangle must start with vertex 3.
    for (size_t first = 0; first < sorted.size(); first += 3)
        EXPECT_EQ(sorted[first] == 3u, first >= 40 * 3) << "triangle " << first / 3;
}
