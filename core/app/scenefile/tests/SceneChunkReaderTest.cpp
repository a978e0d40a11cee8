/*
 * Checks the chunk reader on small byte arrays built in memory, where a chunk is a 12-byte header
 * (id, total size, size of its own fields), then those fields, then its subchunks. A read goes
 * through OpenChunk, the field readers, SkipToSubchunks, a loop over the subchunks while
 * IsInsideChunk holds, and CloseChunk, which the tests follow or break on purpose. Field reads are
 * held to the end of the chunk's own data and subchunks to the end of their parent. Broken input
 * must give an exact error text, which the table tests compare row by row.
 */
#include "SceneFileTestBytes.h"

#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneFileExceptions.h"

#include "Exceptions.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr quint32 ParentId = 0xFF000100;
constexpr quint32 ChildId = 0xFF000101;

// The error text of calling, or empty when it returns.
QString ErrorOf(const std::function<void()>& call)
{
    // Just SceneLoaderException is turned into text. Another exception type passes through and
    // fails the test instead of looking like a load error.
    try {
        call();
    } catch (const SceneLoaderException& error) {
        return error.GetErrorText();
    }
    return {};
}

} // namespace

TEST(SceneChunkReader, OpenChunkChecksTheHeaderAgainstTheEnclosingChunk)
{
    // The child starts at offset 12, right after the parent's header, so with 4 content bytes the
    // parent ends at 12 + 12 + 4 = 28. A child size of 16 reaches 28 exactly, while 17 would reach
    // 29 and is refused. Size 15 stays inside the parent but can't hold a 12-byte header plus 4
    // data bytes. The two rows with 0xFFFFFFFF also catch 32-bit sums: 12 + 0xFFFFFFFF wraps to
    // 11, which would pass either comparison.
    struct sCase
    {
        const char* name;
        QByteArray parentContent;
        QString expectedError;
    };
    // clang-format off
    const sCase cases[] = {
        {"Valid", ChunkHeader(ChildId, 16, 4) + Uint32Bytes(7), ""},
        {"ReachesExactlyTheParentsEnd", ChunkHeader(ChildId, 16, 0) + Uint32Bytes(7), ""},
        {"OneByteBeyondTheParentsEnd", ChunkHeader(ChildId, 17, 0) + Uint32Bytes(7), "OpenChunk failed: invalid chunk size."},
        {"SizeBelowHeaderPlusData", ChunkHeader(ChildId, 15, 4) + Uint32Bytes(7), "OpenChunk failed: invalid chunk data size."},
        {"SizeBelowTheHeader", ChunkHeader(ChildId, 0, 0) + Uint32Bytes(7), "OpenChunk failed: invalid chunk data size."},
        {"SizeFarBeyondAnyEnd", ChunkHeader(ChildId, 0xFFFFFFFF, 0xFFFFFFF0), "OpenChunk failed: invalid chunk size."},
        {"DataSizeFarBeyondItsEnd", ChunkHeader(ChildId, 12, 0xFFFFFFFF), "OpenChunk failed: invalid chunk data size."},
        {"ElevenBytesLeft", ChunkHeader(ChildId, 12, 0).left(11), "OpenChunk failed: unexpected end of data."},
    };
    // clang-format on
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Bytes after the parent show that the child is held to its parent's end, not the file's.
        SceneChunkReader reader(Chunk(ParentId, {}, row.parentContent) + QByteArray(32, '\0'));
        ASSERT_EQ(reader.OpenChunk(), ParentId);
        reader.SkipToSubchunks();
        quint32 id = 0;
        // The id is assigned inside the call, so a refused header leaves it at 0. The checks below
        // run for the accepted rows alone.
        EXPECT_EQ(ErrorOf([&] { id = reader.OpenChunk(); }), row.expectedError);
        if (row.expectedError.isEmpty()) {
            EXPECT_EQ(id, ChildId);
            EXPECT_EQ(reader.GetDepth(), 2);
            // The position is now past both headers, 12 + 12 = 24, at the child's first content
            // byte. Its end counts from the start of its header: 12 + 16 = 28.
            EXPECT_EQ(reader.GetPosition(), 24);
            EXPECT_EQ(reader.GetChunkEnd(), 28);
        }
    }
}

