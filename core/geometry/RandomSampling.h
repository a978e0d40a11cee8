#pragma once

#include <glm/glm.hpp>

#include <random>

// Pseudo-random draws from a Mersenne Twister the caller owns, so that a seeded engine gives the same
// sequence on every run and every platform.

// A float in [0, 1) made of the engine's 24 highest bits: one engine output per call; the largest value is
// 1 - 2^-24, never 1.
float UniformFloat(std::mt19937& engine);

// A point in the unit ball by rejection: components low + (high - low) * UniformFloat, drawn x, y, z, again
// until x^2 + y^2 + z^2 <= 1. The points are evenly spread over the part of the ball inside the cube
// [low, high)^3: (-1, 1) covers the whole ball, (0, 1) its positive octant.
// Requires low <= high and a cube that reaches into the ball; otherwise it never returns.
glm::vec3 RandomPointInBall(std::mt19937& engine, float low, float high);

// The same in the unit disk, drawn x, y.
glm::vec2 RandomPointInDisk(std::mt19937& engine, float low, float high);
