#pragma once

#include "geometry/decal/DecalVertex.h"

#include <glm/glm.hpp>

#include <vector>

namespace Decal {

// Cuts triangles to a convex polygon in texture space (Sutherland-Hodgman on the uv field).
class PolygonClipper
{
public:
    // The rectangle with corners, in this order, (minX, maxY), (maxX, maxY), (maxX, minY), (minX, minY).
    PolygonClipper(float minX, float minY, float maxX, float maxY);

    // The part of the triangle inside the polygon, in cyclic order with the triangle's winding; empty when
    // nothing is inside. Points on a border count as inside and add no vertex. New vertices interpolate
    // position and uv, and their normal is the interpolated normal normalised (zero when it has no length).
    // Each edge pass starts from the polygon's last vertex, so a triangle wholly inside comes back as
    // (c, a, b).
    std::vector<Vertex> ClipTriangle(const Vertex& a, const Vertex& b, const Vertex& c) const;

private:
    void ClipAgainstEdge(const std::vector<Vertex>& polygon, const glm::vec2& edgeStart, const glm::vec2& edgeEnd,
                         std::vector<Vertex>& clipped) const;

    std::vector<glm::vec2> m_corners;
    // The sign of the turn of the first three corners: the inner side of every edge.
    int m_iOrientation = 0;
};

} // namespace Decal
