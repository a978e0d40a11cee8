/*
 * Halves triangles at their longest edge until no edge exceeds the limit, welding output vertices
 * through an open-addressing hash table. AddTriangles passes usable triangles to Refine, which
 * recurses and hands finished pieces to Emit, where corners become output indices, input vertices
 * by way of a cache that lasts one call. AddWeldedTriangles skips the hashing when nothing needs
 * splitting. Output gathers over several calls until TakeOutput; once a triangle is refused for
 * the cap, further calls fail until then.
 */
#include "geometry/decal/DecalMeshSubdivider.h"

#include "geometry/decal/DecalMeshChecks.h"
#include "geometry/decal/DecalVertex.h"

#include "Loggers.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace Decal {

namespace {

// Marks a free hash slot and, in m_outputOfInput, an input vertex not met yet.
constexpr uint32_t Empty = 0xFFFFFFFFu;
// The input index of a corner made by splitting, which has no entry in m_outputOfInput.
constexpr uint32_t Midpoint = 0xFFFFFFFFu;
// An input vertex whose slot is on its way to the cache but that has no output index yet.
constexpr uint32_t Prefetched = 0xFFFFFFFEu;

float SquaredDistance(const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 d = a - b;
    return glm::dot(d, d);
}

} // namespace

MeshSubdivider::MeshSubdivider(float maximumEdgeLength, const sSubdivisionLimits& limits)
    : m_fMaximumEdgeLength(maximumEdgeLength), m_fMaximumSquaredEdgeLength(maximumEdgeLength * maximumEdgeLength),
      m_limits(limits)
{
}

bool MeshSubdivider::AddTriangles(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices)
{
    if (!std::isfinite(m_fMaximumEdgeLength) || !(m_fMaximumEdgeLength > 0.0f) || m_bFull)
        return false;

    if (m_vertices.empty()) {
        m_vertices.reserve(vertices.size());
        m_indices.reserve(indices.size());
    }
    // Keeps the table at most half full even if every input vertex is new, so probes stay short.
    // For 100 vertices and no output yet, 200 slots are asked for and Rehash makes 256. The test
    // for an empty table also covers output left by AddWeldedTriangles, which builds none.
    if (m_slots.empty() || m_slots.size() < 2 * (m_vertices.size() + vertices.size()))
        Rehash(2 * (m_vertices.size() + vertices.size()));
    // Input indices mean something within one call only; welding across calls goes through the
    // hash table.
    m_outputOfInput.assign(vertices.size(), Empty);
    m_iDepthStopCount = 0;

    // The hash slots of the vertices a few triangles ahead are loaded early, hiding the memory's latency.
    constexpr size_t PrefetchDistance = 3 * 8;
    for (size_t first = 0; first + 3 <= indices.size() && !m_bFull; first += 3) {
        if (first + PrefetchDistance + 3 <= indices.size())
            PrefetchInputs(vertices, &indices[first + PrefetchDistance]);
        if (!IsUsableTriangle(vertices, &indices[first]))
            continue;
        const uint32_t ia = indices[first], ib = indices[first + 1], ic = indices[first + 2];
        Refine({vertices[ia], ia}, {vertices[ib], ib}, {vertices[ic], ic}, 0);
    }

    if (m_iDepthStopCount > 0) {
        LogWarning() << QString("Decal subdivision stopped at depth %1 for %2 triangles")
                            .arg(m_limits.maximumDepth)
                            .arg(qulonglong(m_iDepthStopCount));
    }
    m_outputOfInput = std::vector<uint32_t>();
    return !m_bFull;
}

