#pragma once

#include "geometry/decal/DecalVertex.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Decal {

// Collects the vertices of a decal surface, sharing those equal in position and normal (exact floats; the
// texture coordinates take no part, so an equal vertex added later keeps the first one's).
class MeshBuilder
{
public:
    // The index of the stored vertex equal to vertex, which is appended first when there is none.
    uint32_t AddVertex(const Vertex& vertex);

    const std::vector<Vertex>& GetVertices() const { return m_vertices; }
    // Gives the vertex list away and starts again empty.
    std::vector<Vertex> TakeVertices();

private:
    std::vector<Vertex> m_vertices;
    std::map<VertexKey, uint32_t> m_indexOf;
};

} // namespace Decal
