#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

// Memory for large buffers that are touched all over: pictures, hash tables and lookup arrays. From 2 MiB on it asks
// for huge pages, so that the kernel maps 2 MiB at a time on first touch instead of 4 KiB, and random reads across
// the buffer miss the TLB far less often. Returns null when the memory cannot be had; free it with std::free.
void* AllocateLargeMemory(size_t bytes);

struct sFreeLargeMemory
{
    void operator()(void* memory) const { std::free(memory); }
};

// An uninitialised array of count trivial elements in such memory; throws std::bad_alloc when it cannot be had.
template <typename T>
std::unique_ptr<T[], sFreeLargeMemory> MakeLargeArray(size_t count)
{
    static_assert(std::is_trivial<T>::value, "the elements are never constructed");
    if (count > SIZE_MAX / sizeof(T))
        throw std::bad_alloc();
    void* memory = count > 0 ? AllocateLargeMemory(count * sizeof(T)) : nullptr;
    if (count > 0 && !memory)
        throw std::bad_alloc();
    return std::unique_ptr<T[], sFreeLargeMemory>(static_cast<T*>(memory));
}

// An allocator of such memory for vectors that are filled afresh: from 2 MiB on their first touch maps huge pages,
// where filling fresh 4 KiB pages can cost as much as the work that fills them.
template <typename T>
class LargeAllocator
{
public:
    using value_type = T;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&)
    {
    }

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = count * sizeof(T);
        // Below 2 MiB the memory is malloc's, whose alignment an over-aligned record may exceed.
        void* memory = alignof(T) > alignof(std::max_align_t) && bytes < (size_t(2) << 20)
                           ? std::aligned_alloc(alignof(T), (bytes + alignof(T) - 1) / alignof(T) * alignof(T))
                           : AllocateLargeMemory(bytes);
        if (!memory && bytes > 0)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t) { std::free(memory); }

    template <typename U>
    bool operator==(const LargeAllocator<U>&) const
    {
        return true;
    }
    template <typename U>
    bool operator!=(const LargeAllocator<U>&) const
    {
        return false;
    }
};

template <typename T>
using LargeVector = std::vector<T, LargeAllocator<T>>;
