#pragma once

#include <glm/glm.hpp>

#include <cstdint>

// The sub-pixel offset of accumulation frame c (0 to 15) in clip units of a width x height target: the 16 frames
// sample a 4 x 4 grid of positions inside the pixel, whose mean is its centre.
glm::vec2 FrameJitterOffset(uint32_t frame, int width, int height);
// The projection moved by that offset.
glm::mat4 JitterProjection(const glm::mat4& projection, uint32_t frame, int width, int height);
