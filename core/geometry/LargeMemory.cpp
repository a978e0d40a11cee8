/*
 * Serves small requests from malloc and larger ones from blocks aligned to 2 MiB.
 */
#include "geometry/LargeMemory.h"

#include <cstdint>

#include <sys/mman.h>

void* AllocateLargeMemory(size_t bytes)
{
    constexpr size_t HugePage = size_t(2) << 20;
    if (bytes < HugePage)
        return std::malloc(bytes);
    if (bytes > SIZE_MAX - HugePage)
        return nullptr;
    // Rounds up to whole huge pages, so 3 MiB becomes 4 MiB.
    const size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
    void* memory = std::aligned_alloc(HugePage, rounded);
    // Only advice: without huge pages the memory is as good.
    if (memory)
        madvise(memory, rounded, MADV_HUGEPAGE);
    return memory;
}
