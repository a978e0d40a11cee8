#pragma once

#include "geometry/Sampler.h"

#include <cstdint>
#include <random>

// Independent uniform values in [minimum, maximum) from a Mersenne Twister, for effects that want noise rather
// than a well-spread sequence. Pixels and resolution mean nothing to it: SetResolution and StartPixelSample keep
// the base class's do-nothing behaviour.
class Random final : public Sampler
{
public:
    // Seeded once from the platform's nondeterministic source.
    explicit Random(float minimum = 0.0f, float maximum = 1.0f);

    // minimum + (maximum - minimum) v with v the top 24 bits of the next output over 2^24, so at most
    // 1 - 2^-24 of the way to maximum.
    float Next1D() override;
    glm::vec2 Next2D() override;
    glm::vec3 Next3D() override;

    // Implementation only API
    // A fixed seed, so that a test can replay the sequence.
    static Random Seeded(uint32_t seed, float minimum = 0.0f, float maximum = 1.0f);

private:
    Random(uint32_t seed, float minimum, float maximum);

    std::mt19937 m_generator;
    float m_fMinimum;
    float m_fMaximum;
};
