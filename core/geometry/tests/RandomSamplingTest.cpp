/*
 * Checks random floats and points drawn from a std::mt19937: the exact ends of the float range,
 * the grid the floats lie on, repeatability for equal seeds, and the even spread of ball and disk
 * points. Engines have fixed seeds, so the statistical checks give the same outcome on each run.
 */
#include "geometry/RandomSampling.h"

#include "GlmTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Outputs of the default-seeded engine found by a search: output 7539151 is 0xffffff36, the first whose 24
// highest bits are all set, and output 7604961 is 0x7f, the first whose 24 highest bits are all clear.
constexpr unsigned long long DrawsBeforeHighest = 7539151;
constexpr unsigned long long DrawsBeforeLowest = 7604961;

// The low and high bounds apply to each coordinate, and dimensionCount picks the ball (3) or the
// disk (2).
struct RejectionRow
{
    const char* name;
    int dimensionCount;
    float low;
    float high;
};

} // namespace

TEST(RandomSampling, UniformFloatStopsOneStepShortOfOne)
{
    std::mt19937 engine;
    engine.discard(DrawsBeforeHighest);
    EXPECT_EQ(UniformFloat(engine), 1.0f - std::ldexp(1.0f, -24));

    // Returns the engine to its default seed; without this the second discard would count from
    // where the first draw left off.
    engine.seed();
    engine.discard(DrawsBeforeLowest);
    EXPECT_EQ(UniformFloat(engine), 0.0f);
}

TEST(RandomSampling, UniformFloatLiesOnA24BitGrid)
{
    std::mt19937 engine(3);
    for (int i = 0; i < 10000; ++i) {
        const float value = UniformFloat(engine);
        // Scaling by 2^24 changes only the exponent, so it adds no rounding and a fractional part
        // can only come from the value itself.
        const float steps = value * 16777216.0f;
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        ASSERT_EQ(steps, std::floor(steps)) << value;
    }
}

TEST(RandomSampling, SameSeedGivesTheSameDraws)
{
    std::mt19937 first(42);
    std::mt19937 second(42);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(RandomPointInBall(first, -1.0f, 1.0f), RandomPointInBall(second, -1.0f, 1.0f));
        EXPECT_EQ(RandomPointInDisk(first, -1.0f, 1.0f), RandomPointInDisk(second, -1.0f, 1.0f));
    }
}

TEST(RandomSampling, RejectionSpreadsPointsEvenlyOverTheBallInsideTheCube)
{
    const RejectionRow rows[] = {
        {"wholeBall", 3, -1.0f, 1.0f},
        {"positiveOctant", 3, 0.0f, 1.0f},
        {"wholeDisk", 2, -1.0f, 1.0f},
        {"positiveQuadrant", 2, 0.0f, 1.0f},
    };
    constexpr int DrawCount = 20000;
    for (const RejectionRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::mt19937 engine(5);
        int innerCount = 0;
        float farthest = 0.0f;
        for (int i = 0; i < DrawCount; ++i) {
            // A disk point gets z = 0, so one length computation serves both shapes.
            const glm::vec3 point = row.dimensionCount == 3
                                        ? RandomPointInBall(engine, row.low, row.high)
                                        : glm::vec3(RandomPointInDisk(engine, row.low, row.high), 0.0f);
            for (int axis = 0; axis < row.dimensionCount; ++axis) {
                ASSERT_GE(point[axis], row.low);
                ASSERT_LT(point[axis], row.high);
            }
            const float radius = glm::length(point);
            ASSERT_LE(radius, 1.0f + 1e-6f);
            innerCount += radius < 0.5f;
            farthest = std::max(farthest, radius);
        }
        // Even spread puts 1/4 of a disk's points and 1/8 of a ball's within half the radius, and reaches the rim.
        const float expectedInnerShare = row.dimensionCount == 3 ? 0.125f : 0.25f;
        // With 20000 draws the share has a standard deviation of about 0.003, so 0.01 leaves
        // roughly three of them. By symmetry an octant or quadrant has the same inner share as the
        // whole shape.
        EXPECT_NEAR(float(innerCount) / DrawCount, expectedInnerShare, 0.01f);
        EXPECT_GT(farthest, 0.99f);
    }
}
