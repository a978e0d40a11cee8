/*
 * Checks the byte layout of an export's data: length-prefixed zlib blocks, separate buffers for
 * picture files and texts, the packed form that joins them, and the size limits. Expected offsets
 * and bytes are worked out beside the blob, by adding up lengths or by compressing the same
 * payload another way, and then compared with what it holds. The block helpers of the tests
 * inflate the results again, so both the bytes and their readability are covered.
 */
#include "export/web/WebDataBlob.h"

#include "ZlibStreams.h"

#include "Exceptions.h"
#include "FileUtils.h"

#include <QVariantMap>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A payload that compresses poorly, so its block is long.
QByteArray NoisyPayload(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    uint32_t state = 12345;
    for (char& byte : bytes) {
        // The fixed seed makes the bytes the same on every run. The state wraps modulo 2^32, and
        // the top byte is taken because the low bits of such a generator repeat after short
        // periods.
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return bytes;
}

// The order matters: the shader test matches entry i with the offset at index i of
// AddShaderBlocks.
const char* const ShaderResources[] = {":/background.vs", ":/background.fs", ":/material.vs",
                                       ":/material.fs",   ":/blend.vs",      ":/blend.fs"};

} // namespace

TEST(WebDataBlob, BlocksFollowOneAnotherAsLengthAndZlibStream)
{
    // A short text, an empty payload, a long run that shrinks strongly and noise that hardly
    // shrinks, so block lengths differ widely and a wrong offset shows in the next round.
    const QList<QByteArray> payloads = {"abc", QByteArray(), QByteArray(70000, 'x'), NoisyPayload(5000)};
    WebDataBlob blob;
    uint32_t expectedOffset = 0;
    for (const QByteArray& payload : payloads) {
        SCOPED_TRACE(payload.size());
        const sWebDataBlock block = blob.AddDataBlock(payload);
        const auto offset = uint32_t(block.offset);
        EXPECT_EQ(offset, expectedOffset);
        const uint32_t length = ReadUInt32LE(blob.GetGeometryData(), offset);
        EXPECT_EQ(block.compressedSize, length);
        // The next block starts after the 4 length bytes and the stream: "abc" gives an 11-byte
        // stream, so the second block is expected at 0 + 4 + 11 = 15.
        expectedOffset = offset + 4 + length;
        EXPECT_EQ(InflateBlockAt(blob.GetGeometryData(), offset), payload);
        // The empty payload is left out because qCompress returns only its 4-byte prefix for it,
        // while the block holds a real stream.
        if (!payload.isEmpty()) { // the stream qCompress makes at the default level, without its size prefix
            EXPECT_EQ(blob.GetGeometryData().mid(int(offset) + 4, int(length)), qCompress(payload, -1).mid(4));
        }
    }
    // Nothing may follow the last block.
    EXPECT_EQ(uint32_t(blob.GetGeometryData().size()), expectedOffset);
    EXPECT_TRUE(blob.GetTextureData().isEmpty());
}

// A deflate state per block allocated and cleared some 270 KiB for every small block of a large export.
TEST(WebDataBlob, BlocksShareOneDeflateStateAndEachIsTheStreamOfItsOwn)
{
    WebDataBlob blob;
    QByteArray expected;
    for (int block = 0; block < 200; ++block) {
        // Each payload differs from the one before, from empty up to 199 * 7 + 199 = 1592 bytes,
        // so anything a reset left behind from the previous stream would change the bytes.
        const QByteArray payload = NoisyPayload(block * 7) + QByteArray(block, 'x');
        blob.AddDataBlock(payload);
        const QByteArray stream = CompressWebPayload(payload); // from a state of its own
        char length[4];
        qToLittleEndian<quint32>(quint32(stream.size()), length);
        expected.append(length, 4);
        expected += stream;
    }
    EXPECT_EQ(blob.GetGeometryData(), expected);
    EXPECT_EQ(blob.GetCompressorStatesMade(), 1);
}

TEST(WebDataBlob, AppendingACompressedPayloadWritesTheSameBlockAsAddingIt)
{
    const QByteArray payload = NoisyPayload(300) + QByteArray(3000, '\0');
    WebDataBlob added;
    WebDataBlob appended;
    // A block in front gives the compared one an offset other than 0.
    added.AddDataBlock("first");
    appended.AddDataBlock("first");
    const qint32 offset = added.AddDataBlock(payload).offset;
    // qCompress puts the uncompressed size in front of its stream, whereas a block starts with the
    // compressed length. The buffers can match only if that prefix is replaced.
    EXPECT_EQ(qint32(appended.AppendDataBlock(qCompress(payload, -1))), offset);
    EXPECT_EQ(appended.GetGeometryData(), added.GetGeometryData());
}

