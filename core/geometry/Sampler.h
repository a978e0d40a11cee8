#pragma once

#include <glm/glm.hpp>

#include <cstdint>

// The largest float below 1, 1 - 2^-24; the quasi-random samplers clamp every value to it.
constexpr float OneMinusEpsilon = 0x1.fffffep-1f;

// A source of well-distributed numbers in [0, 1) for the core's integrators. The caller announces the size of
// the image or grid it fills, starts each sample of each pixel, and then draws one-, two- or three-dimensional
// values from consecutive dimensions of that sample: every component of a value uses up one dimension, so
// Next2D gives what two calls of Next1D would. Samplers hold state and are not shared between threads.
class Sampler
{
public:
    virtual ~Sampler();

    // The size of the image or grid being sampled. Does nothing unless a sampler needs it.
    virtual void SetResolution(int width, int height);
    // Begins sample sampleIndex of pixel (x, y). Does nothing unless a sampler needs it.
    virtual void StartPixelSample(int x, int y, uint64_t sampleIndex);

    // Each component lies in [0, 1).
    virtual float Next1D() = 0;
    virtual glm::vec2 Next2D() = 0;
    virtual glm::vec3 Next3D() = 0;
};
