/*
 * Checks the atlas packing from the bottom up: placing one cell on a skyline, searching the scale
 * at which all charts fit, the order the sorts leave, and the rebuild of a geometry with its atlas
 * coordinates. The skyline is held against a plain column scan that does the same job. The last
 * test runs the whole chain in order: charts are built, the scale search sorts and places them,
 * grouping brings each owner's charts together, and the rebuild uses the placements.
 */
#include "ChartFixtures.h"

#include "tools/AtlasPacking.h"
#include "tools/AtlasRebuild.h"

#include "geometry/OptimizeMesh.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// The placement rule written out over plain columns: every position, the lowest top, then the leftmost.
bool PlaceByColumnScan(int w, int h, int height, std::vector<int>& columns, glm::ivec2& position)
{
    const int width = int(columns.size());
    // Starting at height means a window whose top is already there is not taken; bestX stays -1
    // when no position qualifies, as when w is wider than the columns.
    int best = height;
    int bestX = -1;
    for (int x = 0; x + w <= width; ++x) {
        const int top = *std::max_element(columns.begin() + x, columns.begin() + x + w);
        // The strict comparison keeps the leftmost of equal tops. With columns 3 1 1 2 0 0 0 5 and
        // w = 2 the window tops are 3, 1, 2, 2, 0, 0, 5, so x = 4 wins over x = 5.
        if (top < best) {
            best = top;
            bestX = x;
        }
    }
    if (bestX < 0 || best + h > height)
        return false;
    // The whole window rises to the cell's top, so lower columns under the cell are lost as gaps:
    // 1 2 0 3 with a 3 x 1 cell at height 2 becomes 3 3 3 3.
    std::fill(columns.begin() + bestX, columns.begin() + bestX + w, best + h);
    position = glm::ivec2(bestX, best);
    return true;
}

std::vector<sChart> MakeCharts(const std::vector<glm::vec2>& sizes)
{
    std::vector<sChart> charts(sizes.size());
    for (size_t index = 0; index < sizes.size(); ++index) {
        charts[index].size = sizes[index];
        // The scale search sorts the charts in place, so owner keeps the index a chart had here.
        charts[index].owner = uint32_t(index);
    }
    return charts;
}

TEST(AtlasPacking, SkylinePutsACellAtTheLowestTopThenTheLeftmost)
{
    const struct
    {
        const char* name;
        std::vector<int> columns;
        int w, h, height;
        bool placed;
        glm::ivec2 position;
        std::vector<int> after;
    } rows[] = {
        {"lowestTopWins", {3, 1, 1, 2, 0, 0, 0, 5}, 2, 1, 10, true, {4, 0}, {3, 1, 1, 2, 1, 1, 0, 5}},
        {"leftmostAmongEqualTops", {2, 0, 0, 2, 0, 0}, 2, 3, 10, true, {1, 0}, {2, 3, 3, 2, 0, 0}},
        {"windowSpansRuns", {1, 2, 0, 3}, 3, 1, 10, true, {0, 2}, {3, 3, 3, 3}},
        {"tooWide", {0, 0, 0}, 4, 1, 10, false, {0, 0}, {0, 0, 0}},
        {"tooHighFromTheLowestTop", {4, 6, 5}, 1, 7, 10, false, {0, 0}, {4, 6, 5}},
        {"exactlyFills", {4, 6, 5}, 1, 6, 10, true, {0, 4}, {10, 6, 5}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sSkyline skyline = MakeSkyline(row.columns);
        // The rows that do not fit expect this same (0, 0) and unchanged columns: a failed
        // placement must leave no trace.
        glm::ivec2 position(0, 0);
        EXPECT_EQ(PlaceOnSkyline(row.w, row.h, row.height, skyline, position), row.placed);
        EXPECT_EQ(position, row.position);
        EXPECT_EQ(ColumnHeights(skyline), row.after);
    }
}

TEST(AtlasPacking, SkylineRunsPlaceLikeTheColumnScan)
{
    std::mt19937 random(41);
    for (int trial = 0; trial < 20; ++trial) {
        const int width = 1 + int(random() % 40);
        const int height = 60;
        std::vector<int> columns(size_t(width), 0);
        sSkyline skyline = MakeSkyline(width);
        for (int cell = 0; cell < 60; ++cell) {
            const int w = 1 + int(random() % 12);
            const int h = 1 + int(random() % 8);
            glm::ivec2 expected(-1), actual(-1);
            const bool fits = PlaceByColumnScan(w, h, height, columns, expected);
            ASSERT_EQ(PlaceOnSkyline(w, h, height, skyline, actual), fits) << "trial " << trial << " cell " << cell;
            if (fits) {
                ASSERT_EQ(actual, expected) << "trial " << trial << " cell " << cell;
            }
            // Compared after a failed cell too, since a skyline changed by it would misplace the
            // cells that follow.
            ASSERT_EQ(ColumnHeights(skyline), columns);
        }
    }
}

TEST(AtlasPacking, ScaleSearchPlacesEveryChartInsideWithoutOverlap)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> length(0.1f, 3.0f);
    std::vector<glm::vec2> sizes(300);
    for (glm::vec2& size : sizes)
        size = glm::vec2(length(random), length(random));
    std::vector<sChart> charts = MakeCharts(sizes);
    const int side = 256;
    const int margin = 1;
    std::vector<std::pair<float, bool>> tries;
    sBakeOptions options;
    options.packingTried = [&tries](float tried, bool fits) { tries.emplace_back(tried, fits); };
    const float scale = FindAtlasScale(charts, side, side, margin, options);
    ASSERT_GT(scale, 0.0f);
    // Halvings until one fits, ten bisection steps, and the fitting scale again when the last step failed.
    ASSERT_GE(tries.size(), 11u);
    // The cells below are computed from the returned scale, so the last packing tried must be the
    // one at that scale.
    EXPECT_EQ(tries.back(), std::make_pair(scale, true));
    EXPECT_TRUE(std::is_sorted(charts.begin(), charts.end(),
                               [](const sChart& a, const sChart& b) { return a.size.y > b.size.y; }));
    std::vector<int> owners(side * side, -1);
    for (const sChart& chart : charts) {
        // The margin lies on both sides of the chart inside its cell: scale 10 and width 1.25 give
        // 2 + ceil(12.5) = 15 texels.
        const int w = 2 * margin + int(std::ceil(scale * chart.size.x));
        const int h = 2 * margin + int(std::ceil(scale * chart.size.y));
        ASSERT_LE(chart.x + w, side);
        ASSERT_LE(chart.y + h, side);
        for (int y = chart.y; y < chart.y + h; ++y) {
            for (int x = chart.x; x < chart.x + w; ++x) {
                ASSERT_EQ(owners[size_t(y * side + x)], -1) << "charts " << chart.owner << " overlap at " << x;
                owners[size_t(y * side + x)] = int(chart.owner);
            }
        }
    }
    // Twice the scale is more than any search step: it cannot fit.
    EXPECT_FALSE(PackCharts(charts, side, side, margin, 2.0f * scale));
}

