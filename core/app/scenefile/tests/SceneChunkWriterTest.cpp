/*
 * Checks the chunk writer in two ways: against bytes put together by hand, and by reading its
 * output back with the chunk reader. A chunk is begun, gets its own fields, has these closed off
 * with EndChunkData, takes subchunks and is ended, at which point its sizes stand in the header.
 * The remaining tests cover the limits on text, total size and compressed arrays, a lost device,
 * and end calls without a begin. Limits and a lost device must raise a saver exception with a
 * fixed text, unbalanced calls a LogicException.
 */
#include "SceneFileTestBytes.h"

#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileExceptions.h"

#include "Exceptions.h"
#include "GlmPrinters.h"
#include "QtPrinters.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr quint32 OuterId = 0xFF000401;
constexpr quint32 InnerId = 0xFF000E00;
constexpr quint32 ValueId = 0xFF000115;

// Accepts every write and seek and keeps nothing, so positions near the size limit cost no memory.
class SinkDevice : public QIODevice
{
public:
    // Opened here because QIODevice refuses writes on a device that isn't open.
    SinkDevice() { open(QIODevice::WriteOnly); }
    qint64 size() const override { return m_iSize; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 byteCount) override
    {
        // QIODevice moves pos() after this call returns, so pos() is still where the write starts.
        // The maximum keeps the size from shrinking when a header further back is patched.
        m_iSize = qMax(m_iSize, pos() + byteCount);
        return byteCount;
    }

private:
    qint64 m_iSize = 0;
};

template <typename TWrite>
QByteArray Written(TWrite write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter writer(&buffer);
    write(writer);
    // A begin without its end would leave a header with unfinished sizes, so the count must be
    // back at zero. EXPECT is used because ASSERT returns without a value and can't stand in a
    // function that returns one. When the step throws, this check is skipped and the exception
    // reaches the caller.
    EXPECT_EQ(writer.GetOpenChunkCount(), 0);
    return buffer.data();
}

// Bits, so that NaN payloads and signed zeros count.
quint32 Bits(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

QString ErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const SceneSaverException& error) {
        return error.GetErrorText();
    }
    return {};
}

} // namespace

TEST(SceneChunkWriter, NestedChunksGetTheirSizesPatchedIn)
{
    const QByteArray bytes = Written([](SceneChunkWriter& writer) {
        writer.BeginChunk(OuterId);
        writer.BeginChunk(InnerId);
        writer.WriteUint32(7);
        // Fixes the inner data size at 4. What follows still adds to the chunk's total size, but
        // no longer to its own fields.
        writer.EndChunkData();
        writer.WriteUint32Chunk(ValueId, 9);
        writer.EndChunk();
        writer.WriteUint16(5);
        writer.EndChunk();
    });

    // The outer chunk has no own fields, so it never calls EndChunkData and keeps data size 0.
    const QByteArray value = ChunkHeader(ValueId, 16, 4) + Uint32Bytes(9);
    // Sizes add up from the inside: the value chunk is 12 + 4 = 16, the inner one 12 + 4 + 16 =
    // 32, and the outer one 12 + 32 + 2 = 46 with the trailing uint16.
    const QByteArray inner = ChunkHeader(InnerId, 32, 4) + Uint32Bytes(7) + value;
    EXPECT_EQ(bytes, ChunkHeader(OuterId, 46, 0) + inner + Uint16Bytes(5));
}

TEST(SceneChunkWriter, EveryFieldTypeReadsBackExactly)
{
    // Values that an ordinary comparison can't judge: NaN is unequal to itself and -0.0 equals
    // 0.0, so they are compared by their bits.
    const float specials[] = {0.1f, -0.0f, std::numeric_limits<float>::denorm_min(),
                              std::numeric_limits<float>::infinity(), std::nanf("0x12345")};
    const glm::vec2 vec2(1.5f, -2.25f);
    const glm::vec3 vec3(0.1f, 0.2f, 0.3f);
    const glm::vec4 color(0.25f, 0.5f, 0.75f, 1.0f);
    glm::mat4 matrix;
    // The sixteen elements all differ, from 0.5 to 15.5, so swapped rows and columns would show up
    // in the comparison.
    for (int i = 0; i < 16; ++i)
        matrix[i / 4][i % 4] = float(i) + 0.5f;
    const QString text = QStringLiteral("Grüße, 世界");
    // The length is given because the array holds a zero byte; without it the text would end after
    // four bytes.
    const QByteArray bytes("\x89PNG\0\1", 6);

    // The reads below must repeat this order exactly, since fields carry no type or name of their
    // own.
    const QByteArray file = Written([&](SceneChunkWriter& writer) {
        writer.BeginChunk(OuterId);
        writer.WriteUint16(0xBEEF);
        writer.WriteUint32(0xDEADBEEF);
        for (float value : specials)
            writer.WriteFloat(value);
        writer.WriteVec2(vec2);
        writer.WriteVec3(vec3);
        writer.WriteColor(color);
        writer.WriteMatrix(matrix);
        writer.WriteString(text);
        writer.WriteString(QString());
        writer.EndChunkData();
        writer.WriteUint32Chunk(ValueId, 42);
        writer.WriteFloatChunk(ValueId, specials[4]);
        writer.WriteVec2Chunk(ValueId, vec2);
        writer.WriteVec3Chunk(ValueId, vec3);
        writer.WriteColorChunk(ValueId, color);
        writer.WriteStringChunk(ValueId, text);
        writer.WriteBytesChunk(ValueId, bytes);
        writer.EndChunk();
    });

    SceneChunkReader reader(file);
    ASSERT_EQ(reader.OpenChunk(), OuterId);
    EXPECT_EQ(reader.ReadUint16(), 0xBEEF);
    EXPECT_EQ(reader.ReadUint32(), 0xDEADBEEFu);
    for (float value : specials)
        EXPECT_EQ(Bits(reader.ReadFloat()), Bits(value));
    EXPECT_EQ(reader.ReadVec2(), vec2);
    EXPECT_EQ(reader.ReadVec3(), vec3);
    EXPECT_EQ(reader.ReadColor(), color);
    EXPECT_EQ(reader.ReadMatrix(), matrix);
    EXPECT_EQ(reader.ReadString(), text);
    EXPECT_EQ(reader.ReadString(), QString());
    // The fields together must use up the data size exactly, so a width written differently from
    // how it is read shows here even if the values match.
    EXPECT_EQ(reader.GetPosition(), reader.GetDataEnd());
    reader.SkipToSubchunks();

    // Returns the reader so that opening and reading fit in one expression. The caller has to
    // close the chunk afterwards, or the next open would look for a subchunk inside it.
    const auto openValue = [&reader] {
        EXPECT_EQ(reader.OpenChunk(), ValueId);
        return &reader;
    };
    EXPECT_EQ(openValue()->ReadUint32(), 42u);
    reader.CloseChunk();
    EXPECT_EQ(Bits(openValue()->ReadFloat()), Bits(specials[4]));
    reader.CloseChunk();
    EXPECT_EQ(openValue()->ReadVec2(), vec2);
    reader.CloseChunk();
    EXPECT_EQ(openValue()->ReadVec3(), vec3);
    reader.CloseChunk();
    EXPECT_EQ(openValue()->ReadColor(), color);
    reader.CloseChunk();
    EXPECT_EQ(openValue()->ReadString(), text);
    reader.CloseChunk();
    EXPECT_EQ(openValue()->ReadBytes(), bytes);
    reader.CloseChunk();
    EXPECT_FALSE(reader.IsInsideChunk());
    reader.CloseChunk();
    EXPECT_EQ(reader.GetPosition(), file.size());
}

