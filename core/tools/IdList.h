#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// A short ordered list of ids kept in place, moved to the heap only when it outgrows its room: a vertex's
// neighbours and faces are read at every evaluation, and most lists are short.
class IdList
{
public:
    IdList() = default;
    IdList(IdList&& other) noexcept : m_size(other.m_size), m_capacity(other.m_capacity)
    {
        if (other.OnHeap())
            m_heap = other.m_heap;
        else
            std::copy(other.m_inline, other.m_inline + other.m_size, m_inline);
        other.m_size = 0;
        other.m_capacity = Inline;
    }
    IdList(const IdList&) = delete;
    IdList& operator=(const IdList&) = delete;
    IdList& operator=(IdList&&) = delete;
    ~IdList() { Release(); }

    uint32_t* begin() { return OnHeap() ? m_heap : m_inline; }
    uint32_t* end() { return begin() + m_size; }
    const uint32_t* begin() const { return OnHeap() ? m_heap : m_inline; }
    const uint32_t* end() const { return begin() + m_size; }
    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }
    uint32_t front() const { return *begin(); }

    bool Contains(uint32_t id) const { return std::find(begin(), end(), id) != end(); }
    void Append(uint32_t id)
    {
        if (m_size == m_capacity)
            Grow();
        begin()[m_size++] = id;
    }
    void AddIfAbsent(uint32_t id)
    {
        if (!Contains(id))
            Append(id);
    }
    // Removes the first entry equal to id, keeping the order of the rest.
    void Erase(uint32_t id)
    {
        uint32_t* found = std::find(begin(), end(), id);
        if (found != end())
            Close(found);
    }
    // In one pass: replaces the first id by `by`, or removes it when `by` is listed already. True when replaced.
    bool ReplaceOrErase(uint32_t id, uint32_t by)
    {
        uint32_t* found = nullptr;
        bool listed = false;
        for (uint32_t& entry : *this) {
            if (entry == id && !found)
                found = &entry;
            listed = listed || entry == by;
        }
        if (!found)
            return false;
        if (listed) {
            Close(found);
            return false;
        }
        *found = by;
        return true;
    }
    void Release()
    {
        if (OnHeap())
            delete[] m_heap;
        m_size = 0;
        m_capacity = Inline;
    }

private:
    static constexpr uint32_t Inline = 6;

    bool OnHeap() const { return m_capacity > Inline; }
    // Moves the entries after gap down over it.
    void Close(uint32_t* gap)
    {
        std::copy(gap + 1, end(), gap);
        --m_size;
    }
    void Grow()
    {
        const uint32_t capacity = 2 * m_capacity;
        auto* heap = new uint32_t[capacity];
        std::copy(begin(), end(), heap);
        if (OnHeap())
            delete[] m_heap;
        m_heap = heap;
        m_capacity = capacity;
    }

    uint32_t m_size = 0;
    uint32_t m_capacity = Inline;
    union
    {
        uint32_t m_inline[Inline];
        uint32_t* m_heap;
    };
};
