/*
 * Merges nearly equal vertices into shared topology vertices, with a hash table of position cells
 * to find candidates and a tree, grown on demand, to choose between them. FindOrAdd gathers the
 * matches from the cells around a vertex, lets SearchNode pick the winner by leaf order, then
 * either folds the normal into that winner or hands the vertex to Add. Add extends the tree,
 * appends the vertex and links it into its cell, so m_vertices and m_nextInCell must keep the same
 * length. Results depend on arrival order, because the first vertex of a merged group fixes its
 * position.
 */
#include "geometry/decal/DecalTopologyVertexLookup.h"

#include "geometry/SafeNormalize.h"
#include "geometry/decal/DecalMeshChecks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Decal {

namespace {

constexpr float PositionTolerance = 0.001f;
// About 143 degrees, so normals at a sharp edge still merge while nearly opposite ones, as on the
// two sides of a thin sheet, stay apart.
constexpr float MinimumCosine = -0.8f;
// A little wider than the tolerance, so that a float difference rounded down to 0.001 is still looked at.
constexpr double CellSearchMargin = 0.0011;
// Cells at least twice as wide as the searched span mostly let a search look at one cell per axis.
constexpr double MinimumCellWidth = 4.0 * CellSearchMargin;
// Cells a few vertices wide keep the table small and each cell's list short.
constexpr double CellWidthInSpacings = 4.0;
// Three coordinates of 21 bits take 63 bits of the key; one above CellLimit (2097151) would spill
// into its neighbour's bits.
constexpr int CellBits = 21;
constexpr int64_t CellLimit = (int64_t(1) << CellBits) - 1;

// Compares per axis, not by distance: positions 0.0009 apart on all three axes match although they
// lie about 0.0016 apart.
bool WithinTolerance(const glm::vec3& a, const glm::vec3& b)
{
    return std::abs(a.x - b.x) <= PositionTolerance && std::abs(a.y - b.y) <= PositionTolerance &&
           std::abs(a.z - b.z) <= PositionTolerance;
}

} // namespace

// topologyVertices must be empty here, since m_nextInCell starts empty and is indexed by the same
// vertex numbers.
TopologyVertexLookup::TopologyVertexLookup(std::vector<sVertex>& topologyVertices, const sBoundingBox& box, int depth,
                                           float typicalSpacing, size_t expectedVertexCount)
    : m_vertices(topologyVertices)
{
    sNode root;
    root.min = box.min;
    root.max = box.max;
    root.depth = std::max(depth, 0);
    m_nodes.push_back(root);

    // A few vertices a cell, but never more cells across the box than the key holds.
    m_cellOrigin = glm::dvec3(box.min);
    double extent = 0.0;
    for (int axis = 0; axis < 3; ++axis)
        extent = std::max(extent, double(box.max[axis]) - double(box.min[axis]));
    const double spacing = std::isfinite(typicalSpacing) ? double(typicalSpacing) : 0.0;
    // The widest term wins: a spacing of 0.01 gives cells 0.04 wide, while a box 10000 across with
    // unknown spacing gives about 0.0048.
    m_fCellsPerUnit = 1.0 / std::max({MinimumCellWidth, CellWidthInSpacings * spacing, extent / double(CellLimit - 2)});

    m_vertices.reserve(expectedVertexCount);
    m_nextInCell.reserve(expectedVertexCount);
    // Most meshes fill a cell with several vertices; the table grows when they do not.
    size_t cellSlotCount = 1024;
    // The count stays a power of two, which the slot mask relies on; 10000 expected vertices give
    // 8192 slots.
    while (cellSlotCount < expectedVertexCount / 2)
        cellSlotCount *= 2;
    m_cells.assign(cellSlotCount, sCell{0, -1});
}

int TopologyVertexLookup::FindOrAdd(const sVertex& vertex)
{
    // Left out of cells and tree, such a vertex can never be matched later; the -1 keeps
    // m_nextInCell in step with m_vertices.
    if (!IsFinite(vertex.position)) {
        const int index = int(m_vertices.size());
        m_vertices.push_back(vertex);
        m_nextInCell.push_back(-1);
        return index;
    }

    CollectMatches(vertex);
    // The cells only say who matches; the tree says which leaves a search reaches and in what order.
    const int found = m_matches.empty() ? -1 : SearchNode(0, vertex);
    // Also taken when there are matches but the search reaches none of their leaves.
    if (found < 0)
        return Add(vertex);
    sVertex& merged = m_vertices[size_t(found)];
    // Changing the normal can change what matches later; the position must stay, or the vertex
    // would no longer fit its cell and leaf.
    merged.normal = SafeNormalize(merged.normal + vertex.normal);
    return found;
}

