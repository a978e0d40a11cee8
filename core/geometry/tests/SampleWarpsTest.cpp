/*
 * Checks the warps that turn two numbers from the unit square into points on a disk, hemisphere,
 * sphere or triangle. Calls go through the Warp helper, which feeds a chosen pair to a
 * ScriptedSampler and confirms that both numbers were used. Tables pin down which number steers
 * which coordinate, then SquareGrid sweeps the square to test that points stay in their domain and
 * that equal areas receive equal shares.
 */
#include "geometry/SampleWarps.h"

#include "GlmTestHelpers.h"
#include "ScriptedSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float Tolerance = 1e-5f;
// The largest float below 1, the most a sampler hands out.
constexpr float AlmostOne = 0.99999994f;

// The coordinate size of a point on the unit circle at 45 degrees.
const float HalfRoot2 = std::sqrt(0.5f);
// The horizontal radius on the unit sphere at height 0.5, since sqrt(1 - 0.25) is about 0.866.
const float Cos30 = std::sqrt(3.0f) / 2.0f;

struct Warp2Row
{
    const char* name;
    float u1;
    float u2;
    glm::vec2 expected;
};

struct Warp3Row
{
    const char* name;
    float u1;
    float u2;
    glm::vec3 expected;
};

// Every (u1, u2) at the centres of a gridSize x gridSize grid over the unit square, plus its edges.
std::vector<glm::vec2> SquareGrid(int gridSize)
{
    std::vector<glm::vec2> points;
    for (int i = 0; i < gridSize; ++i) {
        for (int j = 0; j < gridSize; ++j)
            points.emplace_back((float(i) + 0.5f) / float(gridSize), (float(j) + 0.5f) / float(gridSize));
    }
    // Nine more points, so a grid of 32 yields 1033 in all. They reach the extreme inputs, which
    // cell centres never touch.
    const float edges[] = {0.0f, 0.5f, AlmostOne};
    for (float u1 : edges) {
        for (float u2 : edges)
            points.emplace_back(u1, u2);
    }
    return points;
}

// Point is deduced from the warp's return type, so the same helper serves the 2D and 3D warps.
template <typename Point>
Point Warp(Point (*warp)(Sampler&), float u1, float u2)
{
    ScriptedSampler sampler({u1, u2});
    const Point point = warp(sampler);
    // Catches a warp that draws too few numbers. One that draws too many is reported by the
    // ScriptedSampler itself, whose count stays at 2.
    EXPECT_EQ(sampler.DrawnCount(), 2u);
    return point;
}

} // namespace

TEST(SampleWarps, ConcentricSampleDiskSendsU2AlongXAndU1AlongY)
{
    // The square is stretched to run from -1 to 1, so 0.75 lands at 0.5. The corner (-1, -1) is
    // pulled in to the rim along its diagonal.
    const Warp2Row rows[] = {
        {"centre", 0.5f, 0.5f, {0, 0}},
        {"highU2IsPlusX", 0.5f, AlmostOne, {1, 0}},
        {"highU1IsPlusY", AlmostOne, 0.5f, {0, 1}},
        {"lowU2IsMinusX", 0.5f, 0.0f, {-1, 0}},
        {"lowU1IsMinusY", 0.0f, 0.5f, {0, -1}},
        {"cornerStaysOnTheDiagonal", 0.0f, 0.0f, {-HalfRoot2, -HalfRoot2}},
        {"halfwayOutAlongX", 0.5f, 0.75f, {0.5f, 0}},
    };
    for (const Warp2Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(ComponentsNear(Warp(ConcentricSampleDisk, row.u1, row.u2), row.expected, Tolerance));
    }
}

TEST(SampleWarps, UniformSampleDiskTakesTheAngleFromU1)
{
    // The radius is the square root of u2, so 0.25 gives 0.5, and u1 = 0.5 is half a turn, which
    // points it along minus x.
    const Warp2Row rows[] = {
        {"centre", 0.3f, 0.0f, {0, 0}},
        {"rimAtAQuarterTurn", 0.25f, AlmostOne, {0, 1}},
        {"halfRadiusAtAHalfTurn", 0.5f, 0.25f, {-0.5f, 0}},
    };
    for (const Warp2Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(ComponentsNear(Warp(UniformSampleDisk, row.u1, row.u2), row.expected, Tolerance));
    }
}

TEST(SampleWarps, UniformSampleHemisphereTakesTheHeightFromU2)
{
    const Warp3Row rows[] = {
        {"horizonAtAQuarterTurn", 0.25f, 0.0f, {0, 1, 0}},
        {"halfwayUpTowardX", 0.0f, 0.5f, {Cos30, 0, 0.5f}},
    };
    for (const Warp3Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(ComponentsNear(Warp(UniformSampleHemisphere, row.u1, row.u2), row.expected, Tolerance));
    }
}

