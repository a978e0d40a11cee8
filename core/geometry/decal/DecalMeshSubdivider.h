#pragma once

#include "SceneTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Decal {

// Bounds on one subdivider's work, so that a degenerate or huge target cannot exhaust the stack or memory.
struct sSubdivisionLimits
{
    // Splits above an input triangle; a triangle at this depth is emitted as it is.
    int maximumDepth = 40;
    // Triangles the output may hold in all; reaching it stops the subdivision.
    size_t maximumTriangleCount = 8388608;
};

// Refines a triangle mesh by longest-edge bisection until no edge is longer than the given length, and
// collects the result with bit-exact duplicate vertices (position, then normal) shared.
//
// A triangle whose picked edge is short enough is emitted with its corners in order. Otherwise the picked edge
// (the longest; ties in the order AB, BC, CA) is halved at m, whose position and normal are the averages of
// its ends (the normal is not renormalised), and the halves are refined in this order, keeping the winding:
// AB: (A, m, C), (B, C, m); BC: (A, B, m), (A, m, C); CA: (A, B, m), (B, C, m). A triangle is also emitted as
// it is when m's position equals an end's (the edge cannot get shorter in floats) or at the depth limit.
// Output vertices are numbered in order of first emission.
class MeshSubdivider
{
public:
    explicit MeshSubdivider(float maximumEdgeLength, const sSubdivisionLimits& limits = sSubdivisionLimits());

    // Refines every triangle (consecutive index triples; a trailing partial triple is ignored) and appends the
    // result; the output and its sharing accumulate over calls. Triangles with an index not below the vertex
    // count or a corner position that is not finite are left out. Returns false, adding nothing more, when
    // the maximum edge length is not finite and positive or when the output reached the triangle limit (it
    // then holds exactly the limit). Logs one warning per call for the triangles stopped at the depth limit.
    bool AddTriangles(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices);
    // The same for vertices no two of which share position and normal (as OptimizeMesh leaves them): when the
    // output is empty and no triangle needs a split, nothing can be shared, so the output is built without
    // the table of vertices, which on a large mesh costs more than everything else.
    bool AddWeldedTriangles(const std::vector<sVertex>& vertices, const std::vector<uint32_t>& indices);

    const std::vector<sVertex>& GetVertices() const { return m_vertices; }
    const std::vector<uint32_t>& GetIndices() const { return m_indices; }

    // Moves the output into the arguments and starts the subdivider again with empty lists.
    void TakeOutput(std::vector<sVertex>& vertices, std::vector<uint32_t>& indices);

private:
    // A corner during refinement: an input vertex (its index in the current call) or a midpoint (Midpoint).
    struct sCorner
    {
        sVertex vertex;
        uint32_t input;
    };

    struct sSlot
    {
        uint32_t vertex; // output index; Empty when the slot is free
        uint32_t hash;
    };

    void PrefetchInputs(const std::vector<sVertex>& vertices, const uint32_t* corner);
    void Refine(const sCorner& a, const sCorner& b, const sCorner& c, int depth);
    void Emit(const sCorner& a, const sCorner& b, const sCorner& c);
    uint32_t OutputIndex(const sCorner& corner);
    uint32_t FindOrAppend(const sVertex& vertex);
    void Rehash(size_t slotCount);

    float m_fMaximumEdgeLength;
    float m_fMaximumSquaredEdgeLength;
    sSubdivisionLimits m_limits;
    std::vector<sVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    // Open addressing over the output vertices by their exact key; a power-of-two size, at most half full.
    std::vector<sSlot> m_slots;
    // For the current call: the output index of each input vertex once emitted, so each is looked up once.
    std::vector<uint32_t> m_outputOfInput;
    size_t m_iDepthStopCount = 0;
    bool m_bFull = false;
};

} // namespace Decal
