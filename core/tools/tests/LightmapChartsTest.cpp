/*
 * Checks how lightmap charts are built from triangle meshes, using small inputs whose results can
 * be worked out by hand. Some tests call single stages: picking the dominant axis of a normal,
 * making triangle records with links to their neighbours, and testing two flattened triangles for
 * overlap. Others run the whole build on a cube, grids, a ramp and a crumpled sheet, and look at
 * chart sizes, axes, progress, cancelling and refused input. Each test makes its own data, so
 * their order does not matter.
 */
#include "ChartFixtures.h"

#include "tools/LightmapCharts.h"

#include "LogCapture.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr float Tolerance = 1e-5f;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], Tolerance) << "component " << axis;
}

// The bounds are derived from the corners, so a case cannot pass a box that disagrees with its
// triangle. Neighbours are not set here; a case that needs them fills them in afterwards.
sChartTriangle MakeFlatTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, std::array<uint32_t, 3> welded)
{
    sChartTriangle triangle;
    triangle.uv = {a, b, c};
    triangle.uvMin = glm::min(glm::min(a, b), c);
    triangle.uvMax = glm::max(glm::max(a, b), c);
    triangle.weldedIndices = welded;
    return triangle;
}

TEST(LightmapCharts, FlatCubeGivesOneChartOfTwoTrianglesPerFace)
{
    const std::vector<sChart> charts = BuildChartsOf(MakeFlatCube());
    ASSERT_EQ(charts.size(), 6u);
    std::vector<bool> axisSeen(6, false);
    for (const sChart& chart : charts) {
        EXPECT_EQ(chart.triangles.size(), 2u);
        EXPECT_TRUE(chart.border.empty());
        // Six charts with no axis repeated, out of six possible, means that every direction turns
        // up exactly once.
        EXPECT_FALSE(axisSeen[chart.axis]);
        axisSeen[chart.axis] = true;
        EXPECT_NEAR(chart.size.x, 1.0f, Tolerance);
        EXPECT_NEAR(chart.size.y, 1.0f, Tolerance);
    }
}

TEST(LightmapCharts, DominantAxisFavoursZFromAQuarterAndMore)
{
    // Completes a unit normal: with z at 0.55, side is about 0.835. In the first two rows z is
    // therefore clearly the smaller part and still wins, while at 0.5499 the axis goes to y.
    const float side = std::sqrt(1.0f - 0.55f * 0.55f);
    const struct
    {
        const char* name;
        glm::vec3 normal;
        // The rows number an axis by component and sign, the negative direction first: -x is 0, -y
        // is 2, +y is 3, -z is 4 and +z is 5.
        uint8_t axis;
    } rows[] = {
        {"zExactlyAtTheLimitUp", {side, 0.0f, 0.55f}, 5},
        {"zExactlyAtTheLimitDown", {0.0f, -side, -0.55f}, 4},
        {"zJustBelowTheLimit", {0.0f, side, 0.5499f}, 3},
        {"xWinsTies", {-0.6f, 0.6f, 0.3f}, 0},
        {"yAboveX", {0.3f, -0.9f, 0.3f}, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DominantAxis(row.normal), row.axis);
    }
}

TEST(LightmapCharts, RecordsCarryWorldCornersAndNormals)
{
    sGeometryData data;
    const glm::vec3 normal = glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f));
    data.vertices = {{{0, 0, 0}, normal}, {{0, 0, 1}, normal}, {{-1, 1, 0}, normal}};
    data.indices = {0, 1, 2};
    const glm::mat4 world =
        glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0)) * glm::scale(glm::mat4(1.0f), glm::vec3(2, 1, 1));
    std::vector<sChartTriangleRecord> records;
    // The mesh's own indices 0, 1, 2 pick the corners, while the separate list 7, 8, 9 has to
    // arrive in the record unchanged as its source indices.
    BuildChartTriangles(records, data, {7, 8, 9}, world);
    ASSERT_EQ(records.size(), 1u);
    const sChartTriangleRecord& record = records[0];
    // The corner (-1, 1, 0) is stretched to (-2, 1, 0) and then moved to (3, 1, 0). Moving before
    // stretching would give (8, 1, 0).
    ExpectNear(record.corners[2].position, glm::vec3(3, 1, 0));
    // Normals go through the inverse transpose: a stretch along x tilts them towards y.
    for (const sVertex& corner : record.corners)
        ExpectNear(corner.normal, glm::normalize(glm::vec3(0.5f, 1.0f, 0.0f)));
    EXPECT_EQ(record.sourceIndices, (std::array<uint32_t, 3>{7, 8, 9}));
    EXPECT_EQ(record.firstIndex, 0u);
    EXPECT_EQ(record.neighbours, (std::array<int32_t, 3>{-1, -1, -1}));
}

