/*
 * Packs geometry into an in-memory blob and reads the bytes back at the offsets that the packer
 * notes in its part maps. FakeBlob hands the packer an appender and counts the blocks written, so
 * sharing shows both as equal offsets and as a count that stands still. Offset and Read then
 * decode positions, angles, texture coordinates, indices and skins for comparison with the input.
 * A negative texture coordinate offset marks a quantised set, which is why several cases first put
 * other bytes into the blob.
 */
#include "export/web/WebGeometryBlocks.h"
#include "export/web/WebGeometryPacker.h"
#include "geometry/GeometryData.h"
#include "render/DrawChunk.h"

#include "WebTestCube.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The blob the packer writes into: blocks back to back, each at the offset the appender returns.
struct FakeBlob
{
    // Payloads are kept raw, without compression or a length in front, so an offset leads straight
    // to the first value.
    QByteArray bytes;
    int blockCount = 0;

    // The returned function refers to this blob, which must therefore stay in place and outlive
    // the packer. The tests declare the blob first for that reason.
    WebDataBlockAppender Appender()
    {
        return [this](const QByteArray& payload) {
            // The offset is the size before the payload is added: payloads of 12 and then 16 bytes
            // give the blocks {0, 12} and {12, 16}.
            const sWebDataBlock block{qint32(bytes.size()), payload.size()};
            bytes += payload;
            ++blockCount;
            return block;
        };
    }

    // The offset must be non-negative and leave room for a whole T, as nothing is checked here;
    // callers remove the sign of a quantised set first.
    template <typename T>
    T Read(int64_t offset) const
    {
        return qFromLittleEndian<T>(bytes.constData() + offset);
    }
};

// A missing key reads as 0, which is also the offset of a blob's first block. Where the difference
// matters, the tests look at the map's keys.
int64_t Offset(const QVariantMap& part, const char* key)
{
    return part.value(QLatin1String(key)).toLongLong();
}

// The shorter way round the circle. The stored angles run from 0 to a full turn while atan2 gives
// -pi to pi, so the same direction can differ by a whole turn: 3pi/2 and -pi/2 are 2pi apart as
// numbers, and the distance is 0. Angles of 0.1 and 2pi - 0.1 give 0.2.
double AngleDistance(double a, double b)
{
    const double turn = 2.0 * glm::pi<double>();
    const double difference = std::fmod(std::abs(a - b), turn);
    return std::min(difference, turn - difference);
}

// Points on a falling diagonal that touches both ends of each axis, so the set spans exactly the
// given extent. Three points over the unit square are (0, 1), (0.5, 0.5) and (1, 0). A single
// point takes t = 0, which avoids a division by zero.
std::vector<glm::vec2> Grid(size_t count, glm::vec2 minimum, glm::vec2 extent)
{
    std::vector<glm::vec2> coordinates;
    for (size_t i = 0; i < count; ++i) {
        const float t = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        coordinates.emplace_back(minimum.x + extent.x * t, minimum.y + extent.y * (1.0f - t));
    }
    return coordinates;
}

} // namespace

TEST(WebGeometryPacker, TwoIdenticalCubesShareTheirBlocksAndCountOnce)
{
    FakeBlob blob;
    WebGeometryPacker packer(blob.Appender());
    // Split twice on purpose: the two lists hold equal values at different addresses, so sharing
    // can come from the content alone.
    const std::vector<sDrawChunk> first = SplitIntoDrawChunks(MakeTestCube(), sDrawChunk::MaxVertices);
    const std::vector<sDrawChunk> second = SplitIntoDrawChunks(MakeTestCube(), sDrawChunk::MaxVertices);
    const sBoundingBox box{glm::vec3(-1), glm::vec3(1)};

    const QVariantMap a = packer.ExportGeometry("g1", "m1", box, first, {}).object;
    // Taken between the two exports; the second geometry must not add a single block to it.
    const int blocksOfOne = blob.blockCount;
    const QVariantMap b = packer.ExportGeometry("g2", "m1", box, second, {}).object;

    EXPECT_EQ(a.keys(), QStringList({"bb", "data", "id", "material"}));
    // The box is six numbers, the minimum corner and then the maximum.
    EXPECT_EQ(a.value("bb").toList(), QVariantList({-1.0, -1.0, -1.0, 1.0, 1.0, 1.0}));
    const QVariantMap partA = a.value("data").toMap();
    const QVariantMap partB = b.value("data").toMap();
    for (const char* key : {"vertices", "normals", "indices", "tc0"})
        EXPECT_EQ(Offset(partA, key), Offset(partB, key)) << key;
    EXPECT_EQ(blob.blockCount, blocksOfOne);
    EXPECT_EQ(FormatWebGeometryInfo(packer.GetCounters()),
              QStringLiteral("HTML info: 2 geometries, 12/24 triangles, 24/48 vertices"));
}

