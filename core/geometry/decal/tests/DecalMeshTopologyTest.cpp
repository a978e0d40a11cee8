/*
 * Checks how Decal::MeshTopology joins mesh vertices and lists their neighbours. A table of small
 * meshes runs through one loop: each is built, then its vertex mapping, merged positions and
 * normals, and neighbour lists are compared with values written out by hand. Mesh vertices and
 * merged vertices are numbered separately, and the mapping from the first to the second links both
 * halves of a row. A second test builds twice on one object to show that no earlier state
 * survives.
 */
#include "geometry/decal/DecalMeshTopology.h"

#include "GlmTestHelpers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

sVertex At(float x, float y, float z, glm::vec3 normal = glm::vec3(0.0f, 0.0f, 1.0f))
{
    return sVertex{glm::vec3(x, y, z), normal};
}

struct sTopologyCase
{
    const char* name;
    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
    // One entry per mesh vertex: {0, 1, 2, 1} says that mesh vertex 3 was merged into topology
    // vertex 1.
    std::vector<int> expectedTopologyIndices;
    // Per topology vertex.
    std::vector<sVertex> expectedVertices;
    // Each list is ascending and free of duplicates, even where two triangles share a neighbour.
    std::vector<std::vector<int>> expectedNeighbours;
};

} // namespace

TEST(DecalMeshTopology, MergesVerticesAtOnePlaceUnlessTheyFaceApart)
{
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // The normals x and y add up to (1, 1, 0) of length 1.4142, so each component becomes 0.7071
    // when normalised.
    const float half = 0.70710678f;
    const sTopologyCase cases[] = {
        {"0.0005 apart at 90 degrees: one vertex, first position, normalised sum",
         {At(0, 0, 0), At(1, 0, 0, x), At(0, 1, 0), At(1.0005f, 0, 0, y)},
         {0, 1, 2, 3, 2, 0},
         {0, 1, 2, 1},
         {At(0, 0, 0), At(1, 0, 0, glm::vec3(half, half, 0)), At(0, 1, 0)},
         {{1, 2}, {0, 2}, {0, 1}}},
        {"one place, opposite normals: two vertices",
         {At(0, 0, 0, z), At(0, 0, 0, -z), At(1, 0, 0), At(0, 1, 0)},
         {0, 2, 3, 1, 3, 2},
         {0, 1, 2, 3},
         {At(0, 0, 0, z), At(0, 0, 0, -z), At(1, 0, 0), At(0, 1, 0)},
         {{2, 3}, {2, 3}, {0, 1, 3}, {0, 1, 2}}},
        {"an unused vertex has a topology vertex and no neighbours",
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(5, 5, 5)},
         {0, 1, 2},
         {0, 1, 2, 3},
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(5, 5, 5)},
         {{1, 2}, {0, 2}, {0, 1}, {}}},
        {"two corners merged: the vertex is its own neighbour",
         {At(0, 0, 0), At(0.0004f, 0, 0), At(0, 1, 0)},
         {0, 1, 2},
         {0, 0, 1},
         {At(0, 0, 0), At(0, 1, 0)},
         {{0, 1}, {0}}},
        // Four vertices: depth 3, so the root splits x at the middle of [0, 2]; the second is found on the
        // other side.
        {"0.0008 apart across the root's split plane: merged",
         {At(0, 0, 0), At(2, 0, 0), At(1.0004f, 0, 0), At(0.9996f, 0, 0)},
         {},
         {0, 1, 2, 2},
         {At(0, 0, 0), At(2, 0, 0), At(1.0004f, 0, 0)},
         {{}, {}, {}}},
        {"an empty mesh", {}, {}, {}, {}, {}},
    };
    for (const sTopologyCase& row : cases) {
        SCOPED_TRACE(row.name);
        Decal::MeshTopology topology;
        topology.Build(row.vertices, row.indices);
        // Fatal on a mismatch, because the second loop uses this count to index the expected
        // lists.
        ASSERT_EQ(topology.GetVertexCount(), int(row.expectedVertices.size()));
        for (size_t vertex = 0; vertex < row.vertices.size(); ++vertex)
            EXPECT_EQ(topology.GetTopologyIndex(int(vertex)), row.expectedTopologyIndices[vertex]);
        for (int t = 0; t < topology.GetVertexCount(); ++t) {
            SCOPED_TRACE(t);
            // The position is that of the first vertex merged, so it must match exactly; the
            // normal may be a normalised sum and gets a tolerance.
            EXPECT_EQ(topology.GetPosition(t), row.expectedVertices[size_t(t)].position);
            EXPECT_TRUE(ComponentsNear(topology.GetNormal(t), row.expectedVertices[size_t(t)].normal, 1e-6f));
            const Decal::sIndexRange neighbours = topology.GetNeighbours(t);
            EXPECT_EQ(std::vector<int>(neighbours.begin(), neighbours.end()), row.expectedNeighbours[size_t(t)]);
        }
        EXPECT_THROW(topology.GetTopologyIndex(-1), std::out_of_range);
        EXPECT_THROW(topology.GetTopologyIndex(int(row.vertices.size())), std::out_of_range);
        // One past the last topology vertex must give an empty range, unlike the mapping above,
        // which throws.
        EXPECT_TRUE(topology.GetNeighbours(topology.GetVertexCount()).empty());
    }
}

TEST(DecalMeshTopology, BuildReplacesTheWholeContent)
{
    Decal::MeshTopology topology;
    topology.Build({At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)}, {0, 1, 2});
    topology.Build({At(3, 3, 3)}, {});
    EXPECT_EQ(topology.GetVertexCount(), 1);
    EXPECT_EQ(topology.GetPosition(0), glm::vec3(3, 3, 3));
    EXPECT_TRUE(topology.GetNeighbours(0).empty());
    // Index 1 was valid after the first build and must be out of range now.
    EXPECT_THROW(topology.GetTopologyIndex(1), std::out_of_range);
}