TEST(WebDataBlob, ShaderBlocksHoldTheSixSourcesInTheirOrder)
{
    WebDataBlob blob;
    const QVariantList offsets = blob.AddShaderBlocks();
    ASSERT_EQ(offsets.size(), 6);
    // Nothing came before, so the first shader block opens the geometry data.
    EXPECT_EQ(offsets.first().toUInt(), 0u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(ShaderResources[i]);
        const QByteArray source = ReadAllFile(QString::fromLatin1(ShaderResources[i]));
        // Stops on an empty source, which would make the comparison below say little.
        ASSERT_FALSE(source.isEmpty());
        EXPECT_LT(offsets[i].toUInt(), uint32_t(blob.GetGeometryData().size()));
        EXPECT_EQ(InflateBlockAt(blob.GetGeometryData(), offsets[i].toUInt()), source);
    }
}

TEST(WebDataBlob, PictureFilesAndTextsGoToTheirOwnBuffers)
{
    WebDataBlob blob;
    blob.AddDataBlock("geometry");
    const QByteArray geometry = blob.GetGeometryData();
    EXPECT_EQ(blob.AppendTextureFile("\x89PNG-one"), 0u);
    // The first file is 8 bytes long, the byte 0x89 and seven letters, so the second starts at 8.
    // The texts are 8 characters each and count from 0 in their own buffer.
    EXPECT_EQ(blob.AppendTextureFile("\xff\xd8-two"), 8u);
    EXPECT_EQ(blob.AppendImageText("aGVsbG8="), 0u);
    EXPECT_EQ(blob.AppendImageText("d29ybGQ="), 8u);
    EXPECT_EQ(blob.GetTextureData(), QByteArray("\x89PNG-one\xff\xd8-two"));
    EXPECT_EQ(blob.GetImageText(), QByteArray("aGVsbG8=d29ybGQ="));
    EXPECT_EQ(blob.GetGeometryData(), geometry);
}

TEST(WebDataBlob, PackedDataIsBothSizesThenTheDescriptionThenTheDataPart)
{
    struct Row
    {
        const char* name;
        QByteArray pictures;
    };
    const Row rows[] = {{"without pictures", {}}, {"with pictures", "\x89PNG picture bytes"}};
    // QVariantMap sorts by key, so the JSON expected below begins with "rId" although "version" is
    // given first here.
    const QVariantMap document{{"version", "3.0.0"}, {"rId", "1f"}, {"shaders", QVariantList{0, 40}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WebDataBlob blob;
        blob.AddDataBlock(NoisyPayload(100));
        blob.AddShaderBlocks();
        if (!row.pictures.isEmpty())
            blob.AppendTextureFile(row.pictures);
        const QByteArray packed = blob.PackData(document);

        ASSERT_GE(packed.size(), 8);
        // n1 is the length of the compressed description, which starts at byte 8, and n2 that of
        // the data part behind it, geometry first and then picture files.
        const uint32_t n1 = ReadUInt32LE(packed, 0);
        const uint32_t n2 = ReadUInt32LE(packed, 4);
        // Widened to 64 bits so that the sum of the two sizes cannot wrap.
        EXPECT_EQ(int64_t(packed.size()), 8 + int64_t(n1) + n2);
        EXPECT_EQ(n2, uint32_t(blob.GetGeometryData().size() + row.pictures.size()));
        EXPECT_EQ(InflateZlibStream(packed.mid(8, int(n1))),
                  QByteArray(R"({"rId":"1f","shaders":[0,40],"version":"3.0.0"})"));
        EXPECT_EQ(packed.mid(8 + int(n1)), blob.GetGeometryData() + row.pictures);
        EXPECT_EQ(packed.mid(8, int(n1)), CompressWebDocument(document));
    }
}

TEST(WebDataBlob, SizesPastTheSignedOffsetRangeAreRefused)
{
    // 2^31 - 1 is the last size accepted, and one byte more must throw with both numbers in the
    // text.
    EXPECT_NO_THROW(CheckWebExportSize(2147483647));
    try {
        CheckWebExportSize(2147483648LL);
        // Reached only if the call above did not throw; without it the test would pass silently.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetErrorText(), "Web export is too large (2147483648 bytes, at most 2147483647).");
    }
}

TEST(WebDataBlob, DescriptionsPastTheLongestAPageParsesAreRefused)
{
    EXPECT_NO_THROW(CheckWebDescriptionSize(WebDescriptionMaximumBytes));
    try {
        CheckWebDescriptionSize(WebDescriptionMaximumBytes + 1);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
        // The literal numbers also pin the limit itself to 32 * 1024 * 1024 = 33554432 bytes,
        // which the constant alone would not.
        EXPECT_EQ(error.GetErrorText(),
                  "Web export is too large (its scene description takes 33554433 bytes, at most 33554432).");
    }
}
