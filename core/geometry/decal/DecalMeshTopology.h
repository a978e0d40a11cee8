#pragma once

#include "SceneTypes.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Decal {

// A read-only run of ints inside a list that outlives it, such as one topology vertex's neighbours.
struct sIndexRange
{
    const int* first = nullptr;
    const int* last = nullptr;

    const int* begin() const { return first; }
    const int* end() const { return last; }
    size_t size() const { return size_t(last - first); }
    bool empty() const { return first == last; }
    int operator[](size_t index) const { return first[index]; }
};

// The connectivity of a mesh for walking its surface: mesh vertices at the same place (each position
// component within 0.001) that do not face nearly opposite ways (cosine of the normals at least -0.8) become
// one topology vertex, so that seams with split normals are crossed while the two sides of a thin sheet stay
// apart. See TopologyVertexLookup for the merge.
class MeshTopology
{
public:
    // Replaces the whole content. Every mesh vertex gets a topology vertex, used or not; triangles with an
    // index not below the vertex count or a corner position that is not finite add no neighbours, and a
    // trailing partial index triple is ignored, as are triangles past the 715,827,882nd (the neighbour lists
    // count in 32 bits).
    void Build(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices);

    int GetVertexCount() const { return int(m_vertices.size()); }
    // A topology vertex's position (that of the first mesh vertex merged into it) and its normal (the
    // normalised sum of the merged normals, or the only mesh vertex's normal unchanged).
    const glm::vec3& GetPosition(int topologyVertex) const { return m_vertices[size_t(topologyVertex)].position; }
    const glm::vec3& GetNormal(int topologyVertex) const { return m_vertices[size_t(topologyVertex)].normal; }
    // Throws std::out_of_range for an index outside the mesh given to Build.
    int GetTopologyIndex(int meshVertex) const;
    // The topology vertices that share a triangle with it, ascending; itself too when two corners of one
    // triangle merged. Empty for a vertex that is no triangle's corner, or an index outside the topology.
    // Valid until the next Build.
    sIndexRange GetNeighbours(int topologyVertex) const;

    // The topology vertex of every mesh vertex, for loops that would call GetTopologyIndex per vertex.
    const std::vector<int>& GetTopologyIndices() const { return m_topologyIndex; }

private:
    std::vector<sVertex> m_vertices;
    std::vector<int> m_topologyIndex;
    // The neighbours of topology vertex t are m_neighbours[m_neighbourStart[t] .. m_neighbourStart[t + 1]).
    std::vector<uint32_t> m_neighbourStart;
    std::vector<int> m_neighbours;
};

} // namespace Decal