TEST(WebGeometryPacker, UvSetsAreQuantisedOnlyAboveEightCoordinatesSpanningLessThanSixteen)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        const char* name;
        std::vector<glm::vec2> coordinates;
        bool quantised;
    };
    // Quantising needs more than 8 coordinates, a span below 16 on both axes and finite values.
    // The rows stand on either side of each limit: 8 against 9 points, 16 against 15.99, and one
    // axis at a time. The start at -3 shows that the span counts and not the position, as -3 to 13
    // is 16 wide.
    std::vector<Row> rows = {
        {"8InUnitSquare", Grid(8, {0, 0}, {1, 1}), false},
        {"9InUnitSquare", Grid(9, {0, 0}, {1, 1}), true},
        {"9Spanning16InU", Grid(9, {-3, 0}, {16, 1}), false},
        {"9Spanning16InV", Grid(9, {0, 2}, {1, 16}), false},
        {"9SpanningJustBelow16", Grid(9, {-3, 0}, {15.99f, 15.99f}), true},
        {"9WithNaN", Grid(9, {0, 0}, {1, 1}), false},
        {"9WithInfinity", Grid(9, {0, 0}, {1, 1}), false},
    };
    // The last two rows are spoilt by their index, so a row added in front of them shifts these
    // numbers. Both would be quantised if it were not for the one non-finite value.
    rows[5].coordinates[4].x = nan;
    rows[6].coordinates[2].y = std::numeric_limits<float>::infinity();

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeBlob blob;
        WebGeometryPacker packer(blob.Appender());
        QVariantMap part;
        // With bytes in front, the set's offset cannot be 0, where a minus sign would be lost.
        packer.ExportVertices(part, MakeTestCube().vertices, false); // positions come first, as in every part
        const int sizeBefore = blob.bytes.size();
        packer.ExportUVSet(part, 1, row.coordinates, false);

        const int64_t value = Offset(part, "tc1");
        const int count = static_cast<int>(row.coordinates.size());
        EXPECT_EQ(value < 0, row.quantised);
        EXPECT_EQ(std::abs(value), sizeBefore);
        // A quantised set is a header of 16 bytes plus 4 bytes a coordinate, a plain one 8 bytes a
        // coordinate. Nine coordinates take 52 or 72 bytes.
        EXPECT_EQ(blob.bytes.size() - sizeBefore, row.quantised ? 16 + 4 * count : 8 * count);
        if (!row.quantised) { // plain sets keep every float bit for bit, a NaN too
            // Compared as bytes because a NaN is unequal to itself as a float.
            EXPECT_EQ(std::memcmp(blob.bytes.constData() + value, row.coordinates.data(), 8 * size_t(count)), 0);
        }
    }
}