TEST(SceneChunkWriter, EmptyStringIsTwoZeroBytes)
{
    EXPECT_EQ(Written([](SceneChunkWriter& writer) { writer.WriteString(QString()); }), QByteArray(2, '\0'));
}

TEST(SceneChunkWriter, StringsPastTheFormatsLimitRefuseTheSave)
{
    // The byte count is stored in 16 bits, so 65535 is the most it can hold and 65536 would wrap
    // to 0. The limit applies to UTF-8 bytes: 40000 characters of two bytes each make 80000 and
    // are refused, although the character count alone would fit.
    struct sCase
    {
        const char* name;
        QString text;
        QString error;
    };
    // clang-format off
    const sCase cases[] = {
        {"AtTheLimit", QString(65535, 'a'), ""},
        {"OneByteOver", QString(65536, 'a'), "Text too long to be saved (65536 bytes, at most 65535)."},
        {"FewerCharactersThanBytes", QString(40000, QChar(0xE9)), "Text too long to be saved (80000 bytes, at most 65535)."},
    };
    // clang-format on
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        QByteArray bytes;
        EXPECT_EQ(ErrorOf([&] { bytes = Written([&](SceneChunkWriter& writer) { writer.WriteString(row.text); }); }),
                  row.error);
        if (row.error.isEmpty()) {
            // The string was written without a chunk around it, so it is read without opening one.
            SceneChunkReader reader(bytes);
            EXPECT_EQ(reader.ReadString(), row.text);
        }
    }
}

TEST(SceneChunkWriter, DataPastTwoGibibytesRefusesTheSave)
{
    SinkDevice device;
    // The 16 bytes left are exactly a 12-byte header and one uint32. The next write, however
    // small, must be refused.
    ASSERT_TRUE(device.seek(SceneFile::MaxFileBytes - 16));
    SceneChunkWriter writer(&device);
    writer.BeginChunk(OuterId);
    writer.WriteUint32(1);
    EXPECT_EQ(device.pos(), SceneFile::MaxFileBytes) << "the last byte that may be written";

    EXPECT_EQ(ErrorOf([&] { writer.WriteUint16(1); }), "Scene data too large to be saved.");
    // A refused write leaves the position alone, so no part of the value reaches the device.
    EXPECT_EQ(device.pos(), SceneFile::MaxFileBytes);
    // Ending the chunk must still work at the limit.
    writer.EndChunk();
}

TEST(SceneChunkWriter, CompressStreamRefusesArraysPastTheStreamLimit)
{
    // Refused on the count alone; the source is never read.
    const char element = 0;
    // One element above 2^30 is refused. In the second call 2^62 * 8 wraps to 0 in 64 bits, so a
    // limit check on the plain product would let it through.
    EXPECT_EQ(ErrorOf([&] { SceneChunkWriter::CompressStream(&element, (size_t(1) << 30) + 1, 1, 1); }),
              "Scene data too large to be saved.");
    EXPECT_EQ(ErrorOf([&] { SceneChunkWriter::CompressStream(&element, size_t(1) << 62, 8, 8); }),
              "Scene data too large to be saved.");
}

TEST(SceneChunkWriter, LostDeviceOrUnbalancedEndsThrow)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::WriteOnly);
    SceneChunkWriter writer(buffer.get());
    EXPECT_THROW(writer.EndChunk(), LogicException);
    EXPECT_THROW(writer.EndChunkData(), LogicException);

    // The writer outlives its device here. Beginning a chunk must then report an error and not
    // write through a dangling pointer.
    buffer.reset();
    EXPECT_EQ(ErrorOf([&] { writer.BeginChunk(OuterId); }), "Can't write the scene data.");
}
