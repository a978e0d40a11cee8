/*
 * Checks the step from atlas triangles to texel frames without a scene. Rasterize fills an
 * sTexelGrid with owners, positions and surface frames, and TexelFrameRows turns covered texels
 * into lifted positions with footprints towards their neighbours. Triangles and charts are built
 * by hand on grids of 8 x 8 or less, so expected values follow from texel centres at (column +
 * 0.5) / width and (row + 0.5) / height. RayReachOf is tested alone, as it needs just a bounding
 * box.
 */
#include "tools/LightmapTexels.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

constexpr float Tolerance = 1e-5f;

// A triangle of the atlas (uv in [0, 1]) at the world corners, every corner with the given normal.
sChartTriangle MakeAtlasTriangle(std::array<glm::vec2, 3> uv, std::array<glm::vec3, 3> corners,
                                 const glm::vec3& normal = glm::vec3(0.0f, 0.0f, 1.0f))
{
    sChartTriangle triangle;
    triangle.uv = uv;
    // Bounds are taken per component: uv (0, 0), (1, 0), (0, 1) give (0, 0) and (1, 1), and the
    // upper one is no corner of the triangle.
    triangle.uvMin = glm::min(glm::min(uv[0], uv[1]), uv[2]);
    triangle.uvMax = glm::max(glm::max(uv[0], uv[1]), uv[2]);
    for (int corner = 0; corner < 3; ++corner)
        triangle.corners[size_t(corner)] = {corners[size_t(corner)], normal};
    return triangle;
}

// The chart holds no triangles; tests pass them to Rasterize beside it or fill them in for
// RasterizeChart. Its u axis is the direction texel tangents are derived from.
sChart MakeChart(uint32_t owner)
{
    sChart chart;
    chart.owner = owner;
    chart.uAxis = glm::vec3(1.0f, 0.0f, 0.0f);
    chart.vAxis = glm::vec3(0.0f, 1.0f, 0.0f);
    return chart;
}

// Owner 0 is a real owner, so coverage is tested against NoTexelOwner and not against zero.
int CoveredCount(const sTexelGrid& grid)
{
    int count = 0;
    for (const sTexel& texel : grid.texels)
        count += texel.owner != NoTexelOwner ? 1 : 0;
    return count;
}

// The lower left half of the atlas, at world height z.
sChartTriangle LowerLeftHalf(float z)
{
    return MakeAtlasTriangle({glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1)},
                             {glm::vec3(0, 0, z), glm::vec3(1, 0, z), glm::vec3(0, 1, z)});
}

// Draws one half twice, at heights 0 and 5 with owners 3 and 4. If the later triangle won, the
// probed texel would show owner 4 and z = 5.
TEST(LightmapTexels, TheFirstTriangleOverATexelKeepsIt)
{
    sTexelGrid grid(8, 8);
    Rasterize(grid, {LowerLeftHalf(0.0f)}, MakeChart(3));
    const int covered = CoveredCount(grid);
    // Centres on or below the diagonal: 8 + 7 + ... + 1.
    EXPECT_EQ(covered, 36);
    Rasterize(grid, {LowerLeftHalf(5.0f)}, MakeChart(4));
    EXPECT_EQ(CoveredCount(grid), covered);
    // Row 1, column 2. Atlas and world x and y coincide in this triangle, so the texel's centre is
    // also its surface position.
    const sTexel& texel = grid.At(1, 2);
    EXPECT_EQ(texel.owner, 3u);
    EXPECT_FLOAT_EQ(texel.surfacePosition.x, 2.5f / 8.0f);
    EXPECT_FLOAT_EQ(texel.surfacePosition.y, 1.5f / 8.0f);
    EXPECT_EQ(texel.surfacePosition.z, 0.0f);
    // (p2 - p0) x (p1 - p0)
    EXPECT_EQ(texel.faceNormal, glm::vec3(0.0f, 0.0f, -1.0f));
}

// The uv edges (0.5, 0.5) and (1, 1) give 0.5 * 1 - 0.5 * 1 = 0, which leaves nothing to divide by
// for barycentric coordinates.
TEST(LightmapTexels, AZeroDeterminantWritesNothing)
{
    sTexelGrid grid(8, 8);
    // Corners on one line of the atlas, though apart in the world.
    Rasterize(grid,
              {MakeAtlasTriangle({glm::vec2(0, 0), glm::vec2(0.5f, 0.5f), glm::vec2(1, 1)},
                                 {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)})},
              MakeChart(0));
    EXPECT_EQ(CoveredCount(grid), 0);
}

