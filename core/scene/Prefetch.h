#pragma once

#include <cstddef>

// Asks the cache for every line of the bytes. Only a hint: it reads nothing and cannot fault, so a stale
// address costs some bandwidth and nothing else. The address must not be null. Inlined by force: as a call
// that only prefetches, the compiler takes it for one without effect and drops it. A fixed count of
// prefetches for a fixed size, whatever the alignment, keeps the branches predictable.
[[gnu::always_inline]] inline void PrefetchBytes(const void* first, std::size_t byteCount)
{
    constexpr std::size_t LineBytes = 64;
    const char* line = static_cast<const char*>(first);
    const char* last = line + byteCount - 1;
    for (; line < last; line += LineBytes)
        __builtin_prefetch(line);
    __builtin_prefetch(last);
}
