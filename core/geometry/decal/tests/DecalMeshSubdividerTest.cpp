/*
 * Pins down how Decal::MeshSubdivider refines triangles whose edges exceed a length limit: the
 * exact vertices, their numbering and the corner order of the children. Further tests cover vertex
 * sharing across calls, agreement of the welded path with the general one, refused edge lengths,
 * and the triangle and depth limits. The meshes are small enough to follow by hand, except where a
 * limit or float precision has to stop the splitting.
 */
#include "geometry/decal/DecalMeshSubdivider.h"

#include "GlmTestHelpers.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The shared default normal makes averaged midpoint normals equal to it, so normals matter just in
// the cases that pass their own.
sVertex At(float x, float y, float z, glm::vec3 normal = glm::vec3(0.0f, 0.0f, 1.0f))
{
    return sVertex{glm::vec3(x, y, z), normal};
}

// Exact comparison is enough because the expected midpoints, such as 0.5, are exact in float. A
// NaN component would make a vertex differ even from itself.
bool SameVertex(const sVertex& a, const sVertex& b)
{
    return a.position == b.position && a.normal == b.normal;
}

bool IsFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// One mesh with its complete expected output, in order; vertices are numbered by first use in the
// output, not by their input position.
struct sRefinementCase
{
    const char* name;
    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
    float maximumEdgeLength;
    std::vector<sVertex> expectedVertices;
    std::vector<uint32_t> expectedIndices;
};

} // namespace

TEST(DecalMeshSubdivider, RefinesByLongestEdgeInTheGivenOrder)
{
    // In the equilateral case the edges are about 1.414 long and exceed 1.3, but the new edge from
    // AB's midpoint to C is about 1.225 and stays. Three splits therefore leave four triangles.
    // The bad-triangle case also ends in a lone thirteenth index, which forms no triangle.
    const sRefinementCase cases[] = {
        {"within the limit: once, corners in order",
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)},
         {2, 0, 1},
         1.5f,
         {At(0, 1, 0), At(0, 0, 0), At(1, 0, 0)},
         {0, 1, 2}},
        // All edges have a squared length of exactly 2: AB goes first, then CA in (A, m, C), BC in (B, C, m).
        {"equilateral: AB first, children in order",
         {At(1, 0, 0), At(0, 1, 0), At(0, 0, 1)},
         {0, 1, 2},
         1.3f,
         {At(1, 0, 0), At(0.5f, 0.5f, 0), At(0.5f, 0, 0.5f), At(0, 0, 1), At(0, 1, 0), At(0, 0.5f, 0.5f)},
         {0, 1, 2, 1, 3, 2, 4, 5, 1, 3, 1, 5}},
        {"longest BC: (A, B, m) then (A, m, C); normals averaged, not renormalised",
         {At(0, 0, 0), At(1, 0, 0, glm::vec3(0, 0, 1)), At(0, 1, 0, glm::vec3(1, 0, 0))},
         {0, 1, 2},
         1.3f,
         {At(0, 0, 0), At(1, 0, 0), At(0.5f, 0.5f, 0, glm::vec3(0.5f, 0, 0.5f)), At(0, 1, 0, glm::vec3(1, 0, 0))},
         {0, 1, 2, 0, 2, 3}},
        {"a shared edge split on both sides has one midpoint",
         {At(0, 0, 0), At(2, 0, 0), At(1, 0.5f, 0), At(1, -0.5f, 0)},
         {0, 1, 2, 1, 0, 3},
         1.5f,
         {At(0, 0, 0), At(1, 0, 0), At(1, 0.5f, 0), At(2, 0, 0), At(1, -0.5f, 0)},
         {0, 1, 2, 3, 2, 1, 3, 1, 4, 0, 4, 1}},
        {"equal input vertices are one output vertex",
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(1, 0, 0)},
         {0, 1, 2, 3, 2, 1},
         2.0f,
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)},
         {0, 1, 2, 1, 2, 1}},
        {"bad triangles are left out: an index past the end, a NaN or infinite corner",
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0), At(NaN, 0, 0), At(0, Infinity, 0)},
         {0, 1, 5, 0, 3, 1, 4, 0, 1, 0, 1, 2, 0},
         2.0f,
         {At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)},
         {0, 1, 2}},
        {"an empty mesh gives nothing", {}, {}, 1.0f, {}, {}},
    };
    for (const sRefinementCase& row : cases) {
        SCOPED_TRACE(row.name);
        Decal::MeshSubdivider subdivider(row.maximumEdgeLength);
        // Left-out triangles and an empty mesh still count as success.
        EXPECT_TRUE(subdivider.AddTriangles(row.vertices, row.indices));
        // Asserted rather than expected, since the loop below indexes both lists by the expected
        // size.
        ASSERT_EQ(subdivider.GetVertices().size(), row.expectedVertices.size());
        for (size_t v = 0; v < row.expectedVertices.size(); ++v) {
            EXPECT_TRUE(SameVertex(subdivider.GetVertices()[v], row.expectedVertices[v]))
                << "vertex " << v << " at " << ::testing::PrintToString(subdivider.GetVertices()[v].position);
        }
        EXPECT_EQ(subdivider.GetIndices(), row.expectedIndices);
    }
}

