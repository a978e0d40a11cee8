#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileFormat.h"

#include "Exceptions.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <exception>
#include <random>
#include <vector>

// Damaged files end in success or SceneLoaderException, nothing else: every truncation of a small nested file
// and a run of seeded single-byte changes, each walked whole by a reader that knows the sample's layout.

namespace {

enum eField
{
    eUint16,
    eUint32,
    eFloat,
    eVec2,
    eVec3,
    eColor,
    eMatrix,
    eString,
    eBytes,
    // u32 n, then n floats.
    eCountedFloats,
    // u32 n, the element count of the streams in the subchunks.
    eVertexCount,
    // n vec3 in a compressed stream, n from the enclosing chunk.
    ePositionStream,
};

struct sLayout
{
    quint32 id;
    std::vector<eField> fields;
};

// clang-format off
const sLayout Layouts[] = {
    {0xFF000100, {eUint32, eFloat, eVec2}},
    {0xFF000101, {eFloat}},
    {0xFF000102, {eColor}},
    {0xFF000002, {eString}},
    {0xFF000200, {}},
    {0xFF000201, {eString, eBytes}},
    {0xFF000401, {eString, eUint16, eMatrix}},
    {0xFF000500, {eVertexCount}},
    {0xFF000504, {ePositionStream}},
    {0xFF001203, {eCountedFloats, eVec3}},
    {0xFF000E00, {eBytes}},
};
// clang-format on

// Keeps a damaged count from making the sweep allocate much; a real reader caps its counts in the same spirit.
constexpr quint32 MaxVertexCount = 1000;

const sLayout* FindLayout(quint32 id)
{
    for (const sLayout& layout : Layouts) {
        if (layout.id == id)
            return &layout;
    }
    return nullptr;
}

void ReadFields(SceneChunkReader& reader, const sLayout& layout, quint32& vertexCount)
{
    for (eField field : layout.fields) {
        switch (field) {
        case eUint16:
            reader.ReadUint16();
            break;
        case eUint32:
            reader.ReadUint32();
            break;
        case eFloat:
            reader.ReadFloat();
            break;
        case eVec2:
            reader.ReadVec2();
            break;
        case eVec3:
            reader.ReadVec3();
            break;
        case eColor:
            reader.ReadColor();
            break;
        case eMatrix:
            reader.ReadMatrix();
            break;
        case eString:
            reader.ReadString();
            break;
        case eBytes:
            reader.ReadBytes();
            break;
        case eCountedFloats: {
            const quint32 count = reader.ReadUint32();
            reader.CheckCount(count, sizeof(float), "Invalid key count.");
            std::vector<float> values(count);
            reader.ReadData(values.data(), qint64(count) * qint64(sizeof(float)));
            break;
        }
        case eVertexCount:
            vertexCount = reader.ReadUint32();
            if (vertexCount > MaxVertexCount)
                throw SceneLoaderException("Invalid geometry size.");
            break;
        case ePositionStream: {
            std::vector<glm::vec3> positions(vertexCount);
            if (!reader.DecompressStream(positions.data(), positions.size(), sizeof(glm::vec3), sizeof(glm::vec3)))
                throw SceneLoaderException("Unable to read geometry positions.");
            break;
        }
        }
    }
}

// Reads the open chunk's fields if its id is known, then walks its subchunks; returns the chunks walked.
int WalkSubchunks(SceneChunkReader& reader, quint32 vertexCount)
{
    int chunkCount = 0;
    reader.SkipToSubchunks();
    while (reader.IsInsideChunk()) {
        const quint32 id = reader.OpenChunk();
        quint32 childVertexCount = vertexCount;
        if (const sLayout* layout = FindLayout(id))
            ReadFields(reader, *layout, childVertexCount);
        chunkCount += 1 + WalkSubchunks(reader, childVertexCount);
        reader.CloseChunk();
    }
    return chunkCount;
}

int WalkFile(const QByteArray& file)
{
    SceneChunkReader reader(file);
    SceneFile::OpenRootChunk(reader);
    const int chunkCount = WalkSubchunks(reader, 0);
    reader.CloseChunk();
    return chunkCount;
}

// Every layout above at least once, nested three deep, with an unknown chunk among them.
QByteArray SampleFile()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter writer(&buffer);
    SceneFile::BeginRootChunk(writer);