TEST(WebGeometryPacker, QuantisedCoordinatesDecodeWithinOneStepOfTheirExactBounds)
{
    std::vector<glm::vec2> coordinates;
    // Scattered but repeatable values: u runs from -3.2 to just under 5.7, v from -0.25 to 0.75.
    // The extra point moves the largest u to 7.25, which makes the span 10.45 and keeps it below
    // the limit of 16.
    for (int i = 0; i < 200; ++i)
        coordinates.emplace_back(-3.2f + 8.9f * std::fmod(i * 0.618034f, 1.0f), 0.25f + 0.5f * std::sin(i * 0.37f));
    coordinates.emplace_back(7.25f, 0.125f); // a flat axis elsewhere must not divide by zero
    // Twelve equal points are enough for quantising and have an extent of 0 on both axes. They
    // must decode to the minimum itself.
    std::vector<glm::vec2> flat(12, glm::vec2(0.5f, 0.75f));

    for (const std::vector<glm::vec2>* set : {&coordinates, &flat}) {
        FakeBlob blob;
        // Padding puts the block at offset 4, so the part holds -4 and the sign survives.
        blob.bytes = QByteArray(4, '\0');
        WebGeometryPacker packer(blob.Appender());
        QVariantMap part;
        packer.ExportUVSet(part, 0, *set, false);
        const int64_t offset = -Offset(part, "tc0");
        ASSERT_GT(offset, 0);

        glm::vec2 minimum(*set->begin());
        glm::vec2 maximum(*set->begin());
        for (const glm::vec2& uv : *set) {
            minimum = glm::min(minimum, uv);
            maximum = glm::max(maximum, uv);
        }
        // The header is four floats, the minimum u and v and then the maximum u and v. They are
        // compared exactly, since decoding starts from them.
        const glm::vec2 headerMin(blob.Read<float>(offset), blob.Read<float>(offset + 4));
        const glm::vec2 headerMax(blob.Read<float>(offset + 8), blob.Read<float>(offset + 12));
        EXPECT_EQ(headerMin, minimum);
        EXPECT_EQ(headerMax, maximum);
        const glm::vec2 extent = maximum - minimum;
        for (size_t i = 0; i < set->size(); ++i) {
            const int64_t at = offset + 16 + static_cast<int64_t>(i) * 4;
            // 0 stands for the minimum and 65535 for the maximum. For the span of 10.45 one step
            // is about 0.00016.
            const glm::vec2 decoded =
                minimum + glm::vec2(blob.Read<uint16_t>(at), blob.Read<uint16_t>(at + 2)) * extent / 65535.0f;
            // One step, a little more for float rounding, and a fixed 1e-7 that is all the
            // tolerance left on a flat axis.
            EXPECT_NEAR(decoded.x, (*set)[i].x, extent.x / 65535.0f * 1.001f + 1e-7f) << i;
            EXPECT_NEAR(decoded.y, (*set)[i].y, extent.y / 65535.0f * 1.001f + 1e-7f) << i;
        }
    }
}

TEST(WebGeometryPacker, PositionsAreBitExactAndNormalAnglesWithinOneStep)
{
    std::vector<sVertex> vertices;
    // The axes give angles that fall on step boundaries, and the next two mix signs. The last two
    // have tiny negative parts, so an angle lies just beside a wrap or a boundary: an elevation of
    // -1e-7 becomes nearly a full turn, which truncates to 65535 and is still within a step of
    // zero.
    const std::vector<glm::vec3> normals = {{1, 0, 0},
                                            {-1, 0, 0},
                                            {0, 1, 0},
                                            {0, -1, 0},
                                            {0, 0, 1},
                                            {0, 0, -1},
                                            {0.6f, -0.8f, 0},
                                            {-0.48f, -0.6f, 0.64f},
                                            glm::normalize(glm::vec3(1e-7f, -1.0f, -1e-7f)),
                                            glm::normalize(glm::vec3(-1.0f, -1e-8f, 0.3f))};
    for (size_t i = 0; i < normals.size(); ++i) {
        const float f = static_cast<float>(i);
        // Coordinates that rounding or a shorter format would change: 1e-30 at the first vertex,
        // thirds, and the next float above a multiple of 7.
        vertices.push_back({{f * 0.1f + 1e-30f, -f / 3.0f, std::nextafter(f * 7.0f, 1e9f)}, normals[i]});
    }

    FakeBlob blob;
    WebGeometryPacker packer(blob.Appender());
    QVariantMap part;
    packer.ExportVertices(part, vertices, true);
    const int64_t positions = Offset(part, "vertices");
    const int64_t angles = Offset(part, "normals");

    // Truncation loses up to one step: exactly one for an axis, where the angle lands on a step boundary and the
    // rounded factor 10430.378 puts the product a hair below it.
    const double step = 2.0 * glm::pi<double>() / 65536.0 * (1.0 + 1e-6);
    for (size_t i = 0; i < vertices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(blob.bytes.constData() + positions + i * 12, &vertices[i].position, 12), 0);
        // Widened to double so that the reference angles add no error of their own size to the
        // comparison.
        const glm::dvec3 n(vertices[i].normal);
        // A full turn is 65536 units, so 32768 is pi and 16384 a right angle. Each normal takes 4
        // bytes: theta, the direction in the xy plane, and then phi, the elevation above it.
        const double theta = blob.Read<uint16_t>(angles + i * 4) * glm::pi<double>() / 32768.0;
        const double phi = blob.Read<uint16_t>(angles + i * 4 + 2) * glm::pi<double>() / 32768.0;
        EXPECT_LE(AngleDistance(theta, std::atan2(n.y, n.x)), step);
        EXPECT_LE(AngleDistance(phi, std::atan2(n.z, std::sqrt(n.x * n.x + n.y * n.y))), step);
    }
}

