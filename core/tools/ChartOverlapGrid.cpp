/*
 * Hashes uv-space cells to linked lists of chart members, so that an overlap query usually reaches
 * only members sharing a cell with the candidate. Insert files a triangle under each cell of its
 * box, or in a separate list when the box spans more than 64 cells. Overlaps walks the candidate's
 * cells and runs the exact test at most once per member. Members accumulate until Reset, which has
 * to come between charts.
 */
#include "tools/ChartOverlapGrid.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint64_t MaxCellsPerBox = 64;
constexpr int64_t CellLimit = int64_t(1) << 30;
constexpr size_t InitialSlots = 1024;

// Distinct cells get distinct keys, because CellsOf clamps coordinates to 2^30 either way and so
// they fit in 32 bits. Cell (-1, 2) gives 0xFFFFFFFF00000002.
uint64_t KeyOf(int64_t x, int64_t y)
{
    return (uint64_t(uint32_t(int32_t(x))) << 32) | uint64_t(uint32_t(int32_t(y)));
}

} // namespace

// A cellSide of 0.3 has a log2 of about -1.74, which rounds to -2: cells are 0.25 wide and the
// inverse is 4. cellSide must be above zero. m_testedFor is sized here, so the records must not
// grow afterwards.
ChartOverlapGrid::ChartOverlapGrid(const std::vector<sChartTriangleRecord>& records, float cellSide)
    : m_records(records), m_inverseSide(std::ldexp(1.0, -int(std::lround(std::log2(double(cellSide)))))),
      m_slotKeys(InitialSlots), m_slotHeads(InitialSlots, -1), m_testedFor(records.size(), 0)
{
}

void ChartOverlapGrid::Reset()
{
    // Only used slots are touched, so the cost follows the last chart's cells and not the table's
    // size. Old keys may remain, as a head of -1 alone marks a slot empty.
    for (const uint32_t slot : m_usedSlots)
        m_slotHeads[slot] = -1;
    m_usedSlots.clear();
    m_entries.clear();
    m_members.clear();
    m_oversized.clear();
}

// Scaling by a power of two in double is exact, so cells keep the coordinates' order and equalities. Boxes
// overlap when each one's minimum lies below the other's maximum; cell k covers [k, k + 1), and a box ending
// exactly on a cell's start need not enter that cell, since any overlap lies strictly before its maximum (a box
// of no extent still takes the cell it lies in).
ChartOverlapGrid::sCellRange ChartOverlapGrid::CellsOf(const sChartTriangle& triangle) const
{
    // Clamping precedes the cast because converting a double outside the integer's range is
    // undefined. It keeps the order of cells, so boxes that overlap still share one.
    const auto clamped = [](double cell) { return int64_t(std::clamp(cell, -double(CellLimit), double(CellLimit))); };
    sCellRange cells;
    cells.x0 = clamped(std::floor(double(triangle.uvMin.x) * m_inverseSide));
    cells.y0 = clamped(std::floor(double(triangle.uvMin.y) * m_inverseSide));
    // With cells 0.25 wide, a box from 0.5 to 1.0 scales to 2 and 4 and takes cells 2 and 3.
    cells.x1 = std::max(cells.x0, clamped(std::ceil(double(triangle.uvMax.x) * m_inverseSide) - 1.0));
    cells.y1 = std::max(cells.y0, clamped(std::ceil(double(triangle.uvMax.y) * m_inverseSide) - 1.0));
    return cells;
}

size_t ChartOverlapGrid::FindSlot(uint64_t key) const
{
    // The size stays a power of two, so the mask can stand in for a modulo. Probing ends because
    // Insert keeps at least half of the slots empty.
    const size_t mask = m_slotKeys.size() - 1;
    size_t slot = size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (m_slotHeads[slot] >= 0 && m_slotKeys[slot] != key)
        slot = (slot + 1) & mask;
    return slot;
}

void ChartOverlapGrid::Grow()
{
    std::vector<uint64_t> keys;
    std::vector<int32_t> heads;
    keys.reserve(m_usedSlots.size());
    heads.reserve(m_usedSlots.size());
    for (const uint32_t slot : m_usedSlots) {
        keys.push_back(m_slotKeys[slot]);
        heads.push_back(m_slotHeads[slot]);
    }
    // Only the table is rebuilt; heads are positions in m_entries, so the lists themselves stay
    // valid.
    m_slotKeys.assign(m_slotKeys.size() * 2, 0);
    m_slotHeads.assign(m_slotHeads.size() * 2, -1);
    m_usedSlots.clear();
    for (size_t index = 0; index < keys.size(); ++index) {
        const size_t slot = FindSlot(keys[index]);
        m_slotKeys[slot] = keys[index];
        m_slotHeads[slot] = heads[index];
        m_usedSlots.push_back(uint32_t(slot));
    }
}

void ChartOverlapGrid::Insert(int32_t record)
{
    const sChartTriangle& triangle = m_records[size_t(record)];
    m_members.push_back(record);
    const sCellRange cells = CellsOf(triangle);
    if (cells.Count() > MaxCellsPerBox) {
        m_oversized.push_back(record);
        return;
    }
    for (int64_t y = cells.y0; y <= cells.y1; ++y) {
        for (int64_t x = cells.x0; x <= cells.x1; ++x) {
            // Growing moves slots, so it must happen before FindSlot. A table of 1024 doubles once
            // 512 slots are in use.
            if (2 * (m_usedSlots.size() + 1) > m_slotKeys.size())
                Grow();
            const uint64_t key = KeyOf(x, y);
            const size_t slot = FindSlot(key);
            if (m_slotHeads[slot] < 0) {
                m_slotKeys[slot] = key;
                m_usedSlots.push_back(uint32_t(slot));
            }
            // The new entry links to the former head, or to -1 in a fresh slot, which ends the
            // list.
            m_entries.push_back({record, m_slotHeads[slot]});
            m_slotHeads[slot] = int32_t(m_entries.size() - 1);
        }
    }
}

bool ChartOverlapGrid::TestOnce(int32_t member, int32_t candidate)
{
    if (m_testedFor[size_t(member)] == m_query)
        return false;
    m_testedFor[size_t(member)] = m_query;
    return ChartTrianglesOverlap(m_records[size_t(member)], m_records[size_t(candidate)], candidate);
}

bool ChartOverlapGrid::Overlaps(int32_t candidate)
{
    // After the counter wraps, stamps from old queries could match again, so they are cleared.
    // Zero is kept to mean not yet tested.
    if (++m_query == 0) {
        std::fill(m_testedFor.begin(), m_testedFor.end(), 0u);
        m_query = 1;
    }
    const sCellRange cells = CellsOf(m_records[size_t(candidate)]);
    // Going through all members costs less once the candidate covers more cells than there are
    // members. That list includes the oversized ones, and an empty chart gives false here.
    if (cells.Count() > std::min<uint64_t>(MaxCellsPerBox, m_members.size())) {
        return std::any_of(m_members.begin(), m_members.end(),
                           [&](int32_t member) { return TestOnce(member, candidate); });
    }
    for (const int32_t member : m_oversized) {
        if (TestOnce(member, candidate))
            return true;
    }
    for (int64_t y = cells.y0; y <= cells.y1; ++y) {
        for (int64_t x = cells.x0; x <= cells.x1; ++x) {
            const size_t slot = FindSlot(KeyOf(x, y));
            for (int32_t entry = m_slotHeads[slot]; entry >= 0; entry = m_entries[size_t(entry)].next) {
                if (TestOnce(m_entries[size_t(entry)].record, candidate))
                    return true;
            }
        }
    }
    return false;
}
