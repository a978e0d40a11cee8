#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A removal candidate: cheapest cost first (total order, NaN above everything), then the oldest entry.
struct sQueueEntry
{
    uint32_t key;
    uint32_t vertex;
    uint64_t sequence;

    bool TakenBefore(const sQueueEntry& other) const
    {
        return key != other.key ? key < other.key : sequence < other.sequence;
    }
};

// A four-way heap with one entry per live vertex, moved in place when its cost changes: a parent's children share
// one cache line, and no stale entries pile up.
class RemovalQueue
{
public:
    explicit RemovalQueue(size_t vertexCount) : m_at(vertexCount, None) { m_entries.reserve(vertexCount); }
    bool Empty() const { return m_entries.empty(); }
    // Adds the vertex's entry or replaces it.
    void Set(const sQueueEntry& entry)
    {
        uint32_t& at = m_at[entry.vertex];
        if (at == None) {
            m_entries.push_back(entry);
            SiftUp(m_entries.size() - 1, entry);
            return;
        }
        const bool earlier = entry.TakenBefore(m_entries[at]);
        if (earlier)
            SiftUp(at, entry);
        else
            SiftDown(at, entry);
    }
    // Asks for the vertex's place ahead of a Set, and once that has arrived, for its entry: a Set reaches both.
    void PrefetchPlace(uint32_t vertex) const { __builtin_prefetch(&m_at[vertex]); }
    void PrefetchEntry(uint32_t vertex) const
    {
        const uint32_t at = m_at[vertex];
        if (at != None)
            __builtin_prefetch(&m_entries[at]);
    }
    const sQueueEntry& Front() const { return m_entries.front(); }
    sQueueEntry Pop()
    {
        const sQueueEntry first = m_entries.front();
        m_at[first.vertex] = None;
        const sQueueEntry last = m_entries.back();
        m_entries.pop_back();
        if (!m_entries.empty())
            SiftDown(0, last);
        return first;
    }

private:
    static constexpr uint32_t None = 0xFFFFFFFFu;

    void Place(size_t at, const sQueueEntry& entry)
    {
        m_entries[at] = entry;
        m_at[entry.vertex] = uint32_t(at);
    }
    void SiftUp(size_t at, const sQueueEntry& entry)
    {
        while (at > 0) {
            const size_t parent = (at - 1) / 4;
            if (!entry.TakenBefore(m_entries[parent]))
                break;
            Place(at, m_entries[parent]);
            at = parent;
        }
        Place(at, entry);
    }
    void SiftDown(size_t at, const sQueueEntry& entry)
    {
        const size_t count = m_entries.size();
        for (;;) {
            const size_t child = 4 * at + 1;
            if (child >= count)
                break;
            size_t best = child;
            const size_t end = std::min(child + 4, count);
            // The next level's groups lie far apart in a large heap: asking for all four while this one is compared
            // overlaps their loads with each other instead of waiting for the chosen one alone.
            for (size_t other = child; other < end && 4 * other + 1 < count; ++other) {
                __builtin_prefetch(&m_entries[4 * other + 1]);
                __builtin_prefetch(&m_entries[std::min(4 * other + 4, count - 1)]);
            }
            for (size_t other = child + 1; other < end; ++other) {
                if (m_entries[other].TakenBefore(m_entries[best]))
                    best = other;
            }
            if (!m_entries[best].TakenBefore(entry))
                break;
            Place(at, m_entries[best]);
            at = best;
        }
        Place(at, entry);
    }

    std::vector<sQueueEntry> m_entries;
    std::vector<uint32_t> m_at; // by vertex: its entry's place, None when it has none
};
