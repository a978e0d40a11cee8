#pragma once

#include "geometry/GeometryData.h"

#include <cstdint>
#include <vector>

// The normals tool's computation as free functions over buffers, so that the tool and the benchmark run the same
// code. A triangle's face normal is normalise(cross(p2 - p0, p1 - p0)), the plain normalisation: a triangle of zero
// area gets a non-number, which a geometry stores as (0, 0, 1).

enum eMakeEdges
{
    MakeEdgesHard = 0,
    MakeEdgesSoft = 1,
    MakeEdgesAuto = 2,
};

struct sNormalsOptions
{
    bool calculate = true;
    int makeEdges = MakeEdgesAuto;
    float maxSoftAngle = 30.0f; // degrees
    bool flipNormals = false;
    bool flipFacing = false;
};

// A slot of the position hash: a position's ordered words and its group.
struct sPositionSlot
{
    uint32_t x = 0, y = 0, z = 0;
    uint32_t group = UINT32_MAX; // none: the slot is free
};

// Working lists of one computation, kept by a caller that computes again and again so that they are not
// allocated anew each time.
struct sCornerScratch
{
    std::vector<uint32_t> groupOfVertex; // by vertex of before: its position's group
    std::vector<uint32_t> groupStart;    // by group, into groupCorners; one more entry than groups
    std::vector<uint32_t> groupCorners;  // corners by group, ascending within each
    std::vector<uint32_t> group;         // the corners of one group still unassigned
    std::vector<uint32_t> set;           // one set of corners sharing a normal
    std::vector<sPositionSlot> table;    // the position hash
};

// One corner per index of before (whole triangles only), with its position, UV sets and skin copied and its
// triangle's face normal; the lists of another length than the vertices count as absent. Bind matrix and skeleton
// are kept.
void SplitIntoFlatCorners(const sGeometryData& before, sGeometryData& corners);
// Smooths the flat normals of corners that share a position in before: "Soft" gives every position the normalised
// sum of its corners' face normals, "Auto" gathers each position's corners into sets whose face normals lie within
// maxSoftAngle of a member, starting from its last corner. "Hard", or an angle not above 0, changes nothing. Face
// normals that are not finite stay out of the sums; a set with none finite gets a non-number. corners is the split of
// before, whose indices lie below its vertex count.
void SmoothCornerNormals(const sGeometryData& before, sGeometryData& corners, int makeEdges, float maxSoftAngle,
                         sCornerScratch& scratch);
// The whole computation from before into after: split, face normals, smoothing and weld when calculating, else a
// copy; then the flips. A geometry whose indices reach past its vertices comes out as before.
void ComputeEditedNormals(const sGeometryData& before, sGeometryData& after, const sNormalsOptions& options,
                          sCornerScratch& scratch);