TEST(WebGeometryBlocks, NonFiniteNormalsAreWrittenAsZeroAngles)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The last normal would give a finite elevation of -pi/2 through atan2, yet zero is expected
    // for it too. One non-finite component is enough to clear both angles.
    for (const glm::vec3 normal : {glm::vec3(nan, 0, 1), glm::vec3(0, infinity, 0), glm::vec3(0, 0, -infinity)}) {
        const sWebNormalAngles angles = EncodeWebNormal(normal);
        EXPECT_EQ(angles.theta, 0);
        EXPECT_EQ(angles.phi, 0);
    }
}

TEST(WebGeometryPacker, IndexListsKeepTheirLow16BitsAndEqualListsShareOneBlock)
{
    FakeBlob blob;
    WebGeometryPacker packer(blob.Appender());
    // Holds the largest 16-bit value and one above 32767, which a signed type would turn negative
    // when read back.
    const std::vector<uint32_t> indices = {0, 65535, 40000, 1, 2, 3};
    QVariantMap a;
    QVariantMap b;
    packer.ExportIndices(a, indices);
    // A copy at another address, as two separate parts would pass in.
    packer.ExportIndices(b, std::vector<uint32_t>(indices));

    EXPECT_EQ(Offset(a, "indices"), Offset(b, "indices"));
    // Six indices of 2 bytes each, written once for both lists.
    EXPECT_EQ(blob.bytes.size(), 12);
    for (size_t i = 0; i < indices.size(); ++i)
        EXPECT_EQ(blob.Read<uint16_t>(static_cast<int64_t>(i * 2)), indices[i]);
    // Each list adds its 2 triangles to the total, but only the first adds to the unique count.
    EXPECT_EQ(packer.GetCounters().triangles, 4);
    EXPECT_EQ(packer.GetCounters().uniqueTriangles, 2);
}

// The cache compares against its own copy: an array changed in place after it was written, at the same address
// and length, must not match its old block, as quads and callouts hand over temporary lists.
TEST(WebGeometryPacker, AnArrayChangedInPlaceIsNotMistakenForItsWrittenContent)
{
    FakeBlob blob;
    WebGeometryPacker packer(blob.Appender());
    std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 3};
    // Copied before the change, so the old content can be offered again afterwards.
    const std::vector<uint32_t> original = indices;
    QVariantMap first;
    packer.ExportIndices(first, indices);
    // The new list has the same length, so the vector can keep its buffer and only the values
    // differ.
    indices = {3, 2, 1, 3, 1, 0};
    QVariantMap changed;
    packer.ExportIndices(changed, indices);
    QVariantMap again;
    // The first block must still be found: writing the changed list adds an entry and does not
    // replace the old one.
    packer.ExportIndices(again, original);

    EXPECT_NE(Offset(changed, "indices"), Offset(first, "indices"));
    EXPECT_EQ(blob.Read<uint16_t>(Offset(changed, "indices")), 3);
    EXPECT_EQ(Offset(again, "indices"), Offset(first, "indices"));
}

