/*
 * Generates simple shapes as triangle lists with 16-bit indices. The shape functions that append
 * take the current vertex count as their base before adding anything, so several shapes can share
 * one pair of vectors as long as the total fits 16-bit indices. Cylinder and cone sweep a circle
 * around their axis with a radial frame built on GetPerpendicular, then close it with flat caps;
 * the icosphere splits triangles recursively. The dome differs: it replaces what the vectors held
 * and yields positions without normals.
 */
#include "render/MeshBuilders.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace {

// The directions around an axis: radial(theta) = sin theta w + cos theta u.
struct sRadialFrame
{
    // The axis must have unit length, or w and the circle would be scaled along it. Members are
    // initialised in declaration order, so u has to stay declared before w, which is computed from
    // it. For the axis (0, 0, 1), u is (1, 0, 0) and w is (0, 1, 0), so theta turns
    // counter-clockwise seen from the axis tip.
    explicit sRadialFrame(const glm::vec3& axis) : u(GetPerpendicular(axis)), w(glm::cross(axis, u)) {}
    glm::vec3 operator()(float theta) const { return std::sin(theta) * w + std::cos(theta) * u; }

    glm::vec3 u;
    glm::vec3 w;
};

// The angle in radians at which segment i starts; i equal to segments gives the full turn, which
// the torus uses for its seam. Segments must not be 0.
float SegmentAngle(int i, int segments)
{
    return glm::two_pi<float>() * float(i) / float(segments);
}

// The index the next appended vertex will get, so it must be read before the push. The cast wraps
// at 65536, which limits one vector to that many vertices.
uint16_t VertexBase(const std::vector<sOverlayVertex>& vertices)
{
    return uint16_t(vertices.size());
}

// The segment before i, wrapping to the last.
int PreviousSegment(int i, int segments)
{
    return i == 0 ? segments - 1 : i - 1;
}

void AppendTriangle(std::vector<uint16_t>& indices, int a, int b, int c)
{
    indices.insert(indices.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
}

// The quad between segment i and the one before it of a strip whose segments are vertex pairs from base.
void AppendStripQuad(std::vector<uint16_t>& indices, int base, int i, int segments)
{
    // Segment 0 refers to the last segment, whose vertices a caller's loop has yet to append; the
    // indices are valid once the loop ends. With base 0 and 4 segments, i = 0 gives p = 6 and s =
    // 0, hence the triangles (6, 7, 0) and (0, 7, 1).
    const int p = base + 2 * PreviousSegment(i, segments);
    const int s = base + 2 * i;
    AppendTriangle(indices, p, p + 1, s);
    AppendTriangle(indices, s, p + 1, s + 1);
}

// A flat disc over the circle: its own vertices with the normal, fanned from the first. The fan runs clockwise seen
// along -normal for `reversed` false, so a bottom cap and a top cap of one axis both face outwards.
void AppendCap(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices,
               const std::vector<glm::vec3>& circle, const glm::vec3& normal, bool reversed)
{
    // The cap repeats the circle's positions because its vertices need the flat normal, while
    // those of the side carry a different one; sharing them would smooth the edge.
    const int c = VertexBase(vertices);
    for (const glm::vec3& position : circle)
        vertices.push_back({position, normal});
    // A circle of n points gives n - 2 triangles, and fewer than three points give none. Four
    // points from c = 16 give (16, 17, 18) and (16, 18, 19).
    for (int j = 2; j < int(circle.size()); ++j) {
        if (reversed)
            AppendTriangle(indices, c, c + j, c + j - 1);
        else
            AppendTriangle(indices, c, c + j - 1, c + j);
    }
}

// Splits (a, b, c) depth times, sharing midpoints through the map keyed by the edge's two indices.
void SubdivideTriangle(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices,
                       std::unordered_map<uint32_t, uint16_t>& midpoints, uint16_t a, uint16_t b, uint16_t c, int depth)
{
    // The recursion emits triangles only at the bottom, so the intermediate ones never reach the
    // index list. Zero or a negative depth emits the triangle unchanged.
    if (depth <= 0) {
        AppendTriangle(indices, a, b, c);
        return;
    }
    const auto midpoint = [&](uint16_t from, uint16_t to) {
        // Ordering the two indices makes the key independent of direction, since neighbouring
        // triangles walk their common edge in opposite ways: 3 to 7 and 7 to 3 both give
        // 0x00030007.
        const uint32_t key = (uint32_t(std::min(from, to)) << 16) | std::max(from, to);
        const auto found = midpoints.find(key);
        if (found != midpoints.end())
            return found->second;
        // Normalising pushes the midpoint out to the unit sphere around the origin, where the
        // position is also the normal.
        const glm::vec3 position = glm::normalize(vertices[from].position + vertices[to].position);
        const uint16_t index = VertexBase(vertices);
        vertices.push_back({position, position});
        midpoints.emplace(key, index);
        return index;
    };
    const uint16_t ab = midpoint(a, b);
    const uint16_t bc = midpoint(b, c);
    const uint16_t ca = midpoint(c, a);
    // Three corner triangles and the middle one, each listed in the same turning direction as (a,
    // b, c), so the winding survives every level.
    SubdivideTriangle(vertices, indices, midpoints, a, ab, ca, depth - 1);
    SubdivideTriangle(vertices, indices, midpoints, b, bc, ab, depth - 1);
    SubdivideTriangle(vertices, indices, midpoints, c, ca, bc, depth - 1);
    SubdivideTriangle(vertices, indices, midpoints, ab, bc, ca, depth - 1);
}

} // namespace