TEST(DecalMeshSubdivider, SharingAccumulatesOverCallsUntilTheOutputIsTaken)
{
    Decal::MeshSubdivider subdivider(10.0f);
    const std::vector<sVertex> first{At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)};
    const std::vector<sVertex> second{At(1, 0, 0), At(1, 1, 0), At(0, 1, 0)};
    ASSERT_TRUE(subdivider.AddTriangles(first, {0, 1, 2}));
    // Two corners equal vertices 1 and 2 of the first call, so just (1, 1, 0) is new and gets
    // number 3.
    ASSERT_TRUE(subdivider.AddTriangles(second, {0, 1, 2}));
    EXPECT_EQ(subdivider.GetVertices().size(), 4u);
    EXPECT_EQ(subdivider.GetIndices(), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));

    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
    subdivider.TakeOutput(vertices, indices);
    EXPECT_EQ(vertices.size(), 4u);
    EXPECT_EQ(indices.size(), 6u);
    EXPECT_TRUE(subdivider.GetVertices().empty());
    // Numbering starts again at 0; an index remembered from before TakeOutput would point into a
    // list that has been handed over.
    ASSERT_TRUE(subdivider.AddTriangles(second, {0, 1, 2}));
    EXPECT_EQ(subdivider.GetIndices(), (std::vector<uint32_t>{0, 1, 2}));
}

// Welded input (no two vertices alike) gives what the general path gives, whether or not anything is split,
// with unusable triangles, unused vertices, the triangle limit and a later call sharing with the first.
TEST(DecalMeshSubdivider, WeldedInputGivesWhatTheGeneralPathGives)
{
    struct sCase
    {
        const char* name;
        float maximumEdgeLength;
        size_t maximumTriangleCount;
        std::vector<uint32_t> indices;
    };
    // A unit square, an unused vertex and one far away, which only the last case uses.
    const std::vector<sVertex> vertices{
        At(0, 0, 0), At(1, 0, 0), At(1, 1, 0), At(0, 1, 0), At(5, 5, 5), At(0, 0, 0, {0, 0, -1}), At(NaN, 0, 0)};
    // Vertex 5 shares its position with vertex 0 but has the opposite normal, so the input still
    // counts as welded. With the limit 1.2 the square's diagonal, about 1.414, is split while its
    // sides of 1 are not.
    const std::vector<sCase> cases{
        {"nothing split", 2.0f, 100, {2, 0, 1, 0, 2, 3, 5, 1, 3}},
        {"unusable triangles left out", 2.0f, 100, {0, 1, 6, 3, 2, 1, 0, 1, 9, 1, 0, 3, 0}},
        {"triangle limit", 2.0f, 2, {0, 1, 2, 0, 2, 3, 1, 3, 5}},
        {"one edge split", 1.2f, 100, {0, 1, 2, 0, 2, 3}},
        {"far vertex split", 2.0f, 100, {0, 1, 4}},
    };
    // The first corner repeats a vertex of the square and the second the diagonal's midpoint, so
    // sharing with both kinds is tested. The edge from (0.5, 0.5, 0) to (2, 2, 0) is about 2.12
    // long, above the limit in each case.
    const std::vector<sVertex> later{At(1, 1, 0), At(0.5f, 0.5f, 0), At(2, 2, 0)};
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        Decal::sSubdivisionLimits limits;
        limits.maximumTriangleCount = row.maximumTriangleCount;
        Decal::MeshSubdivider general(row.maximumEdgeLength, limits);
        Decal::MeshSubdivider welded(row.maximumEdgeLength, limits);
        // The general path is the reference here, so return values are compared with each other
        // instead of with fixed results.
        EXPECT_EQ(welded.AddWeldedTriangles(vertices, row.indices), general.AddTriangles(vertices, row.indices));
        EXPECT_EQ(welded.AddWeldedTriangles(later, {0, 1, 2}), general.AddTriangles(later, {0, 1, 2}));
        ASSERT_EQ(welded.GetVertices().size(), general.GetVertices().size());
        for (size_t vertex = 0; vertex < general.GetVertices().size(); ++vertex)
            EXPECT_TRUE(SameVertex(welded.GetVertices()[vertex], general.GetVertices()[vertex])) << vertex;
        EXPECT_EQ(welded.GetIndices(), general.GetIndices());
    }
}