TEST(SceneChunkReader, FieldReadersStopAtTheDataEnd)
{
    struct sCase
    {
        const char* name;
        int fieldBytes;
        std::function<void(SceneChunkReader&)> read;
        QString error;
    };
    // clang-format off
    const sCase cases[] = {
        {"Uint16", 2, [](SceneChunkReader& r) { r.ReadUint16(); }, "Read uint16 error: unexpected end of chunk data."},
        {"Uint32", 4, [](SceneChunkReader& r) { r.ReadUint32(); }, "Read uint32 error: unexpected end of chunk data."},
        {"Float", 4, [](SceneChunkReader& r) { r.ReadFloat(); }, "Read float error: unexpected end of chunk data."},
        {"Vec2", 8, [](SceneChunkReader& r) { r.ReadVec2(); }, "Read vec2 error: unexpected end of chunk data."},
        {"Vec3", 12, [](SceneChunkReader& r) { r.ReadVec3(); }, "Read vec3 error: unexpected end of chunk data."},
        {"Color", 16, [](SceneChunkReader& r) { r.ReadColor(); }, "Read color error: unexpected end of chunk data."},
        {"Matrix", 64, [](SceneChunkReader& r) { r.ReadMatrix(); }, "Read data error: unexpected end of chunk data."},
        {"Data", 5, [](SceneChunkReader& r) { char d[5]; r.ReadData(d, 5); }, "Read data error: unexpected end of chunk data."},
    };
    // clang-format on
    for (const sCase& row : cases) {
        // Each field is tried with one byte too few and then with exactly enough. For Vec3 the
        // short chunk owns 11 bytes, yet 76 bytes of subchunk follow, so the read can fail just
        // because it is held to the data end.
        SCOPED_TRACE(row.name);
        // The subchunk after the own data would satisfy a check against the chunk end instead.
        const QByteArray subchunk = Chunk(ChildId, QByteArray(64, '\0'));
        SceneChunkReader shortReader(Chunk(ParentId, QByteArray(row.fieldBytes - 1, '\0'), subchunk));
        shortReader.OpenChunk();
        EXPECT_EQ(ErrorOf([&] { row.read(shortReader); }), row.error);

        SceneChunkReader fittingReader(Chunk(ParentId, QByteArray(row.fieldBytes, '\0'), subchunk));
        fittingReader.OpenChunk();
        EXPECT_EQ(ErrorOf([&] { row.read(fittingReader); }), "");
        // A fitting read must also consume its full width. A reader that advanced too little would
        // pass the error check above but leave the next field misaligned.
        EXPECT_EQ(fittingReader.GetPosition(), fittingReader.GetDataEnd());
    }
}

TEST(SceneChunkReader, ReadStringChecksItsCountThenItsBytes)
{
    SceneChunkReader empty(Chunk(ParentId, Uint16Bytes(0)));
    empty.OpenChunk();
    // QString compares null and empty as equal, so this doesn't tell which of the two is returned.
    EXPECT_EQ(empty.ReadString(), QString());

    // The count is in bytes, not characters: these five characters take seven bytes in UTF-8,
    // because two of them need two bytes each. Reading by character count would cut the text
    // short.
    const QByteArray utf8 = QString("Größe").toUtf8();
    SceneChunkReader text(Chunk(ParentId, Uint16Bytes(quint16(utf8.size())) + utf8));
    text.OpenChunk();
    EXPECT_EQ(text.ReadString(), QString("Größe"));

    SceneChunkReader noCount(Chunk(ParentId, QByteArray(1, 'a')));
    noCount.OpenChunk();
    EXPECT_EQ(ErrorOf([&] { noCount.ReadString(); }), "Read uint16 error: unexpected end of chunk data.");

    // The count promises 3 bytes but the chunk owns 2 after it. The subchunk's header follows
    // directly, so a check against the chunk end would take its first byte as text.
    SceneChunkReader shortText(Chunk(ParentId, Uint16Bytes(3) + "ab", Chunk(ChildId, "xyz")));
    shortText.OpenChunk();
    EXPECT_EQ(ErrorOf([&] { shortText.ReadString(); }), "Read string error: unexpected end of chunk data.");
}