void AppendCylinder(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices, const glm::vec3& a,
                    const glm::vec3& b, float radius, int segments)
{
    // The two ends must differ, as a zero vector has no direction to normalise.
    const glm::vec3 axis = glm::normalize(b - a);
    const sRadialFrame radial(axis);
    const int base = VertexBase(vertices);
    std::vector<glm::vec3> bottom, top;
    for (int i = 0; i < segments; ++i) {
        const glm::vec3 direction = radial(SegmentAngle(i, segments));
        bottom.push_back(a + radius * direction);
        top.push_back(b + radius * direction);
        // Bottom and top vertices alternate, the pair order that AppendStripQuad expects. With 8
        // segments the side takes 16 vertices and the caps another 16. The side triangles run
        // clockwise seen from outside, which is why the caps below use opposite fan directions.
        vertices.push_back({bottom.back(), direction});
        vertices.push_back({top.back(), direction});
        AppendStripQuad(indices, base, i, segments);
    }
    AppendCap(vertices, indices, bottom, -axis, false);
    AppendCap(vertices, indices, top, axis, true);
}

void AppendCone(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices, const glm::vec3& base,
                const glm::vec3& apex, float radius, int segments)
{
    const glm::vec3 axis = glm::normalize(apex - base);
    const float length = glm::length(apex - base);
    // The length of the side from rim to apex. With length 4 and radius 3 it is 5, and the side
    // normal becomes 0.8 radial + 0.6 axis, at right angles to the side's direction 4 axis - 3
    // radial.
    const float slant = std::sqrt(length * length + radius * radius);
    const sRadialFrame radial(axis);
    // The side's normal leans from the radial direction towards the apex by the cone's half angle.
    const auto sideNormal = [&](float theta) { return radial(theta) * (length / slant) + axis * (radius / slant); };
    const float halfSegment = glm::pi<float>() / float(segments);
    const int first = VertexBase(vertices);
    std::vector<glm::vec3> rim;
    for (int i = 0; i < segments; ++i) {
        const float theta = SegmentAngle(i, segments);
        rim.push_back(base + radius * radial(theta));
        vertices.push_back({rim.back(), sideNormal(theta)});
        // The apex is repeated per segment because each side triangle needs its own normal there.
        // Half a segment further on is the middle of the triangle between this rim point and the
        // next, which is the one that uses this copy.
        vertices.push_back({apex, sideNormal(theta + halfSegment)});
        const int p = first + 2 * PreviousSegment(i, segments);
        // Joins the previous rim point, the previous apex copy and this rim point; the first
        // segment wraps to the last.
        AppendTriangle(indices, p, p + 1, first + 2 * i);
    }
    AppendCap(vertices, indices, rim, -axis, false);
}