// The searched span of 0.0022 is narrower than a cell, so at most two cells per axis, eight in
// all, are visited. With cells 0.04 wide, a coordinate 0.0395 from the origin looks at cells 0 and
// 1, one at 0.01 at cell 0 alone.
void TopologyVertexLookup::CollectMatches(const sVertex& vertex)
{
    m_matches.clear();
    int64_t low[3], high[3];
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = CellCoordinate(axis, double(vertex.position[axis]) - CellSearchMargin);
        high[axis] = CellCoordinate(axis, double(vertex.position[axis]) + CellSearchMargin);
    }
    bool normalKnown = false;
    glm::vec3 unitNormal(0.0f);
    for (int64_t x = low[0]; x <= high[0]; ++x) {
        for (int64_t y = low[1]; y <= high[1]; ++y) {
            for (int64_t z = low[2]; z <= high[2]; ++z) {
                const sCell& cell = FindCell(CellKey(x, y, z));
                for (int member = cell.first; member >= 0; member = m_nextInCell[size_t(member)]) {
                    const sVertex& candidate = m_vertices[size_t(member)];
                    if (!WithinTolerance(candidate.position, vertex.position))
                        continue;
                    // Normalising waits for the first position match, as many vertices have none.
                    if (!normalKnown) {
                        unitNormal = SafeNormalize(vertex.normal);
                        normalKnown = true;
                    }
                    if (glm::dot(SafeNormalize(candidate.normal), unitNormal) >= MinimumCosine)
                        m_matches.push_back({member, LeafContaining(candidate.position)});
                }
            }
        }
    }
}

// Leaf order comes before vertex number: when matches lie on both sides of a split, the low side
// wins even if its member was added later.
int TopologyVertexLookup::SearchNode(int index, const sVertex& vertex) const
{
    const sNode& node = m_nodes[size_t(index)];
    if (node.depth == 0) {
        int lowest = -1;
        for (const sMatch& match : m_matches) {
            if (match.leaf == index && (lowest < 0 || match.vertex < lowest))
                lowest = match.vertex;
        }
        return lowest;
    }
    const float x = vertex.position[node.axis];
    if (node.low >= 0 && x <= node.split + PositionTolerance) {
        const int found = SearchNode(node.low, vertex);
        if (found >= 0)
            return found;
    }
    if (node.high >= 0 && x >= node.split - PositionTolerance)
        return SearchNode(node.high, vertex);
    return -1;
}

// Must take the low child on equality exactly as Add does, or it would end in a leaf that does not
// hold the member.
int TopologyVertexLookup::LeafContaining(const glm::vec3& position) const
{
    // Every member went down this way when it was added, so the children on its path exist.
    int node = 0;
    while (m_nodes[size_t(node)].depth != 0) {
        const sNode& current = m_nodes[size_t(node)];
        node = position[current.axis] <= current.split ? current.low : current.high;
    }
    return node;
}

void TopologyVertexLookup::Prefetch(const sVertex& vertex) const
{
    if (!IsFinite(vertex.position))
        return;
    const uint64_t key = CellKey(CellCoordinate(0, vertex.position.x), CellCoordinate(1, vertex.position.y),
                                 CellCoordinate(2, vertex.position.z));
    __builtin_prefetch(&m_cells[SlotOf(key)]);
}

