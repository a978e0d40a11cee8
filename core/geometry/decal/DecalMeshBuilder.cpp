/*
 * Welds vertices through an ordered map from position and normal to the index in the list.
 */
#include "geometry/decal/DecalMeshBuilder.h"

#include <utility>

namespace Decal {

uint32_t MeshBuilder::AddVertex(const Vertex& vertex)
{
    // An existing key keeps its entry, so the list's size becomes the index only for a new vertex.
    const auto inserted = m_indexOf.emplace(MakeVertexKey(vertex.position, vertex.normal), uint32_t(m_vertices.size()));
    if (inserted.second)
        m_vertices.push_back(vertex);
    return inserted.first->second;
}

std::vector<Vertex> MeshBuilder::TakeVertices()
{
    std::vector<Vertex> vertices = std::move(m_vertices);
    m_vertices.clear();
    m_indexOf.clear();
    return vertices;
}

} // namespace Decal
