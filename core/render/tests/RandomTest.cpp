/*
 * Checks that Random's floats keep to their range and follow a std::mt19937 of the same seed, draw
 * for draw.
 */
#include "render/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

TEST(Random, StaysBelowOne)
{
    Random random;
    float largest = 0.0f;
    for (int i = 0; i < 1000000; ++i) {
        const float value = random.Next1D();
        ASSERT_GE(value, 0.0f);
        largest = std::max(largest, value);
    }
    // 24 bits scaled by 2^-24 reach at most 1 - 2^-24, the largest float below 1.
    EXPECT_LE(largest, 1.0f - 0x1p-24f);
}

TEST(Random, ScalesTheTop24BitsAndIgnoresPixels)
{
    Random random = Random::Seeded(1234, 2.0f, 6.0f);
    std::mt19937 generator(1234);
    // Steps the generator on every call, so the checks must follow the draw order; 2 + 4 * u spans
    // 2 to 6.
    const auto expected = [&]() { return 2.0f + 4.0f * (float(generator() >> 8) * 0x1p-24f); };
    EXPECT_EQ(random.Next1D(), expected());
    random.SetResolution(640, 480);
    random.StartPixelSample(3, 4, 5);
    const glm::vec2 pair = random.Next2D();
    EXPECT_EQ(pair.x, expected());
    EXPECT_EQ(pair.y, expected());
    random.StartPixelSample(0, 0, 0);
    const glm::vec3 triple = random.Next3D();
    EXPECT_EQ(triple.x, expected());
    EXPECT_EQ(triple.y, expected());
    EXPECT_EQ(triple.z, expected());
}