bool MeshSubdivider::AddWeldedTriangles(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices)
{
    if (!std::isfinite(m_fMaximumEdgeLength) || !(m_fMaximumEdgeLength > 0.0f) || m_bFull)
        return false;
    // The shortcut below numbers vertices by input index alone and could not weld to output
    // already present.
    if (!m_vertices.empty())
        return AddTriangles(vertices, indices);
    const size_t cornerCount = indices.size() - indices.size() % 3;
    for (size_t first = 0; first < cornerCount; first += 3) {
        if (!IsUsableTriangle(vertices, &indices[first]))
            continue;
        const glm::vec3& a = vertices[indices[first]].position;
        const glm::vec3& b = vertices[indices[first + 1]].position;
        const glm::vec3& c = vertices[indices[first + 2]].position;
        const float longest = std::max({SquaredDistance(a, b), SquaredDistance(b, c), SquaredDistance(c, a)});
        // One edge over the limit sends the whole mesh through the hashing path; nothing has been
        // emitted yet, so nothing needs undoing.
        if (longest > m_fMaximumSquaredEdgeLength)
            return AddTriangles(vertices, indices);
    }

    // Every triangle is emitted as it is, its corners numbered in order of first emission. The table is
    // built from the output if a later call needs it.
    m_slots = std::vector<sSlot>();
    m_outputOfInput.assign(vertices.size(), Empty);
    m_vertices.reserve(vertices.size());
    m_indices.reserve(cornerCount);
    for (size_t first = 0; first < cornerCount; first += 3) {
        if (!IsUsableTriangle(vertices, &indices[first]))
            continue;
        if (m_indices.size() / 3 >= m_limits.maximumTriangleCount) {
            m_bFull = true;
            break;
        }
        for (size_t k = 0; k < 3; ++k) {
            uint32_t& output = m_outputOfInput[indices[first + k]];
            // Sharing goes by input index: 5, 2, 7, 2, 5, 9 becomes 0, 1, 2, 1, 0, 3. Equal
            // vertices under different indices stay apart here, unlike in AddTriangles.
            if (output == Empty) {
                output = uint32_t(m_vertices.size());
                m_vertices.push_back(vertices[indices[first + k]]);
            }
            m_indices.push_back(output);
        }
    }
    m_outputOfInput = std::vector<uint32_t>();
    return !m_bFull;
}

void MeshSubdivider::TakeOutput(std::vector<sVertex>& vertices, std::vector<uint32_t>& indices)
{
    vertices = std::move(m_vertices);
    indices = std::move(m_indices);
    m_vertices.clear();
    m_indices.clear();
    // The slots hold indices into the list just moved out, so they must go with it.
    m_slots = std::vector<sSlot>();
    m_bFull = false;
}

// Marking a vertex as Prefetched keeps later triangles from hashing it again here. If the table
// grows before the vertex is used, the hint is merely wasted, as FindOrAppend works out the slot
// anew.
void MeshSubdivider::PrefetchInputs(const std::vector<sVertex>& vertices, const uint32_t* corner)
{
    for (int k = 0; k < 3; ++k) {
        if (corner[k] >= vertices.size() || m_outputOfInput[corner[k]] != Empty)
            continue;
        const sVertex& vertex = vertices[corner[k]];
        const uint32_t hash = uint32_t(HashVertexKey(MakeVertexKey(vertex.position, vertex.normal)));
        __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
        m_outputOfInput[corner[k]] = Prefetched;
    }
}

// With a limit of 4, a triangle with sides 3, 4 and 5 is cut once across the side of 5, giving
// sides 3, 2.5, 2.5 and 4, 2.5, 2.5, which both stay. Equal longest edges are settled in the order
// ab, bc, ca.
void MeshSubdivider::Refine(const sCorner& a, const sCorner& b, const sCorner& c, int depth)
{
    if (m_bFull)
        return;
    const float ab = SquaredDistance(a.vertex.position, b.vertex.position);
    const float bc = SquaredDistance(b.vertex.position, c.vertex.position);
    const float ca = SquaredDistance(c.vertex.position, a.vertex.position);
    int edge = 2;
    float longest = ca;
    if (ab >= bc && ab >= ca) {
        edge = 0;
        longest = ab;
    } else if (bc >= ab && bc >= ca) {
        edge = 1;
        longest = bc;
    }
    if (!(longest > m_fMaximumSquaredEdgeLength)) {
        Emit(a, b, c);
        return;
    }
    // Bounds the recursion: one input triangle yields at most 2^maximumDepth pieces. The piece is
    // kept although an edge is still too long, and the count feeds the warning in AddTriangles.
    if (depth >= m_limits.maximumDepth) {
        ++m_iDepthStopCount;
        Emit(a, b, c);
        return;
    }

    const sCorner& first = edge == 0 ? a : edge == 1 ? b : c;
    const sCorner& second = edge == 0 ? b : edge == 1 ? c : a;
    sCorner m;
    // The sum is the same in either order, so triangles that share both end vertices get
    // bit-identical midpoints, which then weld. The normal is a plain mean and is not
    // renormalised.
    m.vertex.position = (first.vertex.position + second.vertex.position) * 0.5f;
    m.vertex.normal = (first.vertex.normal + second.vertex.normal) * 0.5f;
    m.input = Midpoint;
    // Far from the origin an edge may be longer than the limit yet have no float between its ends.
    if (m.vertex.position == first.vertex.position || m.vertex.position == second.vertex.position) {
        Emit(a, b, c);
        return;
    }

    // Both halves keep the winding of a, b, c, with m taking the place of one end of the split
    // edge in each.
    switch (edge) {
    case 0:
        Refine(a, m, c, depth + 1);
        Refine(b, c, m, depth + 1);
        break;
    case 1:
        Refine(a, b, m, depth + 1);
        Refine(a, m, c, depth + 1);
        break;
    default:
        Refine(a, b, m, depth + 1);
        Refine(b, c, m, depth + 1);
        break;
    }
}

