#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

// One vertex of the overlay meshes: 24 bytes, position then normal, as the overlay programs read them.
struct sOverlayVertex
{
    glm::vec3 position;
    glm::vec3 normal;
};

// The overlay mesh builders. Each appends vertices and 16-bit indices, offsetting its indices by the vertices the
// list already held, so that several builders can fill one mesh. Triangles run clockwise seen from outside, the
// renderer's front faces. Segment i of n lies at angle 2 pi i / n around the axis; the caller keeps the vertex
// count within 16-bit indices.

// A closed cylinder of radius from a to b: side vertices interleaved (bottom, top) per segment, then the bottom cap
// and the top cap with flat normals. 4 segments vertices, 12 segments - 12 indices.
void AppendCylinder(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices, const glm::vec3& a,
                    const glm::vec3& b, float radius, int segments);
// A cone from the base circle to the apex, with a base cap; each segment has its own apex vertex whose normal lies
// halfway to the next segment. 3 segments vertices, 6 segments - 6 indices.
void AppendCone(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices, const glm::vec3& base,
                const glm::vec3& apex, float radius, int segments);
// A flat ring in the plane x = 0 about the origin, every normal (-1, 0, 0). 2 segments vertices, 6 segments
// indices.
void AppendAnnulus(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices, float outerRadius,
                   float innerRadius, int segments);
// A torus about the X axis; the tube radius is kept at most the ring radius. The seam vertices are duplicated:
// (ring segments + 1)(tube segments + 1) vertices, 6 ring segments tube segments indices.
void AppendTorus(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices, float ringRadius,
                 float tubeRadius, int ringSegments, int tubeSegments);
// The cube from -1 to 1, four vertices per face with the face's normal: 24 vertices, 36 indices.
void AppendCube(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices);
// The unit icosahedron with each face split into four depth times, new vertices pushed out to the unit sphere;
// normals equal positions. 10 * 4^depth + 2 vertices, 60 * 4^depth indices.
void AppendIcosphere(std::vector<sOverlayVertex>& vertices, std::vector<uint16_t>& indices, int depth);

// Replaces both lists with the background dome: the upper unit hemisphere in 8 rings of 32 points closed by a
// disc at z = 0 through the origin (position 0), wound clockwise seen from inside. 258 positions, 1536 indices.
void BuildDomeMesh(std::vector<glm::vec3>& positions, std::vector<uint16_t>& indices);

// A unit vector perpendicular to v, in the plane of v and the axis of v's smallest component (ties go to x, then
// y). v must not be zero.
glm::vec3 GetPerpendicular(const glm::vec3& v);