// A large export must cost each part what a small one does: the caches find equal arrays by content, never by
// comparing a part with every one before it.
TEST(WebGeometryPacker, CacheWorkForTwiceTheDistinctPartsIsAtMostTwiceAsMuch)
{
    // Packs the given number of quads and returns the work the caches counted. Counts are used
    // instead of time, so the outcome does not depend on the machine.
    const auto packParts = [](size_t count) {
        FakeBlob blob;
        WebGeometryPacker packer(blob.Appender());
        sGeometryData quad;
        quad.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        quad.indices = {0, 1, 2, 0, 2, 3}; // equal in every part, so half the look-ups find a block
        for (size_t part = 0; part < count; ++part) {
            // Lays the quads out in rows of 64, so no two have the same positions: part 130 is
            // moved by (2, 2). The shifts are whole numbers, which floats of this size hold
            // exactly.
            const glm::vec3 offset(float(part % 64), float(part / 64), 0.0f);
            quad.vertices.clear();
            for (const glm::vec2& corner : quad.uvSets[0])
                quad.vertices.push_back({glm::vec3(corner, 0.0f) + offset, {0, 0, 1}});
            packer.ExportChunk(quad, {});
        }
        // Confirms the set-up: each part brings 4 new vertices, while the one index list is stored
        // once.
        EXPECT_EQ(packer.GetCounters().uniqueVertices, int64_t(4 * count));
        EXPECT_EQ(packer.GetCounters().uniqueTriangles, 2);
        return packer.GetCacheWork();
    };
    const size_t parts = 2000;
    const sWebBlockCacheWork once = packParts(parts);
    const sWebBlockCacheWork twice = packParts(2 * parts);

    const struct
    {
        const char* name;
        int64_t once;
        int64_t twice;
    } measures[] = {{"lookups", once.lookups, twice.lookups},
                    {"entries compared", once.entriesCompared, twice.entriesCompared},
                    {"bytes hashed", once.bytesHashed, twice.bytesHashed},
                    {"bytes compared", once.bytesCompared, twice.bytesCompared}};
    for (const auto& measure : measures) {
        SCOPED_TRACE(measure.name);
        // A measure that stays at 0 would pass the bound below without having been counted.
        EXPECT_GT(measure.once, 0);
        // Linear work doubles, and 2.2 leaves a tenth of slack. Comparing each part with all
        // earlier ones would come to about 2 million pairs for 2000 parts and 8 million for 4000,
        // a factor of 4.
        EXPECT_LE(double(measure.twice), 2.2 * double(measure.once));
    }
}

TEST(WebGeometryPacker, SkinsAreWrittenExactlyAndListsDifferingInTheLastWeightGetTwoBlocks)
{
    sGeometryData chunk = MakeTestCube();
    // Sixteen different values, so a transposed or shifted matrix would show.
    chunk.bindMatrix = glm::mat4(1.5f, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.25f);
    for (size_t i = 0; i < chunk.vertices.size(); ++i) {
        // The remainder keeps j + 5 at 254 or less, and the fourth joint is 255, the largest that
        // fits a byte. The weights are powers of two and sum to exactly 1.
        const int32_t j = static_cast<int32_t>(i % 250);
        chunk.skin.push_back({{j, j + 1, j + 5, 255}, {0.5f, 0.25f, 0.125f, 0.125f}});
    }
    sGeometryData lastWeightDiffers = chunk;
    // Only the final 4 bytes of the skin differ, which a comparison that stops early would miss.
    lastWeightDiffers.skin.back().weights[3] = 0.1f;

    FakeBlob blob;
    WebGeometryPacker packer(blob.Appender());
    const sWebChunkOptions options{false, QStringLiteral("Armature")};
    const sWebChunkPart a = packer.ExportChunk(chunk, options);
    const sWebChunkPart same = packer.ExportChunk(sGeometryData(chunk), options);
    const sWebChunkPart differs = packer.ExportChunk(lastWeightDiffers, options);

    EXPECT_FALSE(a.skinLeftOut);
    EXPECT_EQ(a.part.value("skelId").toString(), QStringLiteral("Armature"));
    const QVariantList gbt = a.part.value("gbt").toList();
    ASSERT_EQ(gbt.size(), 16);
    // glm stores a matrix column by column, and "gbt" follows that memory order.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(gbt[i].toFloat(), (&chunk.bindMatrix[0][0])[i]);
    for (const char* key : {"jointIndices", "jointWeights"}) {
        EXPECT_EQ(Offset(same.part, key), Offset(a.part, key)) << key;
        // The joints are equal in both lists, yet they get a new block too: a skin is matched as a
        // whole, joints and weights together.
        EXPECT_NE(Offset(differs.part, key), Offset(a.part, key)) << key;
    }
    const int64_t joints = Offset(a.part, "jointIndices");
    const int64_t weights = Offset(a.part, "jointWeights");
    for (size_t i = 0; i < chunk.skin.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            // Joints take 4 bytes a vertex and weights 16. The cast is needed because a plain char
            // may be signed and would turn joint 255 into -1.
            EXPECT_EQ(static_cast<uint8_t>(blob.bytes[static_cast<int>(joints + i * 4 + k)]), chunk.skin[i].joints[k]);
            EXPECT_EQ(blob.Read<float>(weights + static_cast<int64_t>(i * 16 + k * 4)), chunk.skin[i].weights[k]);
        }
    }
}

