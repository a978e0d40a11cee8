/*
 * Computes the shift of one accumulation frame inside the pixel and adds it to a projection, so
 * that averaging the frames smooths edges.
 */
#include "render/viewport/FrameJitter.h"

namespace {

constexpr float GridPositions[4] = {0.375f, 0.625f, 0.125f, 0.875f};

} // namespace

glm::vec2 FrameJitterOffset(uint32_t frame, int width, int height)
{
    // The low two bits pick x, the next two y: frame 6 takes 0.125 and 0.625, or -0.75 / width and
    // 0.25 / height.
    return glm::vec2((2.0f * GridPositions[frame & 3u] - 1.0f) / float(width > 0 ? width : 1),
                     (2.0f * GridPositions[(frame >> 2) & 3u] - 1.0f) / float(height > 0 ? height : 1));
}

glm::mat4 JitterProjection(const glm::mat4& projection, uint32_t frame, int width, int height)
{
    const glm::vec2 offset = FrameJitterOffset(frame, width, height);
    glm::mat4 jittered = projection;
    // Column 2 is multiplied by view-space z, which a perspective divide cancels, so the shift is
    // equal at every depth.
    jittered[2][0] += offset.x;
    jittered[2][1] += offset.y;
    return jittered;
}