TEST(LightmapCharts, TrianglesRunningAnEdgeTheSameWayAreNotNeighbours)
{
    sGeometryData data;
    const glm::vec3 up(0, 0, 1);
    data.vertices = {{{0, 0, 0}, up}, {{1, 0, 0}, up}, {{0.5f, 1, 0}, up}, {{0.5f, -1, 0}, up}, {{0.5f, -2, 0}, up}};
    // The first two both run 0 -> 1; the third runs 1 -> 0 and pairs with the later of them.
    data.indices = {0, 1, 2, 0, 1, 3, 1, 0, 4};
    std::vector<sChartTriangleRecord> records;
    BuildChartTriangles(records, data, data.indices, glm::mat4(1.0f));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].neighbours, (std::array<int32_t, 3>{-1, -1, -1}));
    // Slot i stands for the edge that ends at corner i, so slot 1 is the edge from corner 0 to
    // corner 1. That edge runs 0 -> 1 here and 1 -> 0 in the third triangle, and -1 marks an edge
    // without a partner.
    EXPECT_EQ(records[1].neighbours, (std::array<int32_t, 3>{-1, 2, -1}));
    EXPECT_EQ(records[2].neighbours, (std::array<int32_t, 3>{-1, 1, -1}));
    // The key ignores the direction of the edge, so a matching key alone does not make two
    // triangles neighbours.
    EXPECT_EQ(records[1].edgeKeys[1], records[2].edgeKeys[1]);
}

TEST(LightmapCharts, FanAboutOneCornerPairsEveryNeighbour)
{
    // 64 triangles share the centre, more than a corner's edges are usually put in order one by one.
    constexpr uint32_t Spokes = 64;
    sGeometryData fan;
    fan.vertices.push_back({glm::vec3(0.0f), glm::vec3(0, 0, 1)});
    for (uint32_t spoke = 0; spoke < Spokes; ++spoke) {
        const float angle = 6.2831855f * float(spoke) / float(Spokes);
        fan.vertices.push_back({glm::vec3(std::cos(angle), std::sin(angle), 0.0f), glm::vec3(0, 0, 1)});
        // The last spoke wraps round to the first rim vertex: spoke 63 gives the triangle 0, 64,
        // 1, which closes the fan.
        fan.indices.insert(fan.indices.end(), {0, 1 + spoke, 1 + (spoke + 1) % Spokes});
    }
    std::vector<sChartTriangleRecord> records;
    BuildChartTriangles(records, fan, fan.indices, glm::mat4(1.0f));
    ASSERT_EQ(records.size(), Spokes);
    for (uint32_t triangle = 0; triangle < Spokes; ++triangle) {
        SCOPED_TRACE(triangle);
        const int32_t next = int32_t((triangle + 1) % Spokes);
        const int32_t previous = int32_t((triangle + Spokes - 1) % Spokes);
        // The edge back to the centre is shared with the next triangle and the edge out from it
        // with the previous one. The rim edge in the last slot has no partner. Triangle 0
        // therefore expects 1, 63 and -1.
        EXPECT_EQ(records[triangle].neighbours, (std::array<int32_t, 3>{next, previous, -1}));
    }
}

TEST(LightmapCharts, DegenerateAndNonFiniteTrianglesGetNoRecord)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const glm::vec3 up(0, 0, 1);
    sGeometryData data;
    data.vertices = {{{0, 0, 0}, up}, {{1, 0, 0}, up},   {{0, 1, 0}, up},
                     {{2, 0, 0}, up}, {{nan, 0, 0}, up}, {{0, 1, 0}, {nan, 0, 0}}};
    // Only the first and last triangles are sound. The second has its corners on one line, the
    // third a NaN position and the fourth a NaN normal.
    data.indices = {0, 1, 2, 0, 1, 3, 0, 1, 4, 0, 1, 5, 1, 3, 2};
    std::vector<sChartTriangleRecord> records;
    BuildChartTriangles(records, data, data.indices, glm::mat4(1.0f));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].firstIndex, 0u);
    // The first index still counts in the full index list, so the fifth triangle reports 12
    // although it is the second record. Dividing by 3 gives the record's number only when no
    // triangle was left out.
    EXPECT_EQ(records[1].firstIndex, 12u);
}