TEST(WebGeometryPacker, SkinKeysNeedASkeletonAndJointsThatFitAByte)
{
    sGeometryData chunk = MakeTestCube();
    chunk.skin.assign(chunk.vertices.size(), sVertexSkinning{{0, 1, 2, 3}, {1, 0, 0, 0}});
    sGeometryData joint300 = chunk;
    // One joint of one vertex is out of range, and the whole part loses its skin while the rest of
    // it is still written.
    joint300.skin[5].joints[2] = 300;

    FakeBlob blob;
    WebGeometryPacker packer(blob.Appender());
    const sWebChunkPart unbound = packer.ExportChunk(chunk, {});
    const sWebChunkPart tooMany = packer.ExportChunk(joint300, {false, QStringLiteral("Big")});

    for (const sWebChunkPart* result : {&unbound, &tooMany}) {
        for (const char* key : {"skelId", "gbt", "jointIndices", "jointWeights"})
            EXPECT_FALSE(result->part.contains(QLatin1String(key))) << key;
        EXPECT_TRUE(result->part.contains(QStringLiteral("indices")));
    }
    // Without a skeleton there is no skin to lose, so this is not reported; a skin dropped for its
    // joint number is.
    EXPECT_FALSE(unbound.skinLeftOut);
    EXPECT_TRUE(tooMany.skinLeftOut);

    // A bound skeleton without a name still skins its parts.
    const sWebChunkPart nameless = packer.ExportChunk(chunk, {false, QString()});
    EXPECT_TRUE(nameless.part.contains(QStringLiteral("jointIndices")));
    // An empty name is different from no name: the optional holds a value here, so the key is
    // present.
    EXPECT_EQ(nameless.part.value("skelId"), QVariant(QString()));
}

TEST(WebGeometryPacker, LightmapCoordinatesAreWrittenOnlyWhenAsked)
{
    sGeometryData chunk = MakeTestCube();
    // Set 1 stays empty and gets no key, so "tc2" follows "tc0" in the lists below.
    chunk.uvSets[2] = chunk.uvSets[0];
    chunk.uvSets[3] = Grid(chunk.vertices.size(), {0, 0}, {1, 1});

    FakeBlob blob;
    WebGeometryPacker packer(blob.Appender());
    const QVariantMap without = packer.ExportChunk(chunk, {}).part;
    // The first option asks for the lightmap coordinates, and the part then gains "tc3" and
    // nothing else.
    const QVariantMap with = packer.ExportChunk(chunk, {true, std::nullopt}).part;

    EXPECT_EQ(without.keys(), QStringList({"indices", "normals", "tc0", "tc2", "vertices"}));
    EXPECT_EQ(with.keys(), QStringList({"indices", "normals", "tc0", "tc2", "tc3", "vertices"}));
    EXPECT_EQ(Offset(with, "tc2"), Offset(with, "tc0")); // equal sets share across set numbers
    // The 24 coordinates within the unit square are quantised like those of any other set.
    EXPECT_LT(Offset(with, "tc3"), 0);
}