TEST(AtlasPacking, ScaleSearchEdges)
{
    std::vector<sChart> none;
    // Without charts nothing limits the scale and it is 1; the 0 expected below stands for no
    // scale found.
    EXPECT_EQ(FindAtlasScale(none, 256, 256, 1), 1.0f);
    EXPECT_TRUE(PackCharts(none, 256, 256, 1, 1.0f));

    // A margin of 1 makes every cell at least 3 texels a side: at most four fit into 8 x 8.
    std::vector<sChart> many = MakeCharts(std::vector<glm::vec2>(100, glm::vec2(1.0f)));
    // Shrinking cannot help, since the margins alone overfill the atlas, so the search has to give
    // up rather than halve for ever.
    EXPECT_EQ(FindAtlasScale(many, 8, 8, 1), 0.0f);

    // Set before the search begins, so even one small chart that would fit gives 0.
    std::atomic<bool> cancel{true};
    sBakeOptions options;
    options.cancel = &cancel;
    std::vector<sChart> one = MakeCharts({glm::vec2(1.0f)});
    EXPECT_EQ(FindAtlasScale(one, 256, 256, 1, options), 0.0f);
}

// Charts of equal height, and one geometry's charts, keep the order they were made in, so the atlas does not
// depend on where the sort's implementation happens to put them.
TEST(AtlasPacking, SortsKeepTheOrderOfEqualCharts)
{
    // The charts of height 2 come first as 1 and 3, then those of height 1 as 0, 2 and 4. Their
    // widths are in mixed order, so a tie broken by width would show.
    std::vector<sChart> charts = MakeCharts({{1.0f, 1.0f}, {0.5f, 2.0f}, {2.0f, 1.0f}, {0.25f, 2.0f}, {1.5f, 1.0f}});
    ASSERT_GT(FindAtlasScale(charts, 64, 64, 1), 0.0f);
    std::vector<uint32_t> owners;
    for (const sChart& chart : charts)
        owners.push_back(chart.owner);
    EXPECT_EQ(owners, (std::vector<uint32_t>{1, 3, 0, 2, 4}));

    for (size_t index = 0; index < charts.size(); ++index) {
        // x is borrowed as a label for the order before grouping: owners 0 1 0 1 0 must come out
        // as 0, 2, 4 and then 1, 3.
        charts[index].x = int(index);
        charts[index].owner = uint32_t(index % 2);
    }
    GroupChartsByOwner(charts);
    std::vector<int> made;
    for (const sChart& chart : charts)
        made.push_back(chart.x);
    EXPECT_EQ(made, (std::vector<int>{0, 2, 4, 1, 3}));
}