TEST(SampleWarps, UniformSampleSphereTakesTheHeightFromU1)
{
    // The height falls from 1 to -1 as u1 rises: 0.25 gives 1 - 2 * 0.25 = 0.5. The angle comes
    // from u2, the reverse of the hemisphere's order.
    const Warp3Row rows[] = {
        {"northPole", 0.0f, 0.3f, {0, 0, 1}},
        {"equatorAtAQuarterTurn", 0.5f, 0.25f, {0, 1, 0}},
        {"halfwayUpAtAHalfTurn", 0.25f, 0.5f, {-Cos30, 0, 0.5f}},
        {"nearlySouthPole", AlmostOne, 0.0f, {0, 0, -1}},
    };
    for (const Warp3Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The looser tolerance is for the south pole row: a height about 2^-23 above -1 still
        // leaves a horizontal radius near 2^-11, or 0.0005, well over Tolerance.
        EXPECT_TRUE(ComponentsNear(Warp(UniformSampleSphere, row.u1, row.u2), row.expected, 1e-3f));
    }
}

TEST(SampleWarps, UniformSampleTriangleGivesBarycentricWeights)
{
    // The result holds the weights of vertices 0 and 1, and vertex 2 gets the remainder. For u2 =
    // 0.25 the root is 0.5, so the weights are 1 - 0.5 = 0.5 and 0.5 * 0.5 = 0.25.
    const Warp2Row rows[] = {
        {"lowU2IsVertexZero", 0.8f, 0.0f, {1, 0}},
        {"quarterU2HalfwayAcross", 0.5f, 0.25f, {0.5f, 0.25f}},
        {"highU2LowU1IsVertexTwo", 0.0f, AlmostOne, {0, 0}},
        {"highU2HighU1IsVertexOne", AlmostOne, AlmostOne, {0, 1}},
    };
    for (const Warp2Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(ComponentsNear(Warp(UniformSampleTriangle, row.u1, row.u2), row.expected, Tolerance));
    }
}

TEST(SampleWarps, PointsStayInTheirDomain)
{
    for (const glm::vec2& u : SquareGrid(32)) {
        SCOPED_TRACE(::testing::PrintToString(u));
        EXPECT_LE(glm::length(Warp(ConcentricSampleDisk, u.x, u.y)), 1.0f + Tolerance);
        EXPECT_LE(glm::length(Warp(UniformSampleDisk, u.x, u.y)), 1.0f + Tolerance);

        const glm::vec3 hemisphere = Warp(UniformSampleHemisphere, u.x, u.y);
        EXPECT_NEAR(glm::length(hemisphere), 1.0f, Tolerance);
        EXPECT_GE(hemisphere.z, 0.0f);
        EXPECT_NEAR(glm::length(Warp(UniformSampleSphere, u.x, u.y)), 1.0f, Tolerance);

        const glm::vec2 weights = Warp(UniformSampleTriangle, u.x, u.y);
        EXPECT_GE(weights.x, 0.0f);
        EXPECT_GE(weights.y, 0.0f);
        // A sum above 1 would make the third vertex's weight negative.
        EXPECT_LE(weights.x + weights.y, 1.0f + Tolerance);
    }
}

TEST(SampleWarps, EvenlySpreadNumbersGiveEvenlySpreadPoints)
{
    // Each warp keeps area, so the share of a grid landing in a region is the region's share of the domain.
    int concentricInner = 0, diskInner = 0, hemisphereHigh = 0, sphereNorth = 0, triangleNearVertexZero = 0;
    // The nine edge points are counted too, but they are only 9 of 4105, about 0.2 percent, which
    // stays inside the 0.01 tolerance.
    const std::vector<glm::vec2> grid = SquareGrid(64);
    for (const glm::vec2& u : grid) {
        concentricInner += glm::length(Warp(ConcentricSampleDisk, u.x, u.y)) < 0.5f;
        diskInner += glm::length(Warp(UniformSampleDisk, u.x, u.y)) < 0.5f;
        // Area on a sphere is proportional to height, so the part of the hemisphere above z = 0.5
        // is half of it.
        hemisphereHigh += Warp(UniformSampleHemisphere, u.x, u.y).z > 0.5f;
        sphereNorth += Warp(UniformSampleSphere, u.x, u.y).z > 0.0f;
        // The corner triangle of vertex 0 cut off at weight 1/2 holds a quarter of the area.
        triangleNearVertexZero += Warp(UniformSampleTriangle, u.x, u.y).x > 0.5f;
    }
    const float count = float(grid.size());
    EXPECT_NEAR(concentricInner / count, 0.25f, 0.01f);
    EXPECT_NEAR(diskInner / count, 0.25f, 0.01f);
    EXPECT_NEAR(hemisphereHigh / count, 0.5f, 0.01f);
    EXPECT_NEAR(sphereNorth / count, 0.5f, 0.01f);
    EXPECT_NEAR(triangleNearVertexZero / count, 0.25f, 0.01f);
}