TEST(LightmapCharts, OverlapNeedsCrossingEdges)
{
    const sChartTriangle big = MakeFlatTriangle({0, 0}, {2, 0}, {0, 2}, {0, 1, 2});
    const sChartTriangle shifted = MakeFlatTriangle({0.5f, 0.5f}, {2.5f, 0.5f}, {0.5f, 2.5f}, {3, 4, 5});
    sChartTriangle neighbour = big;
    // The 7 matches the candidate number that the loop below passes for every row, so this copy
    // differs from the big triangle only in naming the candidate as its neighbour.
    neighbour.neighbours = {-1, 7, -1};
    // The shifted triangle crosses the long side of the big one at (1.5, 0.5) and (0.5, 1.5). The
    // same shape no longer counts once it is a neighbour or shares welded corner 2. A triangle
    // lying wholly inside does not count either, as no edges cross.
    const struct
    {
        const char* name;
        sChartTriangle member;
        sChartTriangle candidate;
        bool overlap;
    } rows[] = {
        {"crossingEdges", big, shifted, true},
        {"boxesOnlyTouch", big, MakeFlatTriangle({2, 0}, {3, 0}, {2, 1}, {3, 4, 5}), false},
        {"neighbours", neighbour, shifted, false},
        {"sharedWeldedCorner", big, MakeFlatTriangle({0.5f, 0.5f}, {2.5f, 0.5f}, {0.5f, 2.5f}, {3, 4, 2}), false},
        {"whollyInside", big, MakeFlatTriangle({0.2f, 0.2f}, {0.6f, 0.2f}, {0.2f, 0.6f}, {3, 4, 5}), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ChartTrianglesOverlap(row.member, row.candidate, 7), row.overlap);
    }
}

// A grid of quads whose vertices are pushed about in the plane far enough that neighbouring triangles fold over
// each other, with every face still facing up or down.
sGeometryData MakeCrumpledSheet()
{
    sGeometryData sheet = MakeQuadGrid(24, 24);
    // The fixed seed repeats the same sheet from run to run. How the distribution maps the
    // engine's numbers is up to the standard library, so no test should depend on exact positions.
    std::mt19937 random(41);
    std::uniform_real_distribution<float> push(-0.9f, 0.9f);
    for (sVertex& vertex : sheet.vertices)
        vertex.position += glm::vec3(push(random), push(random), 0.1f * push(random));
    return sheet;
}