// The corner normals lean away from the flat triangle's own normal, so the frame must come from
// them and not from the face.
TEST(LightmapTexels, TheSurfaceFrameIsOrthonormalWithTheChartsUAxisAsTangent)
{
    sTexelGrid grid(4, 4);
    const glm::vec3 tilted = glm::normalize(glm::vec3(0.5f, 0.2f, 1.0f));
    Rasterize(grid,
              {MakeAtlasTriangle({glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1)},
                                 {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)}, tilted)},
              MakeChart(0));
    ASSERT_TRUE(grid.IsCovered(0, 0));
    const sTexel& texel = grid.At(0, 0);
    const glm::vec3 uAxis(1.0f, 0.0f, 0.0f);
    // Removes the part of the u axis along the normal, which leaves a tangent in the surface
    // plane.
    const glm::vec3 expectedTangent = glm::normalize(uAxis - glm::dot(tilted, uAxis) * tilted);
    for (const glm::vec3& axis : {texel.surfaceNormal, texel.surfaceTangent, texel.surfaceBitangent})
        EXPECT_NEAR(glm::length(axis), 1.0f, Tolerance);
    EXPECT_NEAR(glm::dot(texel.surfaceNormal, texel.surfaceTangent), 0.0f, Tolerance);
    EXPECT_NEAR(glm::dot(texel.surfaceNormal, texel.surfaceBitangent), 0.0f, Tolerance);
    EXPECT_NEAR(glm::dot(texel.surfaceTangent, texel.surfaceBitangent), 0.0f, Tolerance);
    EXPECT_NEAR(glm::length(texel.surfaceTangent - expectedTangent), 0.0f, Tolerance);
    EXPECT_NEAR(glm::length(texel.surfaceNormal - tilted), 0.0f, Tolerance);
    // The order of the cross product fixes the handedness; swapped operands would negate the
    // bitangent.
    EXPECT_NEAR(glm::length(texel.surfaceBitangent - glm::cross(tilted, expectedTangent)), 0.0f, Tolerance);
}

TEST(LightmapTexels, ACancelledChartWritesNothing)
{
    sChart chart = MakeChart(0);
    chart.triangles = {LowerLeftHalf(0.0f)};
    std::atomic<bool> cancel{true};
    sBakeOptions options;
    options.cancel = &cancel;
    sTexelGrid grid(8, 8);
    EXPECT_FALSE(RasterizeChart(grid, chart, options));
    EXPECT_EQ(CoveredCount(grid), 0);
}

// The expected length is a fifth of the diagonal over x and y, but at least 1: 0.2 * sqrt(20² +
// 20²) = 5.656854, while the unit box would give 0.28 and gets 1. The height of 1000 adds nothing.
TEST(LightmapTexels, RayReachDependsOnTheBoxesWidthAndDepthOnly)
{
    const struct
    {
        const char* name;
        sBoundingBox box;
        float length;
    } rows[] = {
        {"empty: the box from -10 to 10", sBoundingBox(), 5.656854f},
        {"tall and narrow", {glm::vec3(0.0f, 0.0f, 0.0f), glm::vec3(10.0f, 10.0f, 1000.0f)}, 2.828427f},
        {"small", {glm::vec3(0.0f), glm::vec3(1.0f)}, 1.0f},
    };
    for (const auto& row : rows) {
        const sRayReach reach = RayReachOf(row.box);
        EXPECT_NEAR(reach.length, row.length, Tolerance) << row.name;
        EXPECT_NEAR(reach.offset, 0.001f * row.length, Tolerance * 0.001f) << row.name;
    }
}

// Footprints point at the covered neighbours and are zero beside uncovered ones and at the grid's edge.
TEST(LightmapTexels, FootprintsReachCoveredNeighboursOnly)
{
    sTexelGrid grid(3, 3);
    // Positions equal (column, row, 0), so neighbours lie one unit apart and footprints come out
    // as unit axes.
    const auto cover = [&grid](int row, int column) {
        sTexel& texel = grid.At(row, column);
        texel.owner = 0;
        texel.surfacePosition = glm::vec3(float(column), float(row), 0.0f);
        texel.surfaceNormal = texel.faceNormal = glm::vec3(0.0f, 0.0f, 1.0f);
        texel.surfaceTangent = glm::vec3(1.0f, 0.0f, 0.0f);
        texel.surfaceBitangent = glm::vec3(0.0f, 1.0f, 0.0f);
    };
    cover(1, 1);
    cover(1, 2);
    cover(0, 1);
    const std::vector<sTexelRelocation> raised = {
        sTexelRelocation(glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 2.0f)))};
    TexelFrameRows rows(grid, 0.5f, raised);
    const sTexelFrame frame = rows.Row(1)[1];
    // Moved up by 2, then off the surface by the offset.
    EXPECT_EQ(frame.position, glm::vec3(1.0f, 1.0f, 2.5f));
    // Minus footprints run from the neighbour to the texel and plus footprints from the texel to
    // the neighbour. The covered texel in row 0 gives (1, 1, 0) - (1, 0, 0) = (0, 1, 0); column 0
    // and row 2 are uncovered and give zero.
    EXPECT_EQ(frame.dUMinus, glm::vec3(0.0f));
    EXPECT_EQ(frame.dUPlus, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(frame.dVMinus, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(frame.dVPlus, glm::vec3(0.0f));
    // Column 2 is the last of the grid, so there is no texel to its right to read.
    const sTexelFrame edge = rows.Row(1)[2];
    EXPECT_EQ(edge.dUPlus, glm::vec3(0.0f));
    EXPECT_EQ(edge.dUMinus, glm::vec3(1.0f, 0.0f, 0.0f));
}

} // namespace
