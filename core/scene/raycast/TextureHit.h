#pragma once

#include <glm/glm.hpp>

class TextureImpl;
struct sRayHit;

// Where a texture is read at a ray hit, as the renderer reads it on the GPU (the scene's transmission tracing
// samples the working picture there, v = 0 at its bottom row). The working picture holds only the cropped part,
// so the crop is not applied here.

// The hit geometry's UV set named by the texture's mapping, at the hit triangle and barycentrics; (0, 0) when
// the record names no geometry.
glm::vec2 GetHitTexCoord(const TextureImpl& texture, const sRayHit& hit);
// The hit's texture coordinate through the texture matrix and the wrap of each axis.
glm::vec2 GetMappedHitTexCoord(const TextureImpl& texture, const sRayHit& hit);
// A texture coordinate through the texture matrix (when set), then wrapped: u by wrap x and v by wrap y, each
// 0 Repeat, 1 Clamp into [0, 1], 2 Mirror.
glm::vec2 MapTexCoord(const TextureImpl& texture, const glm::vec2& uv);