void AppendAnnulus(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices, float outerRadius,
                   float innerRadius, int segments)
{
    // The ring lies in the plane x = 0 around the origin and faces -x. Angles run from +y towards
    // +z.
    const glm::vec3 normal(-1.0f, 0.0f, 0.0f);
    const int base = VertexBase(vertices);
    for (int i = 0; i < segments; ++i) {
        const float theta = SegmentAngle(i, segments);
        const glm::vec3 direction(0.0f, std::cos(theta), std::sin(theta));
        vertices.push_back({outerRadius * direction, normal});
        vertices.push_back({innerRadius * direction, normal});
        AppendStripQuad(indices, base, i, segments);
    }
}

void AppendTorus(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices, float ringRadius,
                 float tubeRadius, int ringSegments, int tubeSegments)
{
    // A tube wider than the ring would pass through the axis and turn inside out.
    const float tube = std::min(ringRadius, tubeRadius);
    const int base = VertexBase(vertices);
    // Both loops include the end, so the first row and column are repeated at the full turn and
    // the quads need no wrapping. The ring runs around the x axis.
    for (int i = 0; i <= ringSegments; ++i) {
        const float theta = SegmentAngle(i, ringSegments);
        for (int j = 0; j <= tubeSegments; ++j) {
            const float phi = SegmentAngle(j, tubeSegments);
            const glm::vec3 normal(std::sin(phi), std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta));
            const float distance = tube * std::cos(phi) + ringRadius;
            const glm::vec3 position(tube * std::sin(phi), distance * std::cos(theta), distance * std::sin(theta));
            vertices.push_back({position, normal});
        }
    }
    // Vertices in one ring step, seam included. With 3 tube segments a row has 4, so at base 0 the
    // quad i = 1, j = 2 starts at f = 6 and gives (6, 7, 10) and (10, 7, 11).
    const int row = tubeSegments + 1;
    for (int i = 0; i < ringSegments; ++i) {
        for (int j = 0; j < tubeSegments; ++j) {
            const int f = base + i * row + j;
            AppendTriangle(indices, f, f + 1, f + row);
            AppendTriangle(indices, f + row, f + 1, f + row + 1);
        }
    }
}

