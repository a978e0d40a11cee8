/*
 * Clips a triangle against a rectangle in uv space, one edge at a time. ClipTriangle feeds the
 * output of each pass into the next through two swapped buffers, and ClipAgainstEdge keeps the
 * vertices that are not on the outer side and inserts a new one wherever the outline crosses the
 * edge's line.
 */
#include "geometry/decal/DecalPolygonClipper.h"

#include "geometry/SafeNormalize.h"

#include <cmath>

namespace Decal {

namespace {

float Cross(const glm::vec2& p, const glm::vec2& q)
{
    return p.x * q.y - p.y * q.x;
}

int Sign(float value)
{
    return value > 0.0f ? 1 : value < 0.0f ? -1 : 0;
}

int Side(const glm::vec2& point, const glm::vec2& edgeStart, const glm::vec2& edgeEnd)
{
    // For the edge (0, 1) to (1, 1), the point (0.5, 0.5) gives -1, (0.5, 1.5) gives 1, and a
    // point on the line gives 0.
    return Sign(Cross(edgeEnd - edgeStart, point - edgeEnd));
}

// Where the segment from s0 to s1 crosses the edge's line strictly between its ends; false when it does not,
// or when the two are too near parallel for a stable answer.
bool Intersect(const Vertex& s0, const Vertex& s1, const glm::vec2& edgeStart, const glm::vec2& edgeEnd,
               Vertex& crossing)
{
    const glm::vec2 d = s1.uv - s0.uv;
    const glm::vec2 e = edgeEnd - edgeStart;
    const float denominator = Cross(d, e);
    if (std::abs(denominator) < 1e-4f)
        return false;
    // From uv (0.5, 0.5) to (0.5, 1.5) against the edge (0, 1) to (1, 1), this is -0.5 / -1 = 0.5,
    // so the crossing lies at (0.5, 1).
    const float s = Cross(edgeStart - s0.uv, e) / denominator;
    if (!(s > 0.0f && s < 1.0f))
        return false;
    crossing.position = (1.0f - s) * s0.position + s * s1.position;
    crossing.uv = (1.0f - s) * s0.uv + s * s1.uv;
    crossing.normal = SafeNormalize((1.0f - s) * s0.normal + s * s1.normal);
    return true;
}

} // namespace

PolygonClipper::PolygonClipper(float minX, float minY, float maxX, float maxY)
    : m_corners{{minX, maxY}, {maxX, maxY}, {maxX, minY}, {minX, minY}}
{
    // The unit square's corners turn clockwise, which gives -1; a point on side 1 of an edge is
    // then outside.
    m_iOrientation = Sign(Cross(m_corners[1] - m_corners[0], m_corners[2] - m_corners[1]));
}

std::vector<Vertex> PolygonClipper::ClipTriangle(const Vertex& a, const Vertex& b, const Vertex& c) const
{
    std::vector<Vertex> polygon{a, b, c};
    std::vector<Vertex> clipped;
    const size_t cornerCount = m_corners.size();
    for (size_t edge = 0; edge < cornerCount; ++edge) {
        // The closing edge (last corner to first) comes first.
        const glm::vec2& edgeStart = m_corners[(edge + cornerCount - 1) % cornerCount];
        const glm::vec2& edgeEnd = m_corners[edge];
        ClipAgainstEdge(polygon, edgeStart, edgeEnd, clipped);
        polygon.swap(clipped);
        // ClipAgainstEdge reads the polygon's last vertex, so it must not be given an empty one.
        if (polygon.empty())
            break;
    }
    return polygon;
}

void PolygonClipper::ClipAgainstEdge(const std::vector<Vertex>& polygon, const glm::vec2& edgeStart,
                                     const glm::vec2& edgeEnd, std::vector<Vertex>& clipped) const
{
    clipped.clear();
    const Vertex* previous = &polygon.back();
    int previousSide = Side(previous->uv, edgeStart, edgeEnd);
    if (previousSide != -m_iOrientation)
        clipped.push_back(*previous);
    for (size_t j = 0; j < polygon.size(); ++j) {
        const Vertex& current = polygon[j];
        const int side = Side(current.uv, edgeStart, edgeEnd);
        Vertex crossing;
        // Crossings need ends strictly on opposite sides; an end on the line is kept as a vertex
        // itself, and a crossing there would double it.
        if (previousSide != 0 && side != 0 && previousSide != side &&
            Intersect(*previous, current, edgeStart, edgeEnd, crossing))
            clipped.push_back(crossing);
        // The last vertex went out first.
        if (j + 1 == polygon.size())
            break;
        if (side != -m_iOrientation)
            clipped.push_back(current);
        previous = &current;
        previousSide = side;
    }
}

} // namespace Decal