TEST(LightmapCharts, ChartsHoldNoTwoTrianglesWhoseEdgesCross)
{
    const struct
    {
        const char* name;
        sGeometryData data;
        size_t fewestCharts;
    } rows[] = {{"rampOfOneAndAHalfTurns", MakeRamp(1.5f, 32), 2}, {"crumpledSheet", MakeCrumpledSheet(), 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<sChart> charts = BuildChartsOf(row.data);
        // A lower bound only: it shows that the input really forced a split, without tying the
        // test to how the triangles are shared out.
        ASSERT_GE(charts.size(), row.fewestCharts);
        size_t triangleCount = 0;
        for (const sChart& chart : charts) {
            triangleCount += chart.triangles.size();
            for (size_t first = 0; first < chart.triangles.size(); ++first) {
                for (size_t second = first + 1; second < chart.triangles.size(); ++second) {
                    const sChartTriangle& candidate = chart.triangles[second];
                    // Every triangle here has a record, so a record's number is its first index / 3.
                    ASSERT_FALSE(ChartTrianglesOverlap(chart.triangles[first], candidate,
                                                       int32_t(candidate.firstIndex / 3)))
                        << "triangles " << chart.triangles[first].firstIndex / 3 << " and " << candidate.firstIndex / 3;
                }
            }
        }
        // Leaving out awkward triangles would also satisfy the pair check above, so the charts
        // together must still hold as many triangles as the mesh.
        EXPECT_EQ(triangleCount, row.data.indices.size() / 3);
    }
}

TEST(LightmapCharts, ChartsEndTallerThanWide)
{
    const struct
    {
        const char* name;
        int columns;
        int rows;
        glm::vec2 size;
    } rows[] = {{"twoByOne", 2, 1, {1, 2}}, {"square", 1, 1, {1, 1}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<sChart> charts = BuildChartsOf(MakeQuadGrid(row.columns, row.rows));
        ASSERT_EQ(charts.size(), 1u);
        EXPECT_NEAR(charts[0].size.x, row.size.x, Tolerance);
        // The grid of two columns and one row comes out 1 wide and 2 high. The square has no
        // longer side, yet it must get the same turned axes, so a tie is turned as well.
        EXPECT_NEAR(charts[0].size.y, row.size.y, Tolerance);
        // A quarter turn: x runs along the chart's height.
        ExpectNear(charts[0].uAxis, glm::vec3(0, -1, 0));
        ExpectNear(charts[0].vAxis, glm::vec3(1, 0, 0));
        for (const sChartTriangle& triangle : charts[0].triangles) {
            // With u running along -y, turned coordinates can fall below zero, so the chart has to
            // be shifted until its corners start at 0 again.
            EXPECT_GE(triangle.uvMin.x, -Tolerance);
            EXPECT_GE(triangle.uvMin.y, -Tolerance);
        }
    }
}

TEST(LightmapCharts, ChartBuildingCountsReportsAndStopsOnCancel)
{
    // 64 x 64 quads: 8,192 triangles, so progress is reported once.
    const sGeometryData grid = MakeQuadGrid(64, 64);
    std::vector<uint64_t> reported;
    sBakeOptions options;
    options.progress = [&reported](uint64_t processed, uint64_t total) {
        reported.push_back(processed);
        EXPECT_EQ(total, 9000u);
    };
    sBakeCounters counters;
    // Deliberately not the 8,192 triangles of the grid: the progress callback must pass on the
    // caller's total rather than one worked out from this mesh.
    counters.total = 9000;
    std::vector<sChart> charts;
    EXPECT_TRUE(BuildCharts(charts, grid, grid.indices, glm::mat4(1.0f), 3, options, counters));
    EXPECT_EQ(counters.processed, 8192u);
    EXPECT_EQ(reported, std::vector<uint64_t>{8192});
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_EQ(charts[0].owner, 3u);

    // The flag is up before the build starts. The call still returns true, since false is kept for
    // refused geometry, so a caller has to look at its own flag to tell a cancelled build from a
    // finished one.
    std::atomic<bool> cancel{true};
    options.cancel = &cancel;
    charts.clear();
    EXPECT_TRUE(BuildCharts(charts, grid, grid.indices, glm::mat4(1.0f), 3, options, counters));
    EXPECT_TRUE(charts.empty());
}

TEST(LightmapCharts, UnsoundGeometryIsRefusedWithOneWarning)
{
    sGeometryData pastTheVertices = MakeFlatCube();
    // One past the last vertex, the smallest index that is out of range.
    pastTheVertices.indices[4] = uint32_t(pastTheVertices.vertices.size());
    const sGeometryData cube = MakeFlatCube();
    const struct
    {
        const char* name;
        // A reference, so both meshes have to outlive the table.
        const sGeometryData& welded;
        std::vector<uint32_t> sourceIndices;
    } rows[] = {
        {"indexPastTheVertices", pastTheVertices, pastTheVertices.indices},
        {"shorterSourceIndexList", cube, std::vector<uint32_t>(cube.indices.begin(), cube.indices.end() - 3)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new capture for each row, so that the count below covers that row's warnings alone.
        LogCapture log;
        std::vector<sChart> charts;
        sBakeCounters counters;
        EXPECT_FALSE(BuildCharts(charts, row.welded, row.sourceIndices, glm::mat4(1.0f), 0, {}, counters));
        EXPECT_TRUE(charts.empty());
        EXPECT_EQ(log.Captured().filter(QStringLiteral("WARNING")).size(), 1);
    }
}

TEST(LightmapCharts, TriangleLimitIsChecked)
{
    LogCapture log;
    EXPECT_FALSE(ExceedsBakedTriangleLimit(MaxBakedTriangles));
    EXPECT_TRUE(ExceedsBakedTriangleLimit(MaxBakedTriangles + 1));
    // The whole log is compared, so the call at exactly the limit must have written nothing and
    // the one above it a single line.
    EXPECT_EQ(log.Captured(),
              QStringList{QStringLiteral("WARNING Lightmap: 4194305 triangles exceed the limit of 4194304")});
}

} // namespace
