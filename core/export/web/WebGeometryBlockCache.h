#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// What a cache's look-ups and additions did, for tests that check it grows with the arrays packed and not with the
// entries already stored.
struct sWebBlockCacheWork
{
    int64_t lookups = 0;
    int64_t entriesCompared = 0; // stored entries a look-up compared with its source
    int64_t bytesHashed = 0;
    int64_t bytesCompared = 0;
};

// Remembers the blocks written for source arrays so that a byte-identical array is written once and shared by
// offset. It keeps its own copy of each source's bytes: callers pass temporary arrays (a quad's index list), and a
// pointer into them would be compared after they are gone. Entries are found by element count and a hash of the
// bytes, then confirmed byte for byte, so many distinct arrays of one length stay cheap to look up.
class WebGeometryBlockCache
{
public:
    // What a source array was written as: up to two offsets or values (positions and normals, joint indices and
    // weights; single-block kinds use the first).
    using Values = std::array<int64_t, 2>;

    // The values stored for bytes equal to `source` with the same element count, or null. `source` may be raw
    // data (QByteArray::fromRawData) over the caller's array.
    const Values* Find(size_t elementCount, const QByteArray& source) const;
    // Stores the values of a source not found before.
    void Add(size_t elementCount, const QByteArray& source, const Values& values);

    const sWebBlockCacheWork& GetWork() const { return m_work; }

private:
    struct sEntry
    {
        size_t elementCount = 0;
        QByteArray bytes;
        Values values{};
    };

    uint64_t Key(size_t elementCount, const QByteArray& source) const;

    std::unordered_map<uint64_t, std::vector<sEntry>> m_entries;
    mutable sWebBlockCacheWork m_work;
};
