#pragma once

#include "geometry/BoundingBox.h"

#include "SceneTypes.h"

#include <glm/glm.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

// The entry checks of the decal library: meshes come from files, pastes and loaders, so a triangle with an
// index past the vertex list or a corner that is not finite is left out instead of trusted.
namespace Decal {

inline bool IsFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Whether the triangle whose three indices start at corner has every index below the vertex count and every
// corner position finite.
inline bool IsUsableTriangle(const std::vector<sVertex>& vertices, const uint32_t* corner)
{
    const size_t count = vertices.size();
    return corner[0] < count && corner[1] < count && corner[2] < count && IsFinite(vertices[corner[0]].position) &&
           IsFinite(vertices[corner[1]].position) && IsFinite(vertices[corner[2]].position);
}

// The box of the finite positions; the empty box when there is none.
inline sBoundingBox FiniteBounds(const std::vector<sVertex>& vertices)
{
    sBoundingBox box;
    for (const sVertex& vertex : vertices) {
        if (IsFinite(vertex.position))
            Grow(box, vertex.position);
    }
    return box;
}

} // namespace Decal
