/*
 * Tests the compressed element streams: CompressStream packs elements out of records,
 * DecompressStream spreads them into records again, and VerifyStream inflates without a
 * destination. A stream has the qCompress form, a 4-byte big-endian length followed by zlib data,
 * so qCompress serves as the independent reference and as the source of damaged input. Each stream
 * is wrapped in a chunk, which has to be opened before the reader can use it.
 */
#include "SceneFileTestBytes.h"

#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileExceptions.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr quint32 StreamId = 0xFF000504;

// Position and normal are interleaved, so a position stream has an element size of 12 and a stride
// of 24.
struct sVertexRecord
{
    float position[3];
    float normal[3];
};
static_assert(sizeof(sVertexRecord) == 24, "positions are read into 24-byte records");

// A stream chunk's own data as given, behind a declared length that may lie.
QByteArray StreamWithDeclaredLength(quint32 declaredBytes, const QByteArray& packed)
{
    // qCompress puts the length in its first four bytes, so overwriting them leaves the zlib data
    // intact. For empty input it gives those four bytes alone, which makes a stream with no zlib
    // data.
    QByteArray stream = qCompress(packed, -1);
    qToBigEndian(declaredBytes, stream.data());
    return stream;
}

// A false return means that the stream was refused; a SceneLoaderException passes through to the
// caller.
bool Decompress(const QByteArray& stream, void* destination, size_t count, size_t elementSize, size_t stride)
{
    SceneChunkReader reader(Chunk(StreamId, stream));
    reader.OpenChunk();
    return reader.DecompressStream(destination, count, elementSize, stride);
}

// Positions change with the index while normals stay constant, so a wrong stride or offset gives
// different bytes. Record 3 has the position (3, 1.5, -3).
std::vector<sVertexRecord> SampleVertices()
{
    std::vector<sVertexRecord> vertices(50);
    for (size_t i = 0; i < vertices.size(); ++i) {
        const float x = float(i);
        vertices[i] = {{x, x * 0.5f, -x}, {0.0f, 0.0f, 1.0f}};
    }
    return vertices;
}

} // namespace

TEST(SceneStream, CompressStreamMatchesQCompressByteForByte)
{
    const std::vector<sVertexRecord> vertices = SampleVertices();
    QByteArray packedPositions;
    for (const sVertexRecord& vertex : vertices)
        packedPositions.append(reinterpret_cast<const char*>(vertex.position), 12);

    // With a stride of 24, 12 bytes are taken from each record, 600 in all. The next call gets the
    // same 600 bytes already packed, and the last one shows that a null source is fine for zero
    // elements.
    EXPECT_EQ(SceneChunkWriter::CompressStream(vertices.data(), vertices.size(), 12, sizeof(sVertexRecord)),
              qCompress(packedPositions, -1));
    EXPECT_EQ(SceneChunkWriter::CompressStream(packedPositions.constData(), vertices.size(), 12, 12),
              qCompress(packedPositions, -1));
    EXPECT_EQ(SceneChunkWriter::CompressStream(nullptr, 0, 12, 12), qCompress(QByteArray(), -1));
}

TEST(SceneStream, DecompressStreamSpreadsElementsOverLargerRecords)
{
    const std::vector<sVertexRecord> vertices = SampleVertices();
    const QByteArray stream =
        SceneChunkWriter::CompressStream(vertices.data(), vertices.size(), 12, sizeof(sVertexRecord));

    // The normals are preset to 7, a value the source never holds, so a write beyond the 12
    // position bytes shows.
    std::vector<sVertexRecord> read(vertices.size(), sVertexRecord{{0, 0, 0}, {7, 7, 7}});
    ASSERT_TRUE(Decompress(stream, read.data(), read.size(), 12, sizeof(sVertexRecord)));
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(std::memcmp(read[i].position, vertices[i].position, 12), 0) << i;
        EXPECT_EQ(read[i].normal[0], 7.0f) << "the rest of a record is left alone";
    }

    // 16-bit indices land in zeroed 32-bit indexSlots.
    const quint16 indices[] = {0, 1, 65535, 2};
    // The slots must start at zero: only two of each slot's four bytes are written, and the other
    // two keep what was there.
    std::vector<quint32> indexSlots(4, 0);
    ASSERT_TRUE(Decompress(SceneChunkWriter::CompressStream(indices, 4, 2, 2), indexSlots.data(), 4, 2, 4));
    EXPECT_EQ(indexSlots, (std::vector<quint32>{0, 1, 65535, 2}));
}

TEST(SceneStream, ZeroElementsDecompressToNothing)
{
    SceneChunkReader reader(Chunk(StreamId, SceneChunkWriter::CompressStream(nullptr, 0, 12, 12)));
    reader.OpenChunk();
    EXPECT_TRUE(reader.DecompressStream(nullptr, 0, 12, 24));
    // An empty stream still has its four length bytes, and these must be consumed for the reader
    // to stand at the end of the data.
    EXPECT_EQ(reader.GetPosition(), reader.GetDataEnd());
}

