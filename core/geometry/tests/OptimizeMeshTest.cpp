/*
 * Tests OptimizeMesh, which welds equal vertices, drops unreferenced ones and can sort what is
 * left. ReferenceOptimize computes the same result slowly with an ordered map, and random meshes
 * are run through both and compared bit for bit, on one thread and on several. A table of small
 * hand-made meshes then pins down single rules, the refusal of malformed input and the one log
 * line expected per call. CompareVertices defines both equality and order for the reference, so a
 * change to the welder's order has to be made there too.
 */
#include "geometry/OptimizeMesh.h"

#include "LogCapture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <thread>

namespace {

// Means "no number yet" in the remap table and "no original" in RandomMesh; vertex numbers must
// stay below it.
constexpr uint32_t Unset = 0xFFFFFFFFu;
constexpr float Infinity = std::numeric_limits<float>::infinity();

// Copies the bits as they are, so that a particular NaN sign and payload can be written down.
float FromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

const float QuietNaN = FromBits(0x7FC00000u);
const float NegativeNaN = FromBits(0xFFC00000u);
// All exponent bits set, a nonzero mantissa and its top bit clear, which marks a signalling NaN.
const float SignallingNaN = FromBits(0x7F800001u);

// The reference: the welder's contract written out plainly, with an ordered map in place of the hash table.

int Compare(float a, float b)
{
    // All NaNs are equal to each other and come after every number, infinity included. With plain
    // < a NaN would seem equal to everything, and neither the map nor the sort would have a
    // consistent order.
    if (std::isnan(a) || std::isnan(b))
        return int(std::isnan(a)) - int(std::isnan(b));
    // Neither zero is less than the other, so 0.0 and -0.0 compare equal and weld.
    return a < b ? -1 : b < a ? 1 : 0;
}

// Compares instead of subtracting, as the difference between the extreme joint values in
// RandomJoint would overflow.
int Compare(int32_t a, int32_t b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// Orders by position, normal, the UV sets in turn, all four joints and then all four weights; the
// first difference decides. Both indices must be in range, and a filled UV set or skin must have
// an entry for each of them.
int CompareVertices(const sGeometryData& data, uint32_t a, uint32_t b)
{
    for (int k = 0; k < 3; ++k) {
        if (const int order = Compare(data.vertices[a].position[k], data.vertices[b].position[k]))
            return order;
    }
    for (int k = 0; k < 3; ++k) {
        if (const int order = Compare(data.vertices[a].normal[k], data.vertices[b].normal[k]))
            return order;
    }
    for (const std::vector<glm::vec2>& uvSet : data.uvSets) {
        // An empty UV set takes no part in the comparison, and the check also keeps the subscripts
        // below off an empty list.
        for (int k = 0; k < 2 && !uvSet.empty(); ++k) {
            if (const int order = Compare(uvSet[a][k], uvSet[b][k]))
                return order;
        }
    }
    for (int k = 0; k < 4 && !data.skin.empty(); ++k) {
        if (const int order = Compare(data.skin[a].joints[k], data.skin[b].joints[k]))
            return order;
    }
    for (int k = 0; k < 4 && !data.skin.empty(); ++k) {
        if (const int order = Compare(data.skin[a].weights[k], data.skin[b].weights[k]))
            return order;
    }
    return 0;
}

// Orders vertex indices by the vertices they refer to, so looking up one index in the map finds
// any equal vertex stored earlier. The mesh must outlive the map and stay unchanged while it is in
// use.
struct VertexLess
{
    const sGeometryData* data;
    bool operator()(uint32_t a, uint32_t b) const { return CompareVertices(*data, a, b) < 0; }
};

// Gathers the entries of the listed vertices in the order given. An empty list stays empty, so
// that an absent UV set or skin is not filled in.
template <typename T>
std::vector<T> Picked(const std::vector<T>& list, const std::vector<uint32_t>& vertices)
{
    std::vector<T> picked;
    if (!list.empty()) {
        for (uint32_t vertex : vertices)
            picked.push_back(list[vertex]);
    }
    return picked;
}

// Numbers the distinct vertices by first reference, optionally re-sorts vertices and triangles,
// and gathers the surviving data last. The indices must be in range and the lists of matching
// length: this is for input that the welder accepts.
sGeometryData ReferenceOptimize(const sGeometryData& input, bool reorder)
{
    std::vector<uint32_t> remap(input.vertices.size(), Unset);
    std::map<uint32_t, uint32_t, VertexLess> numberOfVertex(VertexLess{&input});
    // Maps a new number back to the input vertex that was referenced first, whose exact bits are
    // the ones kept.
    std::vector<uint32_t> firstOfNumber;
    for (uint32_t index : input.indices) {
        if (remap[index] != Unset)
            continue;
        // Indices 3 0 2 2 3 0 over four distinct vertices become 0 1 2 2 0 1, firstOfNumber ends
        // as 3 0 2, and vertex 1 is dropped because nothing refers to it.
        const auto equal = numberOfVertex.find(index);
        if (equal != numberOfVertex.end()) {
            remap[index] = equal->second;
        } else {
            remap[index] = uint32_t(firstOfNumber.size());
            numberOfVertex.emplace(index, remap[index]);
            firstOfNumber.push_back(index);
        }
    }
    // The copy carries the bind matrix and skeleton over unchanged.
    sGeometryData output = input;
    for (uint32_t& index : output.indices)
        index = remap[index];

    if (reorder) {
        std::vector<uint32_t> numbersInOrder(firstOfNumber.size());
        std::iota(numbersInOrder.begin(), numbersInOrder.end(), 0u);
        // Vertices that survive welding differ from one another, so there are no ties and an
        // unstable sort is enough.
        std::sort(numbersInOrder.begin(), numbersInOrder.end(), [&](uint32_t a, uint32_t b) {
            return CompareVertices(input, firstOfNumber[a], firstOfNumber[b]) < 0;
        });
        // rank is the inverse of numbersInOrder: it turns an old number into its sorted place. For
        // vertices first referenced in the order d, c, b, a, number 0 gets rank 3.
        std::vector<uint32_t> rank(firstOfNumber.size());
        std::vector<uint32_t> firstOfRank(firstOfNumber.size());
        for (uint32_t r = 0; r < numbersInOrder.size(); ++r) {
            rank[numbersInOrder[r]] = r;
            firstOfRank[r] = firstOfNumber[numbersInOrder[r]];
        }
        firstOfNumber = firstOfRank;
        for (uint32_t& index : output.indices)
            index = rank[index];

        std::vector<std::array<uint32_t, 3>> triangles;
        // One or two trailing indices that form no whole triangle are left out here; they were
        // already renumbered above and keep their place at the end. Adding 2 to corner, rather
        // than subtracting from the size, also works for an empty list.
        for (size_t corner = 0; corner + 2 < output.indices.size(); corner += 3)
            triangles.push_back({output.indices[corner], output.indices[corner + 1], output.indices[corner + 2]});
        // Triangles sort by their corners as written. The corners are not rotated or swapped, so
        // (2, 0, 1) stays that way and the winding is kept.
        std::stable_sort(triangles.begin(), triangles.end());
        for (size_t triangle = 0; triangle < triangles.size(); ++triangle)
            std::copy(triangles[triangle].begin(), triangles[triangle].end(), output.indices.begin() + 3 * triangle);
    }

    // Gathered only now, because a reorder replaces firstOfNumber; the vertices, UV sets and skin
    // must all follow the same final order.
    output.vertices = Picked(input.vertices, firstOfNumber);
    for (size_t set = 0; set < output.uvSets.size(); ++set)
        output.uvSets[set] = Picked(input.uvSets[set], firstOfNumber);
    output.skin = Picked(input.skin, firstOfNumber);
    return output;
}

// Floats compared by their bits: a welded vertex keeps its first reference's signs of zero and NaN payloads.
template <typename T>
::testing::AssertionResult SameBits(const char* what, const std::vector<T>& actual, const std::vector<T>& expected)
{
    // Checked first, so that the loop below cannot read past the shorter list.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << what << ": " << actual.size() << " entries, expected " << expected.size();
    for (size_t entry = 0; entry < actual.size(); ++entry) {
        // The comparison covers the whole object, so T must have no padding bytes.
        if (std::memcmp(&actual[entry], &expected[entry], sizeof(T)) != 0)
            return ::testing::AssertionFailure() << what << ": entry " << entry << " differs";
    }
    return ::testing::AssertionSuccess();
}

void ExpectSameData(const sGeometryData& actual, const sGeometryData& expected)
{
    EXPECT_EQ(actual.indices, expected.indices);
    EXPECT_TRUE(SameBits("vertices", actual.vertices, expected.vertices));
    const char* setNames[] = {"UV set 0", "UV set 1", "UV set 2", "UV set 3"};
    for (size_t set = 0; set < actual.uvSets.size(); ++set)
        EXPECT_TRUE(SameBits(setNames[set], actual.uvSets[set], expected.uvSets[set]));
    EXPECT_TRUE(SameBits("skin", actual.skin, expected.skin));
    EXPECT_EQ(actual.bindMatrix, expected.bindMatrix);
    // The skeleton must be the same object, not just an equal one; two missing skeletons also
    // match.
    EXPECT_EQ(actual.skeleton.lock().get(), expected.skeleton.lock().get());
}

// Random meshes: components mostly from a small pool, so that vertices tie on leading components and the
// order has to look further; a third of the vertices copy an earlier one with other signs of zero and other
// NaNs (still equal), and some of those copies differ in one component (no longer equal).

float RandomFloat(std::mt19937& engine)
{
    const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, Infinity, -Infinity, QuietNaN, NegativeNaN, SignallingNaN};
    // About a quarter of the floats are drawn freely from [-2, 2); the others come from the pool,
    // where values repeat often.
    if (engine() % 4 == 0)
        return std::uniform_real_distribution<float>(-2.0f, 2.0f)(engine);
    return pool[engine() % std::size(pool)];
}

int32_t RandomJoint(std::mt19937& engine)
{
    // Small joints, a negative one and both extremes, so that signed order matters.
    const int32_t pool[] = {0, 1, 7, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    return pool[engine() % std::size(pool)];
}

// Pointers into a mesh's own lists, valid only until one of those lists is resized.
struct VertexComponents
{
    std::vector<float*> floats;
    std::vector<int32_t*> joints;
};

// The order depends only on which lists are filled, so entry k means the same component for any
// two vertices of one mesh. RandomMesh relies on this when it copies one vertex to another.
VertexComponents ComponentsOf(sGeometryData& data, uint32_t vertex)
{
    VertexComponents components;
    for (int k = 0; k < 3; ++k)
        components.floats.push_back(&data.vertices[vertex].position[k]);
    for (int k = 0; k < 3; ++k)
        components.floats.push_back(&data.vertices[vertex].normal[k]);
    for (std::vector<glm::vec2>& uvSet : data.uvSets) {
        for (int k = 0; k < 2 && !uvSet.empty(); ++k)
            components.floats.push_back(&uvSet[vertex][k]);
    }
    for (int k = 0; k < 4 && !data.skin.empty(); ++k) {
        components.joints.push_back(&data.skin[vertex].joints[k]);
        components.floats.push_back(&data.skin[vertex].weights[k]);
    }
    return components;
}

// Seeds run through every combination of filled UV sets, with and without skin.
sGeometryData RandomMesh(uint32_t seed)
{
    std::mt19937 engine(seed);
    // The low four bits of the seed choose the UV sets and the next bit the skin. The 96 seeds of
    // the test therefore go through all 32 combinations three times.
    const uint32_t filledSets = seed % 16;
    const bool skinned = (seed / 16) % 2 == 1;
    // Mostly small meshes, for the edge cases; some large enough for long probe sequences in the welder.
    const uint32_t vertexCount = 1 + engine() % (seed % 4 == 3 ? 3000 : 40);

    sGeometryData data;
    data.bindMatrix = glm::mat4(2.0f);
    data.vertices.resize(vertexCount);
    for (size_t set = 0; set < data.uvSets.size(); ++set) {
        if (filledSets & (1u << set))
            data.uvSets[set].resize(vertexCount);
    }
    if (skinned)
        data.skin.resize(vertexCount);

    for (uint32_t vertex = 0; vertex < vertexCount; ++vertex) {
        // An original comes from the vertices before this one, which are already filled in. Vertex
        // 0 cannot have one, and the first test also avoids a remainder by zero.
        const uint32_t original = vertex > 0 && engine() % 3 == 0 ? engine() % vertex : Unset;
        const VertexComponents components = ComponentsOf(data, vertex);
        if (original == Unset) {
            for (float* component : components.floats)
                *component = RandomFloat(engine);
            for (int32_t* joint : components.joints)
                *joint = RandomJoint(engine);
            continue;
        }
        const VertexComponents originals = ComponentsOf(data, original);
        for (size_t k = 0; k < components.floats.size(); ++k) {
            // The comparison with 0 matches either zero, and a copied NaN becomes one of two other
            // kinds. Both changes leave the copy equal to its original, so a welder that compared
            // bits would wrongly keep the two apart.
            const float value = *originals.floats[k];
            *components.floats[k] = value == 0.0f       ? (engine() % 2 ? 0.0f : -0.0f)
                                    : std::isnan(value) ? (engine() % 2 ? NegativeNaN : SignallingNaN)
                                                        : value;
        }
        for (size_t k = 0; k < components.joints.size(); ++k)
            *components.joints[k] = *originals.joints[k];
        if (engine() % 4 == 0) {
            // Picks from floats and joints as if they were one list, with the joints after the
            // floats.
            const size_t k = engine() % (components.floats.size() + components.joints.size());
            if (k < components.floats.size()) {
                float& value = *components.floats[k];
                // The smallest possible change: positive values step towards 0 and the rest
                // towards 1, so infinity becomes the largest finite float and 0 the smallest
                // denormal. A NaN would remain NaN under nextafter, hence the fixed 0.5.
                value = std::isnan(value) ? 0.5f : std::nextafter(value, value > 0.0f ? 0.0f : 1.0f);
            } else {
                int32_t& joint = *components.joints[k - components.floats.size()];
                joint = ~joint; // the other sign, where a joint's order differs from its bits' order
            }
        }
    }

    // Any count, not always whole triangles; some vertices stay unreferenced.
    const uint32_t indexCount = engine() % (3 * vertexCount + 2);
    // The count can be 0, in which case the welded mesh has no vertices at all.
    for (uint32_t index = 0; index < indexCount; ++index)
        data.indices.push_back(engine() % vertexCount);
    return data;
}

// The hand-made cases.

sVertex At(float x, float y = 0.0f, float z = 0.0f)
{
    // All these vertices share one normal, so only the position tells them apart.
    return {{x, y, z}, {0.0f, 0.0f, 1.0f}};
}

// Builds a mesh without checking it, so the table can also hold out-of-range indices and lists of
// the wrong length.
sGeometryData Mesh(std::vector<uint32_t> indices, std::vector<sVertex> vertices,
                   std::array<std::vector<glm::vec2>, 4> uvSets = {}, std::vector<sVertexSkinning> skin = {})
{
    sGeometryData data;
    data.indices = std::move(indices);
    data.vertices = std::move(vertices);
    data.uvSets = std::move(uvSets);
    data.skin = std::move(skin);
    return data;
}

std::array<std::vector<glm::vec2>, 4> OneUvSet(size_t set, std::vector<glm::vec2> uvs)
{
    std::array<std::vector<glm::vec2>, 4> uvSets;
    uvSets[set] = std::move(uvs);
    return uvSets;
}

// Only the first joint and its weight vary; the other slots are the same for all callers.
sVertexSkinning Skinning(int32_t joint, float weight)
{
    return {{joint, 1, 0, 0}, {weight, 0.25f, 0.0f, 0.0f}};
}

struct OptimizeRow
{
    const char* name;
    sGeometryData input;
    bool reorder;
    sGeometryData expected;        // the input itself when refused
    const char* refusal = nullptr; // what the warning of a refused mesh names
};

} // namespace

TEST(OptimizeMesh, MatchesTheReferenceOnRandomMeshes)
{
    LogCapture log;
    for (uint32_t seed = 0; seed < 96; ++seed) {
        const sGeometryData input = RandomMesh(seed);
        for (bool reorder : {false, true}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (reorder ? ", reordered" : ""));
            sGeometryData welded = input;
            OptimizeMesh(welded, reorder);
            ExpectSameData(welded, ReferenceOptimize(input, reorder));

            // Welded data is already in the shape the welder gives.
            sGeometryData again = welded;
            // Numbering by first reference gives 0, 1, 2 and so on a second time, and sorting what
            // is sorted moves nothing, so a second pass must change no bit.
            OptimizeMesh(again, reorder);
            ExpectSameData(again, welded);
        }
    }
}

