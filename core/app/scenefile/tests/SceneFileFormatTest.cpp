/*
 * Checks the frame of a scene file: a 16-byte signature, then a root chunk whose own fields start
 * with the version and whose subchunks hold the content. OpenRootChunk must refuse wrong frames
 * with the right error and otherwise leave the reader inside the root chunk. BeginRootChunk must
 * write the same frame, which is compared both as bytes and by reading it back.
 */
#include "SceneFileTestBytes.h"

#include "app/scenefile/SceneChunkReader.h"
#include "app/scenefile/SceneChunkWriter.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "app/scenefile/SceneFileFormat.h"

#include "QtPrinters.h"

#include <QBuffer>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

constexpr quint32 SettingsId = 0xFF000100;

} // namespace

TEST(SceneFileFormat, OpenRootChunkRefusesWhatIsNotAReadableSceneFile)
{
    // Built at run time, since the message contains the version of the running application.
    const QString upgrade = QStringLiteral("This project needs at least Mivo 3.1, while you have version %1\n"
                                           "Please upgrade your copy of Mivo to load this project.")
                                .arg(QCoreApplication::applicationVersion());
    // The rows break the frame one step later each time: signature, root chunk header, root id,
    // version field, version value. The settings chunk in the fifth row is well formed, so its id
    // alone causes the refusal. 0x0301 is one above the current version.
    struct sCase
    {
        const char* name;
        QByteArray file;
        QString error;
    };
    // clang-format off
    const sCase cases[] = {
        {"Empty", {}, "Invalid file signature."},
        {"FifteenSignatureBytes", QByteArray(SceneFile::Signature, 15), "Invalid file signature."},
        {"OtherSignature", SceneFileBytes(0x0300, {}, "MIVO SCENE VER02"), "Invalid file signature."},
        {"SignatureAlone", QByteArray(SceneFile::Signature, 16), "OpenChunk failed: unexpected end of data."},
        {"FirstChunkNotTheRoot", QByteArray(SceneFile::Signature, 16) + Chunk(SettingsId, Uint32Bytes(0x0300)), "Invalid file header."},
        {"RootWithoutVersion", QByteArray(SceneFile::Signature, 16) + Chunk(SceneFile::RootChunkId, {}), "Read uint16 error: unexpected end of chunk data."},
        {"LaterVersion", SceneFileBytes(0x0301), upgrade},
    };
    // clang-format on
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        SceneChunkReader reader(row.file);
        try {
            SceneFile::OpenRootChunk(reader);
            // Reached when nothing was thrown. ADD_FAILURE records it and lets the remaining rows
            // run.
            ADD_FAILURE() << "read";
        } catch (const SceneLoaderException& error) {
            EXPECT_EQ(error.GetErrorText(), row.error);
        }
    }
}

TEST(SceneFileFormat, OpenRootChunkReadsBothSignaturesAndEarlierVersions)
{
    struct sCase
    {
        const char* name;
        const char* signature;
        quint16 version;
    };
    const sCase cases[] = {
        {"Current", SceneFile::Signature, 0x0300},
        {"Legacy", SceneFile::LegacySignature, 0x0300},
        {"Older", SceneFile::Signature, 0x0104},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Bytes after the root chunk are not looked at.
        SceneChunkReader reader(SceneFileBytes(row.version, Chunk(SettingsId, {}), row.signature) + "trailing");
        EXPECT_EQ(SceneFile::OpenRootChunk(reader).version, row.version);
        // Moves past whatever own fields of the root are still unread, so that the next open finds
        // a chunk header.
        reader.SkipToSubchunks();
        EXPECT_EQ(reader.OpenChunk(), SettingsId);
        reader.CloseChunk();
        // The root is still open, so its end is the limit and the trailing bytes don't count as
        // another chunk.
        EXPECT_FALSE(reader.IsInsideChunk());
    }
}

TEST(SceneFileFormat, BeginRootChunkWritesWhatOpenRootChunkReads)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter writer(&buffer);
    SceneFile::BeginRootChunk(writer);
    writer.BeginChunk(SettingsId);
    writer.EndChunk();
    // Ends the root chunk that BeginRootChunk left open.
    writer.EndChunk();

    // Comparing the bytes matters as well as reading them back: a mistake shared by writer and
    // reader would survive the round trip alone.
    EXPECT_EQ(buffer.data(), SceneFileBytes(SceneFile::CurrentVersion, Chunk(SettingsId, {})));
    SceneChunkReader reader(buffer.data());
    const SceneFile::sVersion version = SceneFile::OpenRootChunk(reader);
    EXPECT_EQ(version.version, 0x0300);
    EXPECT_EQ(version.build, 0);
}