TEST(SceneStream, DecompressStreamRefusesLengthsThatDoNotMatch)
{
    const QByteArray twelveBytes("abcdefghijkl");
    // One word more than deflate can give from the zlib stream of the twelve bytes.
    const qint64 zlibBytes = qCompress(twelveBytes, -1).size() - 4;
    // Deflate expands at most 1032 to 1. With 20 zlib bytes the limit is 20,640, and 20,644 is
    // declared. That is a multiple of 4, so count times size matches and only the ratio can give
    // the stream away.
    const auto beyondDeflate = quint32(zlibBytes * 1032 + 4);
    struct sCase
    {
        const char* name;
        QByteArray stream;
        // Chosen so that most rows pass the plain comparison with the declared length and reach a
        // later check. 2^62 elements of 4 bytes wrap to 0 in 64 bits, just what that row declares,
        // and 0x10000001 times 4 is exactly 0x40000004. That last row expects false and no
        // exception, so the cap has to be tested before the ratio.
        size_t count;
        size_t elementSize;
        // What both DecompressStream and VerifyStream give: "false", or the text they throw.
        QString outcome = QStringLiteral("false");
    };
    // clang-format off
    const sCase cases[] = {
        {"DeclaredDiffersFromCountTimesSize", qCompress(twelveBytes, -1), 4, 4},
        {"DeclaredOverTheCap", StreamWithDeclaredLength(0x40000004, twelveBytes), 0x10000001, 4},
        {"CountTimesSizeWraps", StreamWithDeclaredLength(0, twelveBytes), size_t(1) << 62, 4},
        {"InflatesToMoreThanDeclared", StreamWithDeclaredLength(8, twelveBytes), 2, 4},
        {"InflatesToLessThanDeclared", StreamWithDeclaredLength(16, twelveBytes), 4, 4},
        {"ZlibStreamCutShort", qCompress(twelveBytes, -1).chopped(3), 3, 4},
        {"ZlibStreamDamaged", qCompress(twelveBytes, -1).replace(6, 4, "\xff\xff\xff\xff"), 3, 4},
        {"NoZlibStream", StreamWithDeclaredLength(12, {}), 3, 4,
         "Compressed stream too large: 12 bytes declared from 0 compressed bytes."},
        {"MoreThanDeflateGives", StreamWithDeclaredLength(beyondDeflate, twelveBytes), beyondDeflate / 4, 4,
         QStringLiteral("Compressed stream too large: %1 bytes declared from %2 compressed bytes.")
             .arg(beyondDeflate).arg(zlibBytes)},
        {"NoLength", QByteArray(3, '\0'), 0, 4},
    };
    // clang-format on
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Turns a returned bool or a thrown error into one text, so a single column can describe
        // both ways of refusing. Each call opens a new reader, because the previous one has
        // already moved.
        const auto outcome = [&](const std::function<bool(SceneChunkReader&)>& read) {
            SceneChunkReader reader(Chunk(StreamId, row.stream));
            reader.OpenChunk();
            try {
                return QString::fromLatin1(read(reader) ? "true" : "false");
            } catch (const SceneLoaderException& error) {
                return error.GetErrorText();
            }
        };
        // Smaller than some of the counts: a check made after inflating would overrun it.
        std::vector<char> destination(64);
        EXPECT_EQ(outcome([&](SceneChunkReader& reader) {
                      return reader.DecompressStream(destination.data(), row.count, row.elementSize, row.elementSize);
                  }),
                  row.outcome);
        EXPECT_EQ(outcome([&](SceneChunkReader& reader) { return reader.VerifyStream(row.count, row.elementSize); }),
                  row.outcome);
    }
    std::vector<char> destination(12);
    // The undamaged stream with a matching count goes through, so the refusals above come from
    // each row's change and not from the setup.
    EXPECT_TRUE(Decompress(qCompress(twelveBytes, -1), destination.data(), 3, 4, 4)) << "the table's control";
}

// The check pass's way: the elements pass by in pieces of whole elements, none larger than the piece buffer, and
// a check that refuses one stops the stream.
TEST(SceneStream, VerifyStreamHandsOnEveryElementInBoundedPieces)
{
    std::vector<quint16> indices(100000);
    // The values wrap at 16 bits, so index 9363 gives 5 and not 65541. The pattern keeps lost or
    // reordered pieces from going unnoticed.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = quint16(i * 7);
    const QByteArray stream = SceneChunkWriter::CompressStream(indices.data(), indices.size(), 2, 2);

    std::vector<quint16> seen;
    size_t largestPiece = 0;
    SceneChunkReader reader(Chunk(StreamId, stream));
    reader.OpenChunk();
    // The callback gets a count of elements, not bytes, hence the factor of 2. Appending each
    // piece in the order of arrival must rebuild the whole array.
    ASSERT_TRUE(reader.VerifyStream(indices.size(), 2, [&](const unsigned char* elements, size_t count) {
        largestPiece = std::max(largestPiece, count * 2);
        const size_t first = seen.size();
        seen.resize(first + count);
        std::memcpy(seen.data() + first, elements, count * 2);
        return true;
    }));
    EXPECT_EQ(seen, indices);
    EXPECT_LE(largestPiece, SceneChunkReader::StreamPieceBytes);
    EXPECT_EQ(reader.GetPosition(), reader.GetDataEnd());

    // Needs its own reader, as the first one already stands at the end of its data. A refusal by
    // the callback comes back as false, just like a damaged stream.
    SceneChunkReader refused(Chunk(StreamId, stream));
    refused.OpenChunk();
    EXPECT_FALSE(refused.VerifyStream(indices.size(), 2, [](const unsigned char*, size_t) { return false; }));
}
