#pragma once

#include "geometry/decal/DecalProjector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Decal {

// A 64-bit key of everything a projector's mesh was made from: equal inputs give equal keys, and different ones
// differ but for a chance of one in 2^64. Not for keys an adversary chooses.
class PreparationKey
{
public:
    void Add(const void* bytes, size_t size);
    // The count first, so that two lists never read as one.
    template <typename T>
    void AddList(const std::vector<T>& list)
    {
        const uint64_t count = list.size();
        Add(&count, sizeof(count));
        Add(list.data(), list.size() * sizeof(T));
    }
    uint64_t Get() const;

private:
    uint64_t m_lanes[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0xD6E8FEB86659FD93ull};
    uint64_t m_byteCount = 0;
};

// Keeps the projector made last, its mesh prepared (topology built), under its key. Preparing a large mesh costs a
// hundred passes over it, and edits that keep the mesh (a decal's angle, its offset, its place) only project again.
// A projector is lent whole: while one thread projects with it the slot is empty, and another thread that asks
// makes its own. Callable from any thread.
class PreparedProjectors
{
public:
    // The kept projector when its key is key, taken out of the slot; null otherwise.
    std::unique_ptr<Projector> Take(uint64_t key);
    // Keeps projector under key in place of whatever the slot held.
    void Keep(uint64_t key, std::unique_ptr<Projector> projector);
    // Frees the kept projector.
    void Clear();

private:
    std::mutex m_mutex;
    uint64_t m_key = 0;                     // under m_mutex
    std::unique_ptr<Projector> m_projector; // under m_mutex
};

} // namespace Decal