TEST(WebGeometryPacker, DataIsThePartForOneChunkAndAListOtherwise)
{
    // 23,334 separate triangles: 70,002 vertices, more than one draw chunk holds.
    sGeometryData big;
    for (uint32_t i = 0; i < 70002; ++i) {
        const float f = static_cast<float>(i);
        big.vertices.push_back({{f, std::fmod(f, 3.0f), 0.0f}, {0, 0, 1}});
        big.indices.push_back(i);
    }
    const std::vector<sDrawChunk> two = SplitIntoDrawChunks(big, sDrawChunk::MaxVertices);
    ASSERT_EQ(two.size(), 2u);
    const std::vector<sDrawChunk> three = SplitIntoDrawChunks(MakeTestCube(), 9);
    // A limit of 9 vertices cuts the cube into three, so the list form is also covered with more
    // than two entries.
    ASSERT_EQ(three.size(), 3u);
    const std::vector<sDrawChunk> one = SplitIntoDrawChunks(MakeTestCube(), sDrawChunk::MaxVertices);

    FakeBlob blob;
    WebGeometryPacker packer(blob.Appender());
    const sBoundingBox box;
    const QVariant dataOfTwo = packer.ExportGeometry("a", "", box, two, {}).object.value("data");
    const QVariant dataOfThree = packer.ExportGeometry("b", "", box, three, {}).object.value("data");
    const QVariant dataOfOne = packer.ExportGeometry("c", "", box, one, {}).object.value("data");
    // A geometry without chunks gives an empty list rather than an empty map, and it still counts
    // as a geometry below.
    const QVariant dataOfNone = packer.ExportGeometry("d", "", box, {}, {}).object.value("data");

    ASSERT_EQ(dataOfTwo.type(), QVariant::List);
    EXPECT_EQ(dataOfTwo.toList().size(), 2);
    EXPECT_EQ(dataOfThree.toList().size(), 3);
    ASSERT_EQ(dataOfOne.type(), QVariant::Map);
    EXPECT_TRUE(dataOfOne.toMap().contains(QStringLiteral("vertices")));
    ASSERT_EQ(dataOfNone.type(), QVariant::List);
    EXPECT_TRUE(dataOfNone.toList().isEmpty());
    EXPECT_EQ(packer.GetCounters().geometries, 4);
    // The separate triangles share no vertices, so splitting them leaves 70002, and the uncut cube
    // adds 24. The cut cube is summed from its chunks, since a split may repeat a vertex on both
    // sides.
    int64_t vertexCount = 70002 + 24;
    for (const sDrawChunk& chunk : three)
        vertexCount += static_cast<int64_t>(chunk.vertices.size());
    EXPECT_EQ(packer.GetCounters().vertices, vertexCount);
}

TEST(WebGeometryPacker, QuadCornersRunFromTheTopLeftWithTheirCoordinates)
{
    FakeBlob blob;
    WebGeometryPacker packer(blob.Appender());
    // The arguments are the id, the lower left and upper right corners, and the texture
    // coordinates at those two corners.
    const QVariantMap quad = packer.ExportQuad(QStringLiteral("q1"), {-2, -1}, {2, 1}, {0, 0.25f}, {0.5f, 1});
    EXPECT_EQ(quad.value("id").toString(), QStringLiteral("q1"));
    const QVariantMap part = quad.value("data").toMap();
    const int64_t positions = Offset(part, "vertices");
    const int64_t coordinates = Offset(part, "tc0");
    const int64_t indices = Offset(part, "indices");
    ASSERT_GT(coordinates, 0); // four coordinates stay floats

    // Positions take 12 bytes a vertex, three floats; the plain texture coordinates below take 8.
    const auto position = [&](int vertex) {
        return glm::vec3(blob.Read<float>(positions + vertex * 12), blob.Read<float>(positions + vertex * 12 + 4),
                         blob.Read<float>(positions + vertex * 12 + 8));
    };
    const auto uv = [&](int vertex) {
        return glm::vec2(blob.Read<float>(coordinates + vertex * 8), blob.Read<float>(coordinates + vertex * 8 + 4));
    };
    // The first vertex pairs the smallest x with the largest y, and its coordinates do the same: u
    // from the first pair, v from the second.
    EXPECT_EQ(position(0), glm::vec3(-2, 1, 0));
    EXPECT_EQ(uv(0), glm::vec2(0, 1));
    EXPECT_EQ(position(1), glm::vec3(2, 1, 0));
    EXPECT_EQ(position(3), glm::vec3(-2, -1, 0));
    EXPECT_EQ(uv(3), glm::vec2(0, 0.25f));
    const sWebNormalAngles up = EncodeWebNormal({0, 0, 1});
    // Skips theta and checks the elevation, since a normal along z has no direction in the xy
    // plane.
    EXPECT_EQ(blob.Read<uint16_t>(Offset(part, "normals") + 2), up.phi);
    // Both triangles start at the top left corner and share the diagonal from vertex 0 to vertex
    // 2.
    const std::vector<uint16_t> expected = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(blob.Read<uint16_t>(indices + i * 2), expected[static_cast<size_t>(i)]);
}