int TopologyVertexLookup::Add(const sVertex& vertex)
{
    const glm::vec3& position = vertex.position;
    // Reusing the last leaf is valid because a split never changes once its node has a child. The
    // bounds are open below and closed above, since a coordinate equal to the split goes low.
    int node = m_iLastLeaf;
    if (node < 0 || !glm::all(glm::greaterThan(position, m_lastLeafAbove)) ||
        !glm::all(glm::lessThanEqual(position, m_lastLeafAtMost))) {
        glm::vec3 above(-std::numeric_limits<float>::infinity());
        glm::vec3 atMost(std::numeric_limits<float>::infinity());
        node = 0;
        while (m_nodes[size_t(node)].depth != 0) {
            sNode& current = m_nodes[size_t(node)];
            // Axis and split are set just before the first child is made, which needs them for its
            // box. From depth 3 the axes run x, z, y.
            if (current.low < 0 && current.high < 0) {
                current.axis = current.depth % 3;
                current.split = (current.min[current.axis] + current.max[current.axis]) * 0.5f;
            }
            const int axis = current.axis;
            const bool low = position[axis] <= current.split;
            if (low)
                atMost[axis] = std::min(atMost[axis], current.split);
            else
                above[axis] = std::max(above[axis], current.split);
            const int child = low ? current.low : current.high;
            // MakeChild may move the nodes.
            node = child >= 0 ? child : MakeChild(node, low);
        }
        m_iLastLeaf = node;
        m_lastLeafAbove = above;
        m_lastLeafAtMost = atMost;
    }

    const int index = int(m_vertices.size());
    m_vertices.push_back(vertex);

    sCell& cell = FindCell(CellKey(CellCoordinate(0, vertex.position.x), CellCoordinate(1, vertex.position.y),
                                   CellCoordinate(2, vertex.position.z)));
    if (cell.first < 0)
        ++m_iCellCount;
    // New members go to the front of the cell's list, so walking it runs from the latest to the
    // earliest.
    m_nextInCell.push_back(cell.first);
    cell.first = index;
    // Keeping at least half the slots free ends every probe in FindCell; with 1024 slots, the
    // 513th cell doubles the table.
    if (2 * m_iCellCount > m_cells.size())
        GrowCells(2 * m_cells.size());
    return index;
}

// Appending may move m_nodes, so the parent is looked up again by index before its link is set.
int TopologyVertexLookup::MakeChild(int parent, bool low)
{
    sNode child;
    const sNode& node = m_nodes[size_t(parent)];
    child.depth = node.depth - 1;
    child.min = node.min;
    child.max = node.max;
    if (low)
        child.max[node.axis] = node.split;
    else
        child.min[node.axis] = node.split;
    const int index = int(m_nodes.size());
    m_nodes.push_back(child);
    (low ? m_nodes[size_t(parent)].low : m_nodes[size_t(parent)].high) = index;
    return index;
}

// Needs a finite coordinate. Clamping keeps the order of coordinates, so positions beyond the grid
// share its border cells and are still found.
int64_t TopologyVertexLookup::CellCoordinate(int axis, double coordinate) const
{
    // Clamped first, so truncation is the floor.
    const double cell = (coordinate - m_cellOrigin[axis]) * m_fCellsPerUnit;
    return int64_t(std::clamp(cell, 0.0, double(CellLimit)));
}

uint64_t TopologyVertexLookup::CellKey(int64_t x, int64_t y, int64_t z) const
{
    return (uint64_t(x) << (2 * CellBits)) | (uint64_t(y) << CellBits) | uint64_t(z);
}

size_t TopologyVertexLookup::SlotOf(uint64_t key) const
{
    // SplitMix64's finaliser: every key bit reaches the low bits that pick the slot.
    uint64_t hash = key;
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
    hash ^= hash >> 31;
    return size_t(hash) & (m_cells.size() - 1);
}

// Linear probing. A miss returns a free slot with the key already written, but it counts as free
// until Add sets first.
TopologyVertexLookup::sCell& TopologyVertexLookup::FindCell(uint64_t key)
{
    const size_t mask = m_cells.size() - 1;
    for (size_t slot = SlotOf(key);; slot = (slot + 1) & mask) {
        sCell& cell = m_cells[slot];
        if (cell.first < 0) {
            cell.key = key;
            return cell;
        }
        if (cell.key == key)
            return cell;
    }
}

// The new table is swapped in first because FindCell probes m_cells. Lists stay intact, as they
// link vertex numbers, not slots.
void TopologyVertexLookup::GrowCells(size_t slotCount)
{
    std::vector<sCell> old(slotCount, sCell{0, -1});
    old.swap(m_cells);
    for (const sCell& cell : old) {
        if (cell.first >= 0)
            FindCell(cell.key) = cell;
    }
}

} // namespace Decal
