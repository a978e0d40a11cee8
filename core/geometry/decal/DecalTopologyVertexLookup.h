#pragma once

#include "SceneTypes.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace Decal {

// The search that merges mesh vertices into topology vertices while MeshTopology::Build runs.
//
// Topology vertices live in the leaves of a space-partition tree: a node of depth d > 0 splits its box in the
// middle of axis d mod 3, low child up to the split, high child above it; children are made as vertices
// arrive. A search visits the low child when the coordinate is at most split + 0.001, then the high child when
// it is at least split - 0.001, and takes the first leaf with a match, where the lowest-numbered matching
// member wins. A vertex matches a topology vertex when every position component is within 0.001 and the
// cosine of their normals (each normalised, zero when it has no length) is at least -0.8.
//
// The members of a leaf are found through position cells wider than twice the tolerance, so that a leaf
// holding thousands of vertices (a long thin strip) is not scanned whole for every vertex; the tree then only
// decides between matches. A vertex whose position is not finite gets a topology vertex of its own outside
// the tree.
class TopologyVertexLookup
{
public:
    // Fills topologyVertices; box holds every finite position to be added; depth >= 0 levels below the root.
    // typicalSpacing (the usual distance between neighbouring vertices) sizes the cells and
    // expectedVertexCount the tables; neither changes a result.
    TopologyVertexLookup(std::vector<sVertex>& topologyVertices, const sBoundingBox& box, int depth,
                         float typicalSpacing = 0.0f, size_t expectedVertexCount = 0);

    // The topology vertex for vertex: a match, whose normal becomes the normalised sum of its normal and
    // vertex's and whose position stays, or a new topology vertex equal to vertex.
    int FindOrAdd(const sVertex& vertex);
    // Starts loading what FindOrAdd(vertex) will read first; a few vertices ahead, this hides the memory's
    // latency.
    void Prefetch(const sVertex& vertex) const;

private:
    struct sNode
    {
        glm::vec3 min;
        glm::vec3 max;
        float split = 0.0f;
        int depth = 0;
        int axis = 0;
        int low = -1;
        int high = -1;
    };

    struct sCell
    {
        uint64_t key;
        int first; // the latest member; -1 when the slot is free
    };

    struct sMatch
    {
        int vertex;
        int leaf;
    };

    void CollectMatches(const sVertex& vertex);
    int SearchNode(int node, const sVertex& vertex) const;
    int LeafContaining(const glm::vec3& position) const;
    int Add(const sVertex& vertex);
    int MakeChild(int parent, bool low);
    int64_t CellCoordinate(int axis, double coordinate) const;
    uint64_t CellKey(int64_t x, int64_t y, int64_t z) const;
    size_t SlotOf(uint64_t key) const;
    sCell& FindCell(uint64_t key);
    void GrowCells(size_t slotCount);

    std::vector<sVertex>& m_vertices;
    // Per topology vertex: the member of its cell added before it.
    std::vector<int> m_nextInCell;
    std::vector<sNode> m_nodes;
    std::vector<sCell> m_cells;
    size_t m_iCellCount = 0;
    glm::dvec3 m_cellOrigin{0.0};
    double m_fCellsPerUnit = 0.0;
    // The leaf the last added vertex went to, and the open-closed box (above, at most) that its path's splits
    // give: a vertex inside it takes the same path, which nearby vertices in a row mostly do.
    int m_iLastLeaf = -1;
    glm::vec3 m_lastLeafAbove{0.0f};
    glm::vec3 m_lastLeafAtMost{0.0f};
    // Scratch of one search: the matching members of the cells around the vertex.
    std::vector<sMatch> m_matches;
};

} // namespace Decal