void AppendCube(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices)
{
    struct sFace
    {
        glm::vec3 normal;
        std::array<glm::vec3, 4> corners;
    };
    // The cube spans -1 to 1 on each axis. Every face owns its four corners, 24 vertices in all,
    // so that its normal stays flat. Corners go around the face, which lets two triangles from the
    // first corner cover it.
    static const std::array<sFace, 6> faces = {{
        {{-1, 0, 0}, {{{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}}}},
        {{1, 0, 0}, {{{1, -1, 1}, {1, 1, 1}, {1, 1, -1}, {1, -1, -1}}}},
        {{0, -1, 0}, {{{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}}},
        {{0, 1, 0}, {{{1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}}}},
        {{0, 0, -1}, {{{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}}},
        {{0, 0, 1}, {{{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}}},
    }};
    for (const sFace& face : faces) {
        const int o = VertexBase(vertices);
        for (const glm::vec3& corner : face.corners)
            vertices.push_back({corner, face.normal});
        AppendTriangle(indices, o, o + 1, o + 2);
        AppendTriangle(indices, o, o + 2, o + 3);
    }
}

void AppendIcosphere(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices, int depth)
{
    // Each split turns one triangle into four, giving 20 * 4^depth faces, and a closed triangle
    // mesh has half as many vertices plus 2: 12 at depth 0, 42 at depth 1. Depth 6 gives 40962
    // vertices and still fits 16-bit indices; depth 7 does not.
    const size_t faceCount = size_t(20) << (2 * std::max(depth, 0));
    vertices.reserve(vertices.size() + faceCount / 2 + 2);
    indices.reserve(indices.size() + 3 * faceCount);
    // p^2 + q^2 = 1: the icosahedron's corners lie on the unit sphere.
    const float sqrt5 = std::sqrt(5.0f);
    const float p = 2.0f / (1.0f + sqrt5);
    const float q = 1.0f / std::sqrt((3.0f + sqrt5) / (1.0f + sqrt5));
    const std::array<glm::vec3, 12> corners = {{
        {0, p, q},
        {0, p, -q},
        {0, -p, q},
        {0, -p, -q},
        {p, q, 0},
        {p, -q, 0},
        {-p, q, 0},
        {-p, -q, 0},
        {q, 0, p},
        {q, 0, -p},
        {-q, 0, p},
        {-q, 0, -p},
    }};
    static const uint8_t triangles[20][3] = {
        {1, 4, 6},  {0, 6, 4},   {0, 2, 10},  {0, 8, 2}, {1, 3, 9},  {1, 11, 3}, {2, 5, 7},
        {3, 7, 5},  {6, 10, 11}, {7, 11, 10}, {4, 9, 8}, {5, 8, 9},  {0, 10, 6}, {0, 4, 8},
        {1, 6, 11}, {1, 9, 4},   {3, 11, 7},  {3, 5, 9}, {2, 7, 10}, {2, 8, 5},
    };
    const uint16_t base = VertexBase(vertices);
    for (const glm::vec3& corner : corners)
        vertices.push_back({corner, corner});
    // Shared by all 20 faces so that their common edges are split once; without it the vertex
    // count reserved above would be exceeded. It lives for one sphere only, because its keys are
    // indices of this sphere's vertices.
    std::unordered_map<uint32_t, uint16_t> midpoints;
    for (const auto& triangle : triangles)
        SubdivideTriangle(vertices, indices, midpoints, uint16_t(base + triangle[0]), uint16_t(base + triangle[1]),
                          uint16_t(base + triangle[2]), depth);
}

void BuildDomeMesh(std::vector<glm::vec3>& positions, std::vector<uint16_t>& indices)
{
    constexpr int RingCount = 8;
    constexpr int RingPoints = 32;
    // The pole's index, 257: the base centre is 0 and the 8 rings of 32 points fill 1 to 256. The
    // order in which positions are added must match.
    constexpr int Top = 1 + RingCount * RingPoints;
    positions.assign(1, glm::vec3(0.0f));
    for (int k = 0; k < RingCount; ++k) {
        // Dividing by 16, twice RingCount, spreads the rings over a quarter turn in steps of 11.25
        // degrees, from 0 to 78.75, and leaves 90 to the pole. A change of RingCount has to change
        // this number too.
        const float elevation = glm::pi<float>() * float(k) / 16.0f;
        for (int s = 0; s < RingPoints; ++s) {
            const float azimuth = SegmentAngle(s, RingPoints);
            positions.emplace_back(std::cos(azimuth) * std::cos(elevation), std::sin(azimuth) * std::cos(elevation),
                                   std::sin(elevation));
        }
    }
    positions.emplace_back(0.0f, 0.0f, 1.0f);

    indices.clear();
    const auto next = [](int s) { return (s + 1) % RingPoints; };
    // The flat base disc around vertex 0, facing down; point s of the lowest ring has index s + 1.
    for (int s = 0; s < RingPoints; ++s)
        AppendTriangle(indices, s + 1, 0, next(s) + 1);
    // Joins each ring to the one above it, so the last ring is left to the fan around the pole.
    for (int k = 0; k + 1 < RingCount; ++k) {
        const int ring = 1 + RingPoints * k;
        for (int s = 0; s < RingPoints; ++s) {
            const int lower = ring + s, lowerNext = ring + next(s);
            AppendTriangle(indices, lower, lowerNext, lower + RingPoints);
            AppendTriangle(indices, lower + RingPoints, lowerNext, lowerNext + RingPoints);
        }
    }
    const int lastRing = Top - RingPoints;
    for (int s = 0; s < RingPoints; ++s)
        AppendTriangle(indices, Top, lastRing + s, lastRing + next(s));
}

// Takes the coordinate axis along which v is shortest and removes its part along v, scaled by the
// squared length to avoid a division. Choosing the smallest component keeps the result well away
// from zero; an axis nearly parallel to v would almost cancel out. For (0, 0, 1) the first branch
// gives (1, 0, 0). A zero v leaves nothing to normalise, so v must not be zero.
glm::vec3 GetPerpendicular(const glm::vec3& v)
{
    const glm::vec3 a = glm::abs(v);
    glm::vec3 perpendicular;
    if (a.y >= a.x && a.x <= a.z)
        perpendicular = glm::vec3(v.y * v.y + v.z * v.z, -v.x * v.y, -v.x * v.z);
    else if (a.y <= a.z)
        perpendicular = glm::vec3(-v.x * v.y, v.x * v.x + v.z * v.z, -v.y * v.z);
    else
        perpendicular = glm::vec3(-v.x * v.z, -v.y * v.z, v.x * v.x + v.y * v.y);
    return glm::normalize(perpendicular);
}
