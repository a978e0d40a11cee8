#include "geometry/OptimizeMesh.h"

#include "geometry/LargeMemory.h"
#include "geometry/OrderedFloat.h"

#include "Loggers.h"

#include <QString>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <memory>
#include <numeric>

namespace {

constexpr uint32_t Unset = 0xFFFFFFFFu;
// Position and normal, four UV sets, four joints and four weights.
constexpr int MaxKeyWords = 6 + 4 * 2 + 4 + 4;
constexpr int MaxStreams = 1 + 4 + 2;

// A run of 32-bit attribute words at the same place in every vertex of one list.
struct sKeyStream
{
    const unsigned char* first; // vertex 0's first word
    size_t strideBytes;
    int wordCount;
    bool isFloat; // otherwise a signed integer
};

// The compared attribute words of one mesh, in the order that sorts its vertices.
struct sKeyLayout
{
    std::array<sKeyStream, MaxStreams> streams;
    int streamCount = 0;
    int wordCount = 0;

    template <typename T>
    void Add(const std::vector<T>& list, size_t offsetBytes, int streamWordCount, bool isFloat)
    {
        streams[size_t(streamCount++)] = {reinterpret_cast<const unsigned char*>(list.data()) + offsetBytes, sizeof(T),
                                          streamWordCount, isFloat};
        wordCount += streamWordCount;
    }
};

inline uint32_t IntegerKey(uint32_t bits)
{
    return bits ^ 0x80000000u;
}

inline void GatherKey(const sKeyLayout& layout, uint32_t vertex, uint32_t* key)
{
    for (int s = 0; s < layout.streamCount; ++s) {
        const sKeyStream& stream = layout.streams[size_t(s)];
        const unsigned char* words = stream.first + size_t(vertex) * stream.strideBytes;
        for (int w = 0; w < stream.wordCount; ++w) {
            uint32_t bits;
            std::memcpy(&bits, words + 4 * w, 4);
            *key++ = stream.isFloat ? OrderedFloatBits(bits) : IntegerKey(bits);
        }
    }
}

inline bool KeyEquals(const sKeyLayout& layout, uint32_t vertex, const uint32_t* key)
{
    for (int s = 0; s < layout.streamCount; ++s) {
        const sKeyStream& stream = layout.streams[size_t(s)];
        const unsigned char* words = stream.first + size_t(vertex) * stream.strideBytes;
        for (int w = 0; w < stream.wordCount; ++w) {
            uint32_t bits;
            std::memcpy(&bits, words + 4 * w, 4);
            if ((stream.isFloat ? OrderedFloatBits(bits) : IntegerKey(bits)) != *key++)
                return false;
        }
    }
    return true;
}

// Each word times its own odd constant, summed, then SplitMix64's finaliser: the products do not wait on each
// other, unlike a chained hash, and the finaliser spreads every word into the low bits that pick the bucket.
inline uint32_t HashKey(const uint32_t* key, int wordCount)
{
    static constexpr uint64_t Multipliers[MaxKeyWords] = {
        0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull, 0xD6E8FEB86659FD93ull,
        0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull, 0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull,
        0x2545F4914F6CDD1Dull, 0x9FB21C651E98DF25ull, 0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull,
        0x8EBC6AF09C88C6E3ull, 0x589965CC75374CC3ull, 0x1D8E4E27C47D124Full, 0xDB4F0B9175AE2165ull,
        0x5851F42D4C957F2Dull, 0x14057B7EF767814Full, 0x8CB92BA72F3D8DD7ull, 0xAEF17502108EF2D9ull};
    uint64_t hash = 0;
    for (int w = 0; w < wordCount; ++w)
        hash += (uint64_t(key[w]) + 1) * Multipliers[w];
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
    return uint32_t(hash ^ (hash >> 31));
}

size_t BucketCountFor(size_t keyCount)
{
    // At most four fifths full, so that linear probing stays short.
    size_t buckets = 16;
    while (buckets < keyCount + keyCount / 4)
        buckets *= 2;
    return buckets;
}

template <typename T>
std::vector<T> Gathered(const std::vector<T>& source, const std::vector<uint32_t>& sourceOf)
{
    std::vector<T> gathered;
    gathered.reserve(sourceOf.size());
    for (uint32_t vertex : sourceOf)
        gathered.push_back(source[vertex]);
    return gathered;
}

QString BrokenPrecondition(const sGeometryData& data)
{
    const size_t vertexCount = data.vertices.size();
    for (size_t set = 0; set < data.uvSets.size(); ++set) {
        const size_t count = data.uvSets[set].size();
        if (count != 0 && count != vertexCount)
            return QStringLiteral("UV set %1 holds %2 coordinates for %3 vertices")
                .arg(set)
                .arg(count)
                .arg(vertexCount);
    }
    if (!data.skin.empty() && data.skin.size() != vertexCount)
        return QStringLiteral("the skin holds %1 entries for %2 vertices").arg(data.skin.size()).arg(vertexCount);
    const auto outside = std::find_if(data.indices.begin(), data.indices.end(),
                                      [vertexCount](uint32_t index) { return index >= vertexCount; });
    if (outside != data.indices.end())
        return QStringLiteral("index %1 at position %2 is not below the vertex count %3")
            .arg(*outside)
            .arg(outside - data.indices.begin())
            .arg(vertexCount);
    return QString();
}

inline void Prefetch(const void* address)
{
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

inline void PrefetchVertex(const sKeyLayout& layout, uint32_t vertex)
{
    for (int s = 0; s < layout.streamCount; ++s)
        Prefetch(layout.streams[size_t(s)].first + size_t(vertex) * layout.streams[size_t(s)].strideBytes);
}

// Numbers the vertices by first reference, one number per group of equal vertices, rewrites the indices to
// the numbers and returns each number's first referenced vertex.
std::vector<uint32_t> Weld(const sKeyLayout& layout, size_t vertexCount, std::vector<uint32_t>& indices)
{
    const size_t keyCount = std::min(vertexCount, indices.size());
    std::vector<uint32_t> sourceOf;
    sourceOf.reserve(keyCount);
    // This and the buckets are read at random: on huge pages most of those reads miss no TLB entry.
    const auto numberOf = MakeLargeArray<uint32_t>(vertexCount);
    std::fill_n(numberOf.get(), vertexCount, Unset);

    // Buckets hold the vertex that stands for each key. Four bytes a bucket keep the table small: at this size
    // a fresh table costs more in page faults than the few probes that pass another key.
    const size_t bucketCount = BucketCountFor(keyCount);
    const size_t bucketMask = bucketCount - 1;
    const auto buckets = MakeLargeArray<uint32_t>(bucketCount);
    std::fill_n(buckets.get(), bucketCount, Unset);

    // Every step of a lookup is nearly always a cache miss, so each is started ahead of time: a vertex's
    // number and attributes 2 * Lookahead indices ahead, its key, hash and bucket Lookahead ahead, and the
    // attributes of the vertex its bucket holds half as far ahead. Prefetches only hint; the lookup itself
    // decides.
    constexpr size_t Lookahead = 16;
    uint32_t aheadKeys[Lookahead][MaxKeyWords];
    uint32_t aheadHashes[Lookahead];
    bool aheadHashed[Lookahead] = {};
    const size_t indexCount = indices.size();
    auto fetchAhead = [&](size_t position) {
        const uint32_t vertex = indices[position];
        Prefetch(&numberOf[vertex]);
        PrefetchVertex(layout, vertex);
    };
    auto hashAhead = [&](size_t position) {
        const size_t slot = position % Lookahead;
        const uint32_t vertex = indices[position];
        aheadHashed[slot] = numberOf[vertex] == Unset;
        if (!aheadHashed[slot])
            return;
        GatherKey(layout, vertex, aheadKeys[slot]);
        const uint32_t hash = HashKey(aheadKeys[slot], layout.wordCount);
        aheadHashes[slot] = hash;
        Prefetch(&buckets[hash & bucketMask]);
    };
    auto peekAhead = [&](size_t position) {
        const size_t slot = position % Lookahead;
        if (!aheadHashed[slot])
            return;
        const uint32_t stored = buckets[aheadHashes[slot] & bucketMask];
        if (stored != Unset)
            PrefetchVertex(layout, stored);
    };

    for (size_t position = 0; position < std::min(2 * Lookahead, indexCount); ++position)
        fetchAhead(position);
    for (size_t position = 0; position < std::min(Lookahead, indexCount); ++position)
        hashAhead(position);
    for (size_t position = 0; position < indexCount; ++position) {
        const uint32_t vertex = indices[position];
        uint32_t number = numberOf[vertex];
        if (number == Unset) {
            // Unnumbered now means unnumbered when looked ahead at, so the key is there.
            const uint32_t* key = aheadKeys[position % Lookahead];
            const uint32_t hash = aheadHashes[position % Lookahead];
            for (size_t bucket = hash & bucketMask;; bucket = (bucket + 1) & bucketMask) {
                const uint32_t stored = buckets[bucket];
                if (stored == Unset) {
                    buckets[bucket] = vertex;
                    number = uint32_t(sourceOf.size());
                    sourceOf.push_back(vertex);
                    break;
                }
                if (KeyEquals(layout, stored, key)) {
                    number = numberOf[stored];
                    break;
                }
            }
            numberOf[vertex] = number;
        }
        indices[position] = number;
        if (position + 2 * Lookahead < indexCount)
            fetchAhead(position + 2 * Lookahead);
        if (position + Lookahead < indexCount)
            hashAhead(position + Lookahead);
        if (position + Lookahead / 2 < indexCount)
            peekAhead(position + Lookahead / 2);
    }
    return sourceOf;
}

// Renumbers the welded vertices in ascending attribute order, rewrites the indices to match and sorts the
// whole triangles; sourceOf comes back in the new order.
void Reorder(const sKeyLayout& layout, std::vector<uint32_t>& sourceOf, std::vector<uint32_t>& indices)
{
    const size_t vertexCount = sourceOf.size();
    // Positions decide most comparisons, so they sit beside the number; the rest of a key is gathered
    // only for vertices at the same position.
    struct sSortEntry
    {
        uint32_t position[3];
        uint32_t number;
    };
    std::vector<sSortEntry> sorted;
    sorted.reserve(vertexCount);
    uint32_t key[MaxKeyWords];
    for (size_t number = 0; number < vertexCount; ++number) {
        GatherKey(layout, sourceOf[number], key);
        sorted.push_back({{key[0], key[1], key[2]}, uint32_t(number)});
    }
    // Equal keys cannot occur after welding, so any sort gives the one order.
    std::sort(sorted.begin(), sorted.end(), [&layout, &sourceOf](const sSortEntry& a, const sSortEntry& b) {
        for (int w = 0; w < 3; ++w) {
            if (a.position[w] != b.position[w])
                return a.position[w] < b.position[w];
        }
        uint32_t keyA[MaxKeyWords];
        uint32_t keyB[MaxKeyWords];
        GatherKey(layout, sourceOf[a.number], keyA);
        GatherKey(layout, sourceOf[b.number], keyB);
        return std::lexicographical_compare(keyA + 3, keyA + layout.wordCount, keyB + 3, keyB + layout.wordCount);
    });

    std::vector<uint32_t> rankOf(vertexCount);
    std::vector<uint32_t> sortedSources(vertexCount);
    for (size_t rank = 0; rank < vertexCount; ++rank) {
        rankOf[sorted[rank].number] = uint32_t(rank);
        sortedSources[rank] = sourceOf[sorted[rank].number];
    }
    sourceOf = std::move(sortedSources);
    for (uint32_t& index : indices)
        index = rankOf[index];

    using Triangle = std::array<uint32_t, 3>;
    const size_t triangleCount = indices.size() / 3;
    if (triangleCount < 2)
        return;
    // Sorted in a copy: the index list cannot be handed to std::sort as triples.
    std::vector<Triangle> triangles(triangleCount);
    std::memcpy(triangles.data(), indices.data(), triangleCount * sizeof(Triangle));
    std::sort(triangles.begin(), triangles.end(), [](const Triangle& a, const Triangle& b) {
        if (a[0] != b[0])
            return a[0] < b[0];
        return a[1] != b[1] ? a[1] < b[1] : a[2] < b[2];
    });
    std::memcpy(indices.data(), triangles.data(), triangleCount * sizeof(Triangle));
}

} // namespace

void OptimizeMesh(sGeometryData& data, bool reorder)
{
    const auto start = std::chrono::steady_clock::now();

    const QString broken = BrokenPrecondition(data);
    if (!broken.isEmpty()) {
        LogWarning() << QStringLiteral("Leaving a mesh unwelded:") << broken;
        return;
    }

    const size_t vertexCount = data.vertices.size();
    sKeyLayout layout;
    layout.Add(data.vertices, 0, 6, true);
    for (const std::vector<glm::vec2>& uvSet : data.uvSets) {
        if (!uvSet.empty())
            layout.Add(uvSet, 0, 2, true);
    }
    if (!data.skin.empty()) {
        layout.Add(data.skin, offsetof(sVertexSkinning, joints), 4, false);
        layout.Add(data.skin, offsetof(sVertexSkinning, weights), 4, true);
    }

    std::vector<uint32_t> sourceOf = Weld(layout, vertexCount, data.indices);
    if (reorder)
        Reorder(layout, sourceOf, data.indices);

    data.vertices = Gathered(data.vertices, sourceOf);
    for (std::vector<glm::vec2>& uvSet : data.uvSets) {
        if (!uvSet.empty())
            uvSet = Gathered(uvSet, sourceOf);
    }
    if (!data.skin.empty())
        data.skin = Gathered(data.skin, sourceOf);

    const double elapsedMs =
        double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()) /
        1e9 * 1000.0;
    LogInformation() << QString::asprintf("Mesh optimization %d -> %d: %.1f ms ", int(vertexCount),
                                          int(sourceOf.size()), elapsedMs);
}
