/*
 * Turns Mersenne Twister outputs into uniform floats; the vector calls are built on Next1D, so one
 * seed gives one sequence however the calls are mixed.
 */
#include "render/Random.h"

Random::Random(float minimum, float maximum) : Random(std::random_device()(), minimum, maximum) {}

Random::Random(uint32_t seed, float minimum, float maximum)
    : m_generator(seed), m_fMinimum(minimum), m_fMaximum(maximum)
{
}

Random Random::Seeded(uint32_t seed, float minimum, float maximum)
{
    return Random(seed, minimum, maximum);
}

float Random::Next1D()
{
    // 24 bits fill a float's mantissa exactly, so the value never rounds up to 1.
    const float unit = float(m_generator() >> 8) * 0x1p-24f;
    return m_fMinimum + (m_fMaximum - m_fMinimum) * unit;
}

glm::vec2 Random::Next2D()
{
    // Drawn into a local first because C++ leaves the order of function arguments unspecified.
    const float x = Next1D();
    return glm::vec2(x, Next1D());
}

glm::vec3 Random::Next3D()
{
    const float x = Next1D();
    const float y = Next1D();
    return glm::vec3(x, y, Next1D());
}
