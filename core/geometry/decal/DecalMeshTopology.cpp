/*
 * Builds the connectivity used to walk a mesh surface. Build first merges the mesh vertices into
 * topology vertices through the lookup, which fills m_vertices, and records each mesh vertex's
 * result in m_topologyIndex. It then turns the triangles into neighbour lists packed in one array:
 * count, prefix sum, fill, then sort and compact. The getters read these arrays, so their answers
 * hold until the next Build.
 */
#include "geometry/decal/DecalMeshTopology.h"

#include "geometry/decal/DecalMeshChecks.h"
#include "geometry/decal/DecalTopologyVertexLookup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Decal {

namespace {

// The median of the shortest edge of up to 1024 valid triangles spread over the mesh; 0 without any. The shortest,
// so that long thin triangles (a strip's) give the spacing along their length, not across.
template <typename IsValid>
float TypicalShortestEdge(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices,
                          const IsValid& isValid)
{
    const size_t triangleCount = indices.size() / 3;
    // Fewer than 1024 triangles divide to 0, which is raised to 1 so that the loop advances; 10240
    // triangles give a step of 10 and 1024 samples.
    const size_t step = std::max<size_t>(1, triangleCount / 1024);
    std::vector<float> lengths;
    for (size_t triangle = 0; triangle < triangleCount; triangle += step) {
        if (!isValid(triangle))
            continue;
        const glm::vec3& a = vertices[indices[3 * triangle]].position;
        const glm::vec3& b = vertices[indices[3 * triangle + 1]].position;
        const glm::vec3& c = vertices[indices[3 * triangle + 2]].position;
        lengths.push_back(std::min({glm::length(b - a), glm::length(c - b), glm::length(a - c)}));
    }
    if (lengths.empty())
        return 0.0f;
    // A partial sort is enough, as only the middle element is read; of four lengths it is the
    // third smallest.
    std::nth_element(lengths.begin(), lengths.begin() + std::ptrdiff_t(lengths.size() / 2), lengths.end());
    return lengths[lengths.size() / 2];
}

} // namespace

void MeshTopology::Build(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices)
{
    m_vertices.clear();
    m_neighbourStart.clear();
    m_neighbours.clear();
    m_topologyIndex.assign(vertices.size(), 0);

    const sBoundingBox box = FiniteBounds(vertices);
    const int depth = vertices.empty() ? 0 : int(std::log(double(vertices.size())) + 2.0);

    const size_t vertexCount = vertices.size();
    // Each triangle adds six neighbour entries, two per corner, so this cap keeps the running
    // totals within 32 bits.
    const size_t triangleCount = std::min(indices.size() / 3, size_t(UINT32_MAX / 6));
    const auto isValid = [&](size_t triangle) { return IsUsableTriangle(vertices, &indices[3 * triangle]); };

    {
        TopologyVertexLookup lookup(m_vertices, box, depth, TypicalShortestEdge(vertices, indices, isValid),
                                    vertexCount);
        constexpr size_t PrefetchDistance = 8;
        for (size_t vertex = 0; vertex < vertexCount; ++vertex) {
            if (vertex + PrefetchDistance < vertexCount)
                lookup.Prefetch(vertices[vertex + PrefetchDistance]);
            m_topologyIndex[vertex] = lookup.FindOrAdd(vertices[vertex]);
        }
    }

    // Every valid triangle gives each corner the other two; then each vertex's run is sorted and made unique,
    // moving the runs down in place.
    const size_t topologyCount = m_vertices.size();
    // The fill pass reuses these answers: it must take exactly the triangles that were counted, or
    // a run would spill into the next one.
    std::vector<bool> valid(triangleCount, false);
    m_neighbourStart.assign(topologyCount + 1, 0);
    for (size_t triangle = 0; triangle < triangleCount; ++triangle) {
        if (!isValid(triangle))
            continue;
        valid[triangle] = true;
        // Counts go one place to the right, so that the prefix sum turns them into run starts: a
        // single triangle on vertices 0, 1, 2 gives 0, 2, 2, 2 and then 0, 2, 4, 6.
        for (int k = 0; k < 3; ++k)
            m_neighbourStart[size_t(m_topologyIndex[indices[3 * triangle + size_t(k)]]) + 1] += 2;
    }
    for (size_t t = 0; t < topologyCount; ++t)
        m_neighbourStart[t + 1] += m_neighbourStart[t];
    m_neighbours.resize(m_neighbourStart[topologyCount]);
    // A write cursor per vertex, kept apart because the starts themselves are still needed to find
    // the runs below.
    std::vector<uint32_t> fill(m_neighbourStart.begin(), m_neighbourStart.end() - 1);
    for (size_t triangle = 0; triangle < triangleCount; ++triangle) {
        if (!valid[triangle])
            continue;
        const int t[3] = {m_topologyIndex[indices[3 * triangle]], m_topologyIndex[indices[3 * triangle + 1]],
                          m_topologyIndex[indices[3 * triangle + 2]]};
        for (int k = 0; k < 3; ++k) {
            m_neighbours[fill[size_t(t[k])]++] = t[(k + 1) % 3];
            m_neighbours[fill[size_t(t[k])]++] = t[(k + 2) % 3];
        }
    }
    uint32_t written = 0;
    for (size_t t = 0; t < topologyCount; ++t) {
        const auto first = m_neighbours.begin() + std::ptrdiff_t(m_neighbourStart[t]);
        const auto last = m_neighbours.begin() + std::ptrdiff_t(m_neighbourStart[t + 1]);
        std::sort(first, last);
        // Both ends of the old run were read above, so its start may now be overwritten. Comparing
        // with runStart keeps a run's first entry even when it equals the last entry of the run
        // before. Two triangles (0, 1, 2) and (1, 0, 3) give vertex 0 the sorted run 1, 1, 2, 3,
        // which shrinks to 1, 2, 3.
        const uint32_t runStart = written;
        m_neighbourStart[t] = runStart;
        // The writes never pass the reads: the runs only move down.
        for (auto neighbour = first; neighbour != last; ++neighbour) {
            if (written == runStart || m_neighbours[written - 1] != *neighbour)
                m_neighbours[written++] = *neighbour;
        }
    }
    m_neighbourStart[topologyCount] = written;
    m_neighbours.resize(written);
}

int MeshTopology::GetTopologyIndex(int meshVertex) const
{
    if (meshVertex < 0 || size_t(meshVertex) >= m_topologyIndex.size())
        throw std::out_of_range("Decal::MeshTopology: mesh vertex " + std::to_string(meshVertex) + " out of range");
    return m_topologyIndex[size_t(meshVertex)];
}

sIndexRange MeshTopology::GetNeighbours(int topologyVertex) const
{
    // The starts hold one entry more than there are topology vertices, so with five vertices index
    // 4 passes and 5 does not. Before the first Build the list is empty and every index gives an
    // empty range.
    if (topologyVertex < 0 || size_t(topologyVertex) + 1 >= m_neighbourStart.size())
        return {};
    const int* data = m_neighbours.data();
    return {data + m_neighbourStart[size_t(topologyVertex)], data + m_neighbourStart[size_t(topologyVertex) + 1]};
}

} // namespace Decal
