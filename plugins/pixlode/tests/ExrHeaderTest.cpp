/*
 * Checks which OpenEXR files the "images.loading.exr" loader takes and which it refuses on their
 * header. ExrBuilder makes whole files for the pictures that must load, and bare headers with zero
 * bytes behind them for those that must not; one more picture is read from the test data. Each
 * file goes through the fixture's Load. In the refusal test LibraryMessages listens to FreeImage
 * at the same time, since the exception alone does not tell how far a file got.
 */
#include "ExrBuilder.h"
#include "PixlodeTestSupport.h"
#include "RasterFixtures.h"

#include "BaseLoader.h"

#include "IImageLoader.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char PIXLODE_TEST_DATA[];

using ExrBuilder::sExrFile;
using ExrBuilder::sTiles;

namespace {

// What FreeImage passes on from the libraries behind it while the object lives: nothing when no library saw a file.
class LibraryMessages
{
public:
    LibraryMessages()
    {
        s_messages.clear();
        FreeImage_SetOutputMessage(&Record);
    }
    ~LibraryMessages() { FreeImage_SetOutputMessage(nullptr); }
    LibraryMessages(const LibraryMessages&) = delete;
    LibraryMessages& operator=(const LibraryMessages&) = delete;

    // Empties the list as well, so that each row of a test sees only the messages of its own file.
    QStringList Take() { return std::exchange(s_messages, QStringList()); }

private:
    static void Record(FREE_IMAGE_FORMAT, const char* message) { s_messages << QString::fromLocal8Bit(message); }

    // Static because FreeImage calls back a plain function, with no pointer to an object. Objects
    // would share the list and the callback, and the first one destroyed would end the recording
    // for all, so keep to one at a time.
    static QStringList s_messages;
};

QStringList LibraryMessages::s_messages;

class ExrHeaderTest : public PixlodeTest
{
protected:
    std::shared_ptr<IImage> Load(const QByteArray& file)
    {
        return Make<IImageLoader>("images.loading.exr")->Load(file, &m_manager);
    }
};

} // namespace

TEST_F(ExrHeaderTest, TiledFilesLoadInEveryLevelAndRoundingMode)
{
    using namespace ExrBuilder;
    const struct
    {
        const char* name;
        sExrFile file;
    } rows[] = {
        {"one level", {4, 2, sTiles{2, 2, OneLevel, RoundDown}}},
        {"one tile the size of the picture", {4, 2, sTiles{4, 2, OneLevel, RoundDown}}},
        {"tiles wider than the picture", {4, 2, sTiles{8, 2, OneLevel, RoundDown}}},
        {"tiles higher than the picture", {4, 2, sTiles{2, 4, OneLevel, RoundDown}}},
        {"mipmaps rounded down", {5, 3, sTiles{2, 2, MipmapLevels, RoundDown}}},
        {"mipmaps rounded up", {5, 3, sTiles{2, 1, MipmapLevels, RoundUp}}},
        {"ripmaps rounded down", {5, 3, sTiles{2, 2, RipmapLevels, RoundDown}}},
        {"ripmaps rounded up", {5, 3, sTiles{3, 2, RipmapLevels, RoundUp}}},
        {"a window above and left of the origin", {5, 3, sTiles{2, 2, OneLevel, RoundDown}, std::nullopt, -8, -1}},
        {"a window below and right of the origin", {5, 3, sTiles{2, 2, MipmapLevels, RoundDown}, std::nullopt, 7, 9}},
    };
    // The file holds linear light, while the loaded picture is expected to hold sRGB-encoded
    // samples.
    const float encoded = BaseLoader::EncodeSRGB(0.25f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<IImage> picture = Load(row.file.Build(0.25f));
        ASSERT_TRUE(picture);
        // Every level holds the same value, so it is the size that tells the full picture from a
        // smaller level.
        EXPECT_EQ(picture->GetWidth(), row.file.width);
        EXPECT_EQ(picture->GetHeight(), row.file.height);
        // The last sample of the last pixel at three samples a pixel: 5 x 3 gives 44.
        const size_t last = size_t(row.file.width) * size_t(row.file.height) * 3 - 1;
        EXPECT_NEAR(RasterFixtures::FloatAt(picture, 0), encoded, 1e-6f);
        EXPECT_NEAR(RasterFixtures::FloatAt(picture, last), encoded, 1e-6f);
    }
}

