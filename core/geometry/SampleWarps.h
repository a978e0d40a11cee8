#pragma once

#include <glm/glm.hpp>

class Sampler;

// Warps from the unit square to other domains. Each draws two successive sampler.Next1D() values, u1 first
// then u2, and keeps their distribution: evenly spread numbers give evenly spread points. The warps differ in
// which number drives the angle, so swapping samplers' dimensions changes the pattern.

// A point in the unit disk by the concentric map, which keeps the strata of the square as rings and sectors:
// a = 2 u2 - 1 runs along x and b = 2 u1 - 1 along y; (0.5, 0.5) goes to the centre.
glm::vec2 ConcentricSampleDisk(Sampler& sampler);

// A point in the unit disk: radius sqrt(u2), angle 2 pi u1 from +X toward +Y.
glm::vec2 UniformSampleDisk(Sampler& sampler);

// A unit vector with z >= 0: z = u2, angle 2 pi u1 about +Z from +X.
glm::vec3 UniformSampleHemisphere(Sampler& sampler);

// A unit vector: z = 1 - 2 u1, angle 2 pi u2 about +Z from +X.
glm::vec3 UniformSampleSphere(Sampler& sampler);

// Barycentric weights (b0, b1) of a point in a triangle, b2 = 1 - b0 - b1: b0 = 1 - sqrt(u2),
// b1 = sqrt(u2) u1.
glm::vec2 UniformSampleTriangle(Sampler& sampler);
