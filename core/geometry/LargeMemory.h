#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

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