// An unwelded cube, one triangle's corners each its own vertex, whose UV sets and skin follow the position, and a
// degenerate triangle at the end.
sGeometryData MakeSkinnedSoupCube()
{
    const sGeometryData cube = MakeFlatCube();
    sGeometryData soup;
    for (const uint32_t index : cube.indices)
        soup.vertices.push_back(cube.vertices[index]);
    for (const glm::vec3 position : {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(2, 0, 0)})
        soup.vertices.push_back({position, glm::vec3(0, 0, 1)});
    for (uint32_t index = 0; index < soup.vertices.size(); ++index) {
        const glm::vec3 p = soup.vertices[index].position;
        soup.indices.push_back(index);
        // Values that depend on the position alone agree wherever corners of a face meet, so
        // welding those corners loses nothing.
        soup.uvSets[0].push_back(glm::vec2(p.x + p.z, p.y));
        soup.uvSets[1].push_back(glm::vec2(p.z, 2.0f * p.x));
        sVertexSkinning skin;
        // Cube corners at x = -0.5 and 0.5 get joints 6 and 10, and their y gives weights 0 and 1,
        // so a skin taken from the wrong corner can be noticed.
        skin.joints[0] = int32_t(p.x * 4.0f + 8.0f);
        skin.weights[0] = 0.5f + p.y;
        soup.skin.push_back(skin);
    }
    soup.bindMatrix = glm::scale(glm::mat4(1.0f), glm::vec3(3.0f));
    return soup;
}

TEST(AtlasPacking, RebuildWritesAtlasCoordinatesAndKeepsEachCornersSource)
{
    const sGeometryData before = MakeSkinnedSoupCube();
    // As the baker welds: positions and normals only.
    sGeometryData after;
    // Only indices and vertices are copied, so the UV sets and skin checked at the end have to
    // come from before.
    after.indices = before.indices;
    after.vertices = before.vertices;
    OptimizeMesh(after, false);
    std::vector<sChart> charts;
    sBakeCounters counters;
    const glm::mat4 world = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(4, 0, 0)), 0.3f, glm::vec3(0, 0, 1));
    ASSERT_TRUE(BuildCharts(charts, after, before.indices, world, 0, {}, counters));
    const int side = 64;
    const float scale = FindAtlasScale(charts, side, side, 1);
    ASSERT_GT(scale, 0.0f);
    GroupChartsByOwner(charts);
    size_t placedCount = 0;
    RebuildInAtlas(after, before, charts.data(), charts.size(), side, scale, [&placedCount](const sChart& chart) {
        ++placedCount;
        for (const sChartTriangle& triangle : chart.border) {
            EXPECT_LE(triangle.uvMin.x, triangle.uvMax.x);
        }
    });
    EXPECT_EQ(placedCount, 6u);

    ASSERT_EQ(after.indices.size(), 36u);  // the degenerate triangle is dropped
    EXPECT_EQ(after.vertices.size(), 24u); // a face's corners weld back; its edges are chart seams
    // Set 3 receives the atlas coordinates, one per vertex; set 2, empty in the source, stays
    // empty.
    ASSERT_EQ(after.uvSets[3].size(), after.vertices.size());
    for (const glm::vec2& uv : after.uvSets[3]) {
        EXPECT_GE(std::min(uv.x, uv.y), 0.0f);
        EXPECT_LE(std::max(uv.x, uv.y), 1.0f);
    }
    EXPECT_TRUE(after.uvSets[2].empty());
    EXPECT_EQ(after.bindMatrix, before.bindMatrix);
    // The dropped triangle was the last one, so corner numbers still match between the two index
    // buffers without a shift.
    for (size_t corner = 0; corner < after.indices.size(); ++corner) {
        const uint32_t rebuilt = after.indices[corner];
        const uint32_t source = before.indices[corner];
        ASSERT_EQ(after.vertices[rebuilt].position, before.vertices[source].position) << corner;
        EXPECT_EQ(after.uvSets[0][rebuilt], before.uvSets[0][source]) << corner;
        EXPECT_EQ(after.uvSets[1][rebuilt], before.uvSets[1][source]) << corner;
        EXPECT_EQ(std::memcmp(&after.skin[rebuilt], &before.skin[source], sizeof(sVertexSkinning)), 0) << corner;
    }
}

} // namespace