// As OpenEXR's own writer makes it: 16 x 16 tiles, PIZ-compressed half floats, every tile larger than the picture.
TEST_F(ExrHeaderTest, AFileOfTheLibrarysOwnWriterWithTilesLargerThanThePictureLoads)
{
    // A tile has 256 pixels and the whole picture only 209, yet the picture is wider than a tile
    // and takes two of them.
    QFile file(QString::fromUtf8(PIXLODE_TEST_DATA) + QStringLiteral("/exr-tiled-piz-half-rgb-19x11.exr"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::shared_ptr<IImage> picture = Load(file.readAll());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 19);
    EXPECT_EQ(picture->GetHeight(), 11);
    // Red runs 0 to 1 across, green 0 to 1 down, blue is 0.25; the top right pixel is (1, 0, 0.25).
    const size_t topRight = 18 * 3;
    // Samples 54 to 56 are column 18 of the top row. The three values differ, so a mirrored
    // picture (red 0), one upside down (green 1) or swapped channels would show.
    EXPECT_NEAR(RasterFixtures::FloatAt(picture, topRight), BaseLoader::EncodeSRGB(1.0f), 1e-3f);
    EXPECT_NEAR(RasterFixtures::FloatAt(picture, topRight + 1), BaseLoader::EncodeSRGB(0.0f), 1e-3f);
    EXPECT_NEAR(RasterFixtures::FloatAt(picture, topRight + 2), BaseLoader::EncodeSRGB(0.25f), 1e-3f);
}

// The library sizes its tables by the tiles before it reads a pixel: such headers never reach it.
TEST_F(ExrHeaderTest, TilesTheLibraryWouldMisreadAreRefusedBeforeItSeesTheFile)
{
    // Room for 32 offsets of 8 bytes, plenty for the few tiles of a 4 x 2 picture. The last two
    // rows claim 16,777,216 tiles or chunks, whose offsets alone would take 128 MiB. The rows use
    // Header because Build would never end on a tile side of 0. Tiles of 65536 x 65536 have 2^32
    // pixels, a product that is 0 in 32 bits.
    const QByteArray room(256, '\0');
    const struct
    {
        const char* name;
        QByteArray file;
    } rows[] = {
        {"tiles no pixel wide", sExrFile{4, 2, sTiles{0, 2}}.Header() + room},
        {"tiles no pixel high", sExrFile{4, 2, sTiles{2, 0}}.Header() + room},
        {"tiles wider than any picture", sExrFile{4, 2, sTiles{1u << 20, 2}}.Header() + room},
        {"tiles of more pixels than any picture", sExrFile{4, 2, sTiles{1u << 16, 1u << 16}}.Header() + room},
        {"an unknown level mode", sExrFile{4, 2, sTiles{2, 2, 3}}.Header() + room},
        {"an unknown rounding mode", sExrFile{4, 2, sTiles{2, 2, ExrBuilder::MipmapLevels, 2}}.Header() + room},
        {"more tiles than the file has offsets for", sExrFile{4096, 4096, sTiles{1, 1}}.Header() + room},
        {"more chunks than the file has offsets for", sExrFile{4, 2, {}, 1u << 24}.Header() + room},
    };
    // Must exist before the first Load, or messages from that file would be missed.
    LibraryMessages messages;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QString refusal;
        try {
            Load(row.file);
        } catch (const ImageFormatException& error) {
            refusal = error.GetErrorText();
        }
        // Stays empty, and so fails here, when the file loads. The text names the FreeImage call
        // although the file must not get that far, which is why the messages are checked too.
        EXPECT_EQ(refusal, "FreeImage_LoadFromMemory failed");
        const QStringList seen = messages.Take();
        EXPECT_TRUE(seen.isEmpty()) << "the library saw the file: " << seen.join('\n').toStdString();
    }
}
