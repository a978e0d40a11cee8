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
// the buffer miss the TLB far less often. Aligned to a cache line at least. Returns null when the memory cannot be
// had; free it with std::free.
void* AllocateLargeMemory(size_t bytes);
constexpr size_t LargeMemoryAlignment = 64;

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

// A standard allocator over such memory, for vectors of working state that grow large and are read all over.
template <typename T>
struct sLargeMemoryAllocator
{
    static_assert(alignof(T) <= LargeMemoryAlignment, "the memory is aligned to a cache line, no more");
    using value_type = T;

    sLargeMemoryAllocator() = default;
    template <typename U>
    sLargeMemoryAllocator(const sLargeMemoryAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        void* memory = AllocateLargeMemory(count * sizeof(T));
        if (!memory && count > 0)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t) noexcept { std::free(memory); }

    template <typename U>
    bool operator==(const sLargeMemoryAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const sLargeMemoryAllocator<U>&) const noexcept
    {
        return false;
    }
};

// A vector in such memory.
template <typename T>
using LargeVector = std::vector<T, sLargeMemoryAllocator<T>>;