TEST(SceneChunkReader, WalkSkipsUnreadFieldsAndUnknownChunks)
{
    constexpr quint32 UnknownId = 0xFF0001FF;
    // The unknown chunk hides a child with a known id and the value 99. If closing the unknown
    // chunk didn't jump over its subchunks, 99 would turn up among the collected values.
    const QByteArray unknown = Chunk(UnknownId, Uint32Bytes(1), Chunk(ChildId, Uint32Bytes(99)));
    const QByteArray file = Chunk(ParentId, Uint32Bytes(5) + Uint32Bytes(6),
                                  Chunk(ChildId, Uint32Bytes(10)) + unknown + Chunk(ChildId, Uint32Bytes(20)));
    SceneChunkReader reader(file);

    ASSERT_EQ(reader.OpenChunk(), ParentId);
    EXPECT_EQ(reader.ReadUint32(), 5u);
    // The second field, 6, is still unread here. Without this skip its bytes would be taken for
    // the start of a subchunk header.
    reader.SkipToSubchunks();
    std::vector<quint32> values;
    while (reader.IsInsideChunk()) {
        if (reader.OpenChunk() == ChildId)
            values.push_back(reader.ReadUint32());
        // Closing is needed for the unknown chunk too, as it moves the reader to the next sibling
        // and brings the depth back to the parent's.
        reader.CloseChunk();
        EXPECT_EQ(reader.GetDepth(), 1);
    }
    reader.CloseChunk();

    EXPECT_EQ(values, (std::vector<quint32>{10, 20}));
    EXPECT_EQ(reader.GetDepth(), 0);
    EXPECT_EQ(reader.GetPosition(), file.size());
    EXPECT_FALSE(reader.IsInsideChunk());
}

TEST(SceneChunkReader, OwnFieldsAreGoneOnceASubchunkWasOpened)
{
    SceneChunkReader reader(Chunk(ParentId, Uint32Bytes(5), Chunk(ChildId, {})));
    reader.OpenChunk();
    reader.SkipToSubchunks();
    reader.OpenChunk();
    reader.CloseChunk();

    // The position is already past the parent's own data, so the field 5 can no longer be read,
    // although it was never consumed.
    EXPECT_EQ(ErrorOf([&] { reader.ReadUint32(); }), "Read uint32 error: unexpected end of chunk data.");
    // Skipping must not move backwards. Both calls leave the reader at 12 + 4 + 12 = 28, while a
    // jump back to the data end at 16 would offer the same subchunk again.
    reader.SkipToSubchunks();
    EXPECT_EQ(reader.GetPosition(), reader.GetChunkEnd());
}

TEST(SceneChunkReader, CloseChunkWithNoChunkOpenIsACallerMistake)
{
    SceneChunkReader reader(Chunk(ParentId, {}));
    // Misuse by the caller raises LogicException, not the loader exception used for bad file
    // content.
    EXPECT_THROW(reader.CloseChunk(), LogicException);
}

TEST(SceneChunkReader, CheckCountRefusesCountsThatCannotFitTheDataLeft)
{
    struct sCase
    {
        const char* name;
        quint64 count;
        quint64 elementSize;
        bool fits;
    };
    // clang-format off
    const sCase cases[] = {
        {"Exactly", 4, 4, true},
        {"OneElementMore", 5, 4, false},
        {"OneByteMore", 1, 17, false},
        {"NoElements", 0, 64, true},
        {"EmptyElements", 0xFFFFFFFF, 0, true},
        {"LargestU32Count", 0xFFFFFFFF, 64, false},
        {"ProductWrapsIn64Bits", quint64(1) << 62, 8, false},
    };
    // clang-format on
    for (const sCase& row : cases) {
        // The chunk owns 16 bytes, so 4 elements of 4 bytes fit and 5 do not. The 76 bytes of
        // subchunk behind them must not count as room. In the last row 2^62 * 8 is 2^65, which
        // wraps to 0 in 64 bits, so a plain product would wrongly fit.
        SCOPED_TRACE(row.name);
        SceneChunkReader reader(Chunk(ParentId, QByteArray(16, '\0'), Chunk(ChildId, QByteArray(64, '\0'))));
        reader.OpenChunk();
        EXPECT_EQ(ErrorOf([&] { reader.CheckCount(row.count, row.elementSize, "Invalid key count."); }),
                  row.fits ? "" : "Invalid key count.");
        // The check consumes nothing: the position stays at 12, right after the header, whether
        // the count fits or not.
        EXPECT_EQ(reader.GetPosition(), 12);
    }
}
