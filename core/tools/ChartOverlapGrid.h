#pragma once

#include "tools/LightmapCharts.h"

#include <cstdint>
#include <vector>

// Answers "does a candidate overlap any triangle of the growing chart" (ChartTrianglesOverlap) from a uv-space
// grid over the members' boxes, so each candidate is tested against the few members near it instead of all of
// them; the answer is the same as testing every member. One grid serves every chart of a geometry's records,
// which must outlive it.
class ChartOverlapGrid
{
public:
    // cellSide: about a typical triangle box's extent in uv units; the cells' side is the nearest power of two.
    ChartOverlapGrid(const std::vector<sChartTriangleRecord>& records, float cellSide);

    // Empties the grid for the next chart.
    void Reset();
    void Insert(int32_t record);
    bool Overlaps(int32_t candidate);

private:
    struct sCellRange
    {
        int64_t x0, y0, x1, y1;
        uint64_t Count() const { return uint64_t(x1 - x0 + 1) * uint64_t(y1 - y0 + 1); }
    };
    struct sEntry
    {
        int32_t record;
        int32_t next;
    };

    sCellRange CellsOf(const sChartTriangle& triangle) const;
    // The slot of the cell, or of the empty slot where it would go.
    size_t FindSlot(uint64_t key) const;
    void Grow();
    bool TestOnce(int32_t member, int32_t candidate);

    const std::vector<sChartTriangleRecord>& m_records;
    double m_inverseSide; // a power of two

    // Open addressing by cell key; a slot is empty while its head is -1.
    std::vector<uint64_t> m_slotKeys;
    std::vector<int32_t> m_slotHeads;
    std::vector<uint32_t> m_usedSlots;
    std::vector<sEntry> m_entries;
    std::vector<int32_t> m_members;
    // Members whose box spans too many cells to list in each: tested against every candidate.
    std::vector<int32_t> m_oversized;
    // A member is tested once per candidate, however many cells they share.
    std::vector<uint32_t> m_testedFor;
    uint32_t m_query = 0;
};