TEST(DecalMeshSubdivider, RefusesAnEdgeLengthThatIsNotFiniteAndPositive)
{
    const std::vector<sVertex> vertices{At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)};
    // The refusal shows in AddTriangles' return value and the empty output, not at construction.
    for (float length : {0.0f, -1.0f, NaN, Infinity}) {
        SCOPED_TRACE(length);
        Decal::MeshSubdivider subdivider(length);
        EXPECT_FALSE(subdivider.AddTriangles(vertices, {0, 1, 2}));
        EXPECT_TRUE(subdivider.GetVertices().empty());
        EXPECT_TRUE(subdivider.GetIndices().empty());
    }
}

TEST(DecalMeshSubdivider, StopsAtTheTriangleLimit)
{
    Decal::sSubdivisionLimits limits;
    // Far too few for this mesh: triangles with edges up to 0.01 cover at most about 0.000043
    // each, so an area of 0.5 needs more than 11,000.
    limits.maximumTriangleCount = 1000;
    Decal::MeshSubdivider subdivider(0.01f, limits);
    const std::vector<sVertex> vertices{At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)};
    EXPECT_FALSE(subdivider.AddTriangles(vertices, {0, 1, 2}));
    // What was built before the stop is kept, 1000 triangles of three indices; the second call
    // fails too and adds nothing.
    EXPECT_EQ(subdivider.GetIndices().size(), 3000u);
    EXPECT_FALSE(subdivider.AddTriangles(vertices, {0, 1, 2}));
    EXPECT_EQ(subdivider.GetIndices().size(), 3000u);
}

TEST(DecalMeshSubdivider, StopsAtTheDepthLimitWithOneWarning)
{
    LogCapture log;
    Decal::sSubdivisionLimits limits;
    limits.maximumDepth = 3;
    Decal::MeshSubdivider subdivider(0.01f, limits);
    // Unlike the triangle limit, reaching the depth limit is still a success, with edges left
    // longer than asked.
    ASSERT_TRUE(subdivider.AddTriangles({At(0, 0, 0), At(1, 0, 0), At(0, 1, 0)}, {0, 1, 2}));
    // Each level halves a triangle, so three levels make 2 * 2 * 2 = 8.
    EXPECT_EQ(subdivider.GetIndices().size(), 3u * 8u);
    // Comparing the whole list also fails on a second warning, such as one per triangle.
    EXPECT_EQ(log.Captured(), QStringList{"WARNING Decal subdivision stopped at depth 3 for 8 triangles"});
}

// At x = 1,000,000 floats are 0.0625 apart, so an edge along x cannot be halved below that; slanted slivers
// may still reach the depth limit.
TEST(DecalMeshSubdivider, FinishesWhereEdgesCannotGetShorter)
{
    LogCapture log;
    // The limit of 0.0125 is a fifth of the float spacing along x. An edge of 1 reaches 0.0625
    // after four halvings, and its next midpoint can only round to one of its ends.
    Decal::MeshSubdivider subdivider(0.1f / 8.0f);
    const std::vector<sVertex> vertices{At(1e6f, 0, 0), At(1e6f + 1.0f, 0, 0), At(1e6f + 1.0f, 1, 0), At(1e6f, 1, 0)};
    ASSERT_TRUE(subdivider.AddTriangles(vertices, {0, 1, 2, 0, 2, 3}));
    // More than the two input triangles, which proves that splitting took place before it stopped.
    EXPECT_GT(subdivider.GetIndices().size(), 6u);
    for (const sVertex& vertex : subdivider.GetVertices())
        EXPECT_TRUE(IsFinite(vertex.position));
    // No warning at all also passes; any other message fails.
    for (const QString& line : log.Captured())
        EXPECT_TRUE(line.startsWith("WARNING Decal subdivision stopped at depth 40 for ")) << line.toStdString();
}
