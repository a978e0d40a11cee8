#include "geometry/decal/DecalPreparedProjectors.h"

#include <cstring>

namespace Decal {

namespace {

constexpr uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;

inline uint64_t RotateLeft(uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

// One word into one lane: a multiply spreads the word's bits upwards and the rotation brings them back down.
inline uint64_t Round(uint64_t lane, uint64_t word)
{
    return RotateLeft(lane + word * Prime2, 31) * Prime1;
}

inline uint64_t Finalise(uint64_t hash)
{
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
    return hash ^ (hash >> 31);
}

} // namespace

void PreparationKey::Add(const void* bytes, size_t size)
{
    const auto* data = static_cast<const unsigned char*>(bytes);
    // Four lanes of eight bytes each, independent of one another, so that the multiplies overlap; a block's lanes
    // are the next 32 bytes, and a short tail is padded with zeros (the byte count tells it from real zeros).
    const auto addBlock = [this](const unsigned char* block) {
        for (int lane = 0; lane < 4; ++lane) {
            uint64_t word;
            std::memcpy(&word, block + 8 * size_t(lane), 8);
            m_lanes[lane] = Round(m_lanes[lane], word);
        }
    };
    size_t offset = 0;
    for (; offset + 32 <= size; offset += 32)
        addBlock(data + offset);
    if (offset < size) {
        unsigned char tail[32] = {};
        std::memcpy(tail, data + offset, size - offset);
        addBlock(tail);
    }
    m_byteCount += size;
    m_lanes[0] = Round(m_lanes[0], m_byteCount);
}

uint64_t PreparationKey::Get() const
{
    uint64_t hash = m_byteCount;
    for (uint64_t lane : m_lanes)
        hash = Finalise(hash ^ lane) * Prime1;
    return Finalise(hash);
}

std::unique_ptr<Projector> PreparedProjectors::Take(uint64_t key)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_projector || m_key != key)
        return nullptr;
    return std::move(m_projector);
}

void PreparedProjectors::Keep(uint64_t key, std::unique_ptr<Projector> projector)
{
    std::unique_ptr<Projector> replaced;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        replaced = std::move(m_projector);
        m_projector = std::move(projector);
        m_key = key;
    }
    // Freed outside the lock: a large mesh takes a while.
}

void PreparedProjectors::Clear()
{
    Keep(0, nullptr);
}

} // namespace Decal