    writer.BeginChunk(0xFF000100);
    writer.WriteUint32(0x3001);
    writer.WriteFloat(0.5f);
    writer.WriteVec2({1.0f, 2.0f});
    writer.EndChunkData();
    writer.WriteFloatChunk(0xFF000101, 3.0f);
    writer.WriteColorChunk(0xFF000102, {0.1f, 0.2f, 0.3f, 1.0f});
    writer.WriteUint32Chunk(0xFF0001FF, 7);
    writer.EndChunk();

    writer.WriteStringChunk(0xFF000002, "Sample");

    writer.BeginChunk(0xFF000200);
    writer.BeginChunk(0xFF000201);
    writer.WriteString("Red");
    writer.WriteBytes(QByteArray("<material/>"));
    writer.EndChunkData();
    writer.EndChunk();
    writer.EndChunk();

    writer.BeginChunk(0xFF000401);
    writer.WriteString("Parent");
    writer.WriteUint16(3);
    writer.WriteMatrix(glm::mat4(1.0f));
    writer.EndChunkData();
    const glm::vec3 positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    writer.BeginChunk(0xFF000500);
    writer.WriteUint32(3);
    writer.EndChunkData();
    writer.WriteBytesChunk(0xFF000504, SceneChunkWriter::CompressStream(positions, 3, 12, 12));
    writer.EndChunk();
    writer.BeginChunk(0xFF001203);
    writer.WriteUint32(2);
    writer.WriteFloat(0.0f);
    writer.WriteFloat(1.0f);
    writer.WriteVec3({4.0f, 5.0f, 6.0f});
    writer.EndChunkData();
    writer.EndChunk();
    writer.BeginChunk(0xFF000401);
    writer.WriteString("Child");
    writer.WriteUint16(1);
    writer.WriteMatrix(glm::mat4(2.0f));
    writer.EndChunkData();
    writer.WriteBytesChunk(0xFF000E00, QByteArray("{\"a\":1}"));
    writer.EndChunk();
    writer.EndChunk();

    writer.EndChunk();
    return buffer.data();
}

// True when the walk read the whole file, false on SceneLoaderException; anything else fails the test.
bool WalksOrRefuses(const QByteArray& file, const std::string& what)
{
    try {
        WalkFile(file);
        return true;
    } catch (const SceneLoaderException&) {
        return false;
    } catch (const Exception& error) {
        ADD_FAILURE() << what << ": " << error.GetErrorText().toStdString();
    } catch (const std::exception& error) {
        ADD_FAILURE() << what << ": " << error.what();
    }
    return false;
}

} // namespace

TEST(SceneFileSweep, TheSampleWalksWhole)
{
    EXPECT_EQ(WalkFile(SampleFile()), 13);
}

TEST(SceneFileSweep, EveryTruncationIsRefused)
{
    const QByteArray file = SampleFile();
    for (int length = 0; length < file.size(); ++length)
        EXPECT_FALSE(WalksOrRefuses(file.left(length), "length " + std::to_string(length))) << length;
}

TEST(SceneFileSweep, SingleByteChangesWalkOrAreRefused)
{
    const QByteArray file = SampleFile();
    std::mt19937 random(20240513);
    std::uniform_int_distribution<int> position(0, file.size() - 1);
    std::uniform_int_distribution<int> flip(1, 255);
    int walked = 0;
    int refused = 0;
    for (int change = 0; change < 2000; ++change) {
        QByteArray damaged = file;
        const int at = position(random);
        damaged[at] = char(damaged[at] ^ flip(random));
        const std::string what = "byte " + std::to_string(at) + " becomes " + std::to_string(quint8(damaged[at]));
        (WalksOrRefuses(damaged, what) ? walked : refused) += 1;
    }
    // Both outcomes occur: the sweep reaches past the header checks into the fields.
    EXPECT_GT(walked, 0);
    EXPECT_GT(refused, 0);
}