TEST(OptimizeMesh, WeldsOnSeveralThreadsAtOnce)
{
    LogCapture log;
    constexpr uint32_t ThreadCount = 4;
    std::vector<sGeometryData> inputs;
    for (uint32_t thread = 0; thread < ThreadCount; ++thread)
        inputs.push_back(RandomMesh(4 * thread + 3));
    std::vector<sGeometryData> welded = inputs;
    std::vector<std::thread> threads;
    // Every thread works on its own element, and the vector is not resized meanwhile. The thread
    // number is captured by value because the loop goes on changing it.
    for (uint32_t thread = 0; thread < ThreadCount; ++thread)
        threads.emplace_back([&welded, thread] { OptimizeMesh(welded[thread], thread % 2 == 1); });
    for (std::thread& thread : threads)
        thread.join();
    for (uint32_t thread = 0; thread < ThreadCount; ++thread) {
        SCOPED_TRACE(thread);
        ExpectSameData(welded[thread], ReferenceOptimize(inputs[thread], thread % 2 == 1));
    }
}

TEST(OptimizeMesh, WeldsRenumbersAndRefusesAsDescribed)
{
    // The letters follow the x coordinates, so alphabetical order is also the sorted order in the
    // table.
    const sVertex a = At(1.0f), b = At(2.0f), c = At(3.0f), d = At(4.0f);
    sVertex otherNormal = a;
    otherNormal.normal = {0.0f, 1.0f, 0.0f};
    // Two equal entries here, while the next list differs only in the very last component, which a
    // comparison that stopped early would miss.
    const std::vector<glm::vec2> twoUvs = {{0.5f, 0.5f}, {0.5f, 0.5f}};
    const std::vector<glm::vec2> otherUvs = {{0.5f, 0.5f}, {0.5f, 0.75f}};
    const std::vector<sVertexSkinning> twoSkins = {Skinning(3, 0.75f), Skinning(3, 0.75f)};
    // Three entries for the meshes of three vertices, and one too many for the refused mesh of
    // two.
    const std::vector<sVertexSkinning> threeSkins = {Skinning(1, 1.0f), Skinning(2, 1.0f), Skinning(3, 1.0f)};

    // clang-format off
    const OptimizeRow rows[] = {
        {"emptyIndexListEmptiesEverything",
         Mesh({}, {a, b, c}, {std::vector<glm::vec2>(3), {}, std::vector<glm::vec2>(3), {}}, threeSkins),
         false, Mesh({}, {})},
        {"survivorsNumberedByFirstReferenceUnreferencedDropped", Mesh({3, 0, 2, 2, 3, 0}, {a, b, c, d}), false,
         Mesh({0, 1, 2, 2, 0, 1}, {d, a, c})},
        {"otherNormalStaysApart", Mesh({0, 1, 0}, {a, otherNormal}), false, Mesh({0, 1, 0}, {a, otherNormal})},
        {"otherUvStaysApart", Mesh({0, 1, 0}, {a, a}, OneUvSet(1, otherUvs)), false,
         Mesh({0, 1, 0}, {a, a}, OneUvSet(1, otherUvs))},
        {"emptyUvSetPlaysNoPart", Mesh({0, 1, 0}, {a, a}, OneUvSet(2, twoUvs)), false,
         Mesh({0, 0, 0}, {a}, OneUvSet(2, {twoUvs[0]}))},
        {"otherJointStaysApart", Mesh({0, 1, 0}, {a, a}, {}, {Skinning(3, 0.75f), Skinning(-3, 0.75f)}), false,
         Mesh({0, 1, 0}, {a, a}, {}, {Skinning(3, 0.75f), Skinning(-3, 0.75f)})},
        {"otherWeightStaysApart", Mesh({0, 1, 0}, {a, a}, {}, {Skinning(3, 0.75f), Skinning(3, 0.5f)}), false,
         Mesh({0, 1, 0}, {a, a}, {}, {Skinning(3, 0.75f), Skinning(3, 0.5f)})},
        {"equalSkinWelds", Mesh({0, 1, 0}, {a, a}, {}, twoSkins), false,
         Mesh({0, 0, 0}, {a}, {}, {twoSkins[0]})},
        {"triangleWeldedToOneEdgeStays", Mesh({0, 1, 2, 2, 1, 3}, {a, a, b, c}), false,
         Mesh({0, 0, 1, 1, 0, 2}, {a, b, c})},
        {"weldedMeshStaysWithoutReorder", Mesh({0, 1, 2, 2, 1, 3}, {c, a, d, b}), false,
         Mesh({0, 1, 2, 2, 1, 3}, {c, a, d, b})},
        {"sortedMeshStaysWithReorder", Mesh({0, 1, 2, 0, 3, 1}, {a, b, c, d}), true,
         Mesh({0, 1, 2, 0, 3, 1}, {a, b, c, d})},
        // Vertices in ascending order, so that each index is its own rank.
        {"cornersKeepTheirOrderWhenTrianglesSort",
         Mesh({2, 0, 1, 3, 4, 5, 1, 5, 0}, {At(0), At(1), At(2), At(3), At(4), At(5)}), true,
         Mesh({1, 5, 0, 2, 0, 1, 3, 4, 5}, {At(0), At(1), At(2), At(3), At(4), At(5)})},
        {"trailingIndicesRewrittenNotMoved", Mesh({0, 1, 2, 3, 1, 0, 3, 0}, {d, c, b, a}), true,
         Mesh({0, 2, 3, 3, 2, 1, 0, 3}, {a, b, c, d})},
        {"signedZerosWeldIntoTheFirstReference",
         Mesh({1, 0, 1}, {At(0.0f, 1.0f, 0.0f), At(-0.0f, 1.0f, -0.0f)}, OneUvSet(0, {{0.0f, 0.5f}, {-0.0f, 0.5f}})),
         false, Mesh({0, 0, 0}, {At(-0.0f, 1.0f, -0.0f)}, OneUvSet(0, {{-0.0f, 0.5f}}))},
        {"nanPositionsWeldAndSortAfterInfinity",
         Mesh({0, 1, 2, 3, 4, 0}, {At(QuietNaN), At(Infinity), At(NegativeNaN), At(-Infinity), At(1.0f)}), true,
         Mesh({0, 1, 3, 3, 2, 3}, {At(-Infinity), At(1.0f), At(Infinity), At(QuietNaN)})},
        {"indexOutOfRangeRefused", Mesh({0, 1, 2}, {a, a}), false, Mesh({0, 1, 2}, {a, a}), "index 2"},
        {"shortUvSetRefused", Mesh({0, 1, 0}, {a, a}, OneUvSet(3, {{0.5f, 0.5f}})), false,
         Mesh({0, 1, 0}, {a, a}, OneUvSet(3, {{0.5f, 0.5f}})), "UV set 3"},
        {"longSkinRefusedWithoutIndices", Mesh({}, {a, a}, {}, threeSkins), true, Mesh({}, {a, a}, {}, threeSkins),
         "skin"},
    };
    // clang-format on

    const QRegularExpression informationLine(
        QStringLiteral("^INFO Mesh optimization (\\d+) -> (\\d+): \\d+\\.\\d ms $"));
    for (const OptimizeRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Created anew for each row, so that the line count below covers a single call.
        LogCapture log;
        sGeometryData data = row.input;
        OptimizeMesh(data, row.reorder);
        // For a refused row expected equals the input, so this also checks that a refusal leaves
        // the mesh untouched.
        ExpectSameData(data, row.expected);

        const QStringList lines = log.Captured();
        // Must be an ASSERT, as the code below reads lines[0].
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        // A refusal has to be a warning that names the offending part, such as "UV set 3".
        if (row.refusal) {
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("WARNING "))) << lines[0].toStdString();
            EXPECT_TRUE(lines[0].contains(QLatin1String(row.refusal))) << lines[0].toStdString();
        } else {
            const QRegularExpressionMatch match = informationLine.match(lines[0]);
            ASSERT_TRUE(match.hasMatch()) << lines[0].toStdString();
            // The two captured numbers are the vertex counts before and after welding, not the
            // index counts.
            EXPECT_EQ(match.captured(1).toULongLong(), row.input.vertices.size());
            EXPECT_EQ(match.captured(2).toULongLong(), row.expected.vertices.size());
        }
    }
}
