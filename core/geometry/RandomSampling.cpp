#include "geometry/RandomSampling.h"

#include <QtGlobal>

#include <algorithm>

namespace {

// Whether the cube [low, high]^dimensionCount has a point in the unit ball: its point nearest the origin.
bool CubeReachesIntoBall(float low, float high, int dimensionCount)
{
    const float nearest = std::clamp(0.0f, low, high);
    return low <= high && float(dimensionCount) * nearest * nearest <= 1.0f;
}

} // namespace

float UniformFloat(std::mt19937& engine)
{
    // 24 bits fit a float's mantissa exactly, so the product cannot round up to 1.
    return float(engine() >> 8) * (1.0f / 16777216.0f);
}

glm::vec3 RandomPointInBall(std::mt19937& engine, float low, float high)
{
    Q_ASSERT(CubeReachesIntoBall(low, high, 3));
    const float range = high - low;
    for (;;) {
        // Named draws, because the order of arguments in one expression is unspecified.
        const float x = low + range * UniformFloat(engine);
        const float y = low + range * UniformFloat(engine);
        const float z = low + range * UniformFloat(engine);
        if (x * x + y * y + z * z <= 1.0f)
            return glm::vec3(x, y, z);
    }
}

glm::vec2 RandomPointInDisk(std::mt19937& engine, float low, float high)
{
    Q_ASSERT(CubeReachesIntoBall(low, high, 2));
    const float range = high - low;
    for (;;) {
        const float x = low + range * UniformFloat(engine);
        const float y = low + range * UniformFloat(engine);
        if (x * x + y * y <= 1.0f)
            return glm::vec2(x, y);
    }
}