void MeshSubdivider::Emit(const sCorner& a, const sCorner& b, const sCorner& c)
{
    // Tested before the corners are resolved, so a refused triangle leaves no stray vertices.
    // Reaching the cap exactly is no failure; the next triangle sets m_bFull.
    if (m_indices.size() / 3 >= m_limits.maximumTriangleCount) {
        m_bFull = true;
        return;
    }
    const uint32_t ia = OutputIndex(a);
    const uint32_t ib = OutputIndex(b);
    const uint32_t ic = OutputIndex(c);
    m_indices.push_back(ia);
    m_indices.push_back(ib);
    m_indices.push_back(ic);
}

uint32_t MeshSubdivider::OutputIndex(const sCorner& corner)
{
    if (corner.input == Midpoint)
        return FindOrAppend(corner.vertex);
    uint32_t& output = m_outputOfInput[corner.input];
    // Catches both Empty and Prefetched, the two values that are not output indices.
    if (output >= Prefetched)
        output = FindOrAppend(corner.vertex);
    return output;
}

// Probes linearly from the hash's slot. Entries are never removed singly, so a free slot proves
// the vertex is absent, and the half-full limit guarantees that one is reached.
uint32_t MeshSubdivider::FindOrAppend(const sVertex& vertex)
{
    const VertexKey key = MakeVertexKey(vertex.position, vertex.normal);
    const uint32_t hash = uint32_t(HashVertexKey(key));
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        sSlot& entry = m_slots[slot];
        if (entry.vertex == Empty) {
            const uint32_t index = uint32_t(m_vertices.size());
            m_vertices.push_back(vertex);
            entry = {index, hash};
            // The ninth vertex in 16 slots doubles them to 32. Rehash replaces the slots, so entry
            // must not be used afterwards.
            if (2 * m_vertices.size() > m_slots.size())
                Rehash(2 * m_slots.size());
            return index;
        }
        // Comparing the stored hashes first avoids reading m_vertices when they differ; equal
        // hashes still need the full key.
        if (entry.hash == hash) {
            const sVertex& stored = m_vertices[entry.vertex];
            if (MakeVertexKey(stored.position, stored.normal) == key)
                return entry.vertex;
        }
    }
}

// Rebuilds the table from m_vertices alone. The size is a power of two because slots are picked
// with hash & mask. Keys are not compared: equal vertices each take a slot, and a search meets the
// lowest index first.
void MeshSubdivider::Rehash(size_t slotCount)
{
    size_t size = 16;
    while (size < slotCount)
        size *= 2;
    m_slots.assign(size, sSlot{Empty, 0});
    const size_t mask = size - 1;
    for (uint32_t index = 0; index < m_vertices.size(); ++index) {
        const sVertex& vertex = m_vertices[index];
        const uint32_t hash = uint32_t(HashVertexKey(MakeVertexKey(vertex.position, vertex.normal)));
        size_t slot = hash & mask;
        while (m_slots[slot].vertex != Empty)
            slot = (slot + 1) & mask;
        m_slots[slot] = {index, hash};
    }
}

} // namespace Decal
