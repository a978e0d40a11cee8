#pragma once

#include "geometry/GeometryData.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The order in which edge collapse removes the vertices of one welded mesh, and where each removed vertex goes.
// Slots number the vertices by removal order, the first removed in the highest slot; keeping the first N slots and
// following every higher slot through collapseMap until it is below N gives the mesh with N vertices.
struct sProgressiveMesh
{
    std::vector<int32_t> collapseMap; // by slot: the slot a removed vertex moves onto, 0 when none
    std::vector<int32_t> permutation; // by vertex: its slot; 0 for a vertex in no usable triangle
    // Slots below it belong to no vertex; a vertex whose permutation lies below it has no slot.
    int32_t firstSlot = 0;

    bool HasSlot(uint32_t vertex) const { return permutation[vertex] >= firstSlot; }
};

// Orders the removals of the mesh by cost: short edges in flat regions first, movement along an open border
// penalised. Positions are grouped exactly (-0.0 equal to +0.0, NaNs equal to each other), normals and UV sets play
// no part. Each vertex index at a removed position moves onto a vertex of the surviving position that lay across
// one of its own edges, when there is one. Tests cancel before every removal and every 65,536 set-up items; false
// when cancelled (mesh is then incomplete). Indices must lie below the vertex count; otherwise mesh stays empty.
// Keeps no state between calls: generations may run on several threads at once.
bool BuildProgressiveMesh(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices,
                          sProgressiveMesh& mesh, const std::atomic<bool>* cancel = nullptr);

// The vertex count share keeps of vertexCount, never above maxVertexCount (single-precision product, truncated).
uint64_t ReductionTarget(size_t vertexCount, float share, int64_t maxVertexCount);

// The slot that slot ends on in the mesh cut to target vertices; 0 for an empty target.
int32_t MapToTarget(const sProgressiveMesh& mesh, int32_t slot, uint64_t target);

// The mesh before cut to target vertices, not welded: vertices, UV sets and skin permuted into slot order and cut
// (or grown with zero records) to target; triangles mapped into the first target slots, dropped when two corners
// meet or lie at exactly one position, or when a corner has no slot. Bind matrix and skeleton are kept. A mesh
// that does not belong to before (another vertex count, indices out of range) gives before unchanged.
void ReduceGeometry(const sGeometryData& before, const sProgressiveMesh& mesh, uint64_t target, sGeometryData& after);

// For tests: the removal cost of the edge from one vertex's position to another's, and of a vertex's position
// along its cheapest edge (-0.01 without neighbours), on the mesh as built, before any removal.
float EdgeCollapseCost(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices, uint32_t from,
                       uint32_t to);
float VertexCollapseCost(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices, uint32_t vertex);
