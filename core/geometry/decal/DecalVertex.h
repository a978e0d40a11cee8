#pragma once

#include "geometry/OrderedFloat.h"

#include "SceneTypes.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>

namespace Decal {

// One vertex of a decal surface: the surface point, its normal and the picture's texture coordinates.
struct Vertex
{
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f};
    glm::vec2 uv{0.0f};
};

static_assert(sizeof(Vertex) == 32, "Decal::Vertex is position, normal and uv, packed");

// The exact identity of a vertex's position and normal, as six words whose lexicographic unsigned order is
// the float order of position x, y, z, then normal x, y, z. -0.0 and +0.0 give the same word and every NaN
// one word above +inf, so that the order stays a strict weak order on any input.
using VertexKey = std::array<uint32_t, 6>;

inline VertexKey MakeVertexKey(const glm::vec3& position, const glm::vec3& normal)
{
    return {OrderedFloatWord(position.x), OrderedFloatWord(position.y), OrderedFloatWord(position.z),
            OrderedFloatWord(normal.x),   OrderedFloatWord(normal.y),   OrderedFloatWord(normal.z)};
}

inline uint64_t HashVertexKey(const VertexKey& key)
{
    // The words folded in pairs, each step ending in SplitMix64's finaliser.
    uint64_t hash = 0;
    for (size_t word = 0; word < key.size(); word += 2) {
        hash ^= (uint64_t(key[word]) << 32 | key[word + 1]) + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
        hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
        hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
        hash ^= hash >> 31;
    }
    return hash;
}

} // namespace Decal
