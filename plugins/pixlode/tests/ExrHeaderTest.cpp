#include "ExrBuilder.h"
#include "PixlodeTestSupport.h"
#include "RasterFixtures.h"

#include "BaseLoader.h"

#include "IImageLoader.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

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

    QStringList Take() { return std::exchange(s_messages, QStringList()); }

private:
    static void Record(FREE_IMAGE_FORMAT, const char* message) { s_messages << QString::fromLocal8Bit(message); }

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
        {"mipmaps rounded down", {5, 3, sTiles{2, 2, MipmapLevels, RoundDown}}},
        {"mipmaps rounded up", {5, 3, sTiles{2, 1, MipmapLevels, RoundUp}}},
        {"ripmaps rounded down", {5, 3, sTiles{2, 2, RipmapLevels, RoundDown}}},
        {"ripmaps rounded up", {5, 3, sTiles{3, 2, RipmapLevels, RoundUp}}},
    };
    const float encoded = BaseLoader::EncodeSRGB(0.25f);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<IImage> picture = Load(row.file.Build(0.25f));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetWidth(), row.file.width);
        EXPECT_EQ(picture->GetHeight(), row.file.height);
        const size_t last = size_t(row.file.width) * size_t(row.file.height) * 3 - 1;
        EXPECT_NEAR(RasterFixtures::FloatAt(picture, 0), encoded, 1e-6f);
        EXPECT_NEAR(RasterFixtures::FloatAt(picture, last), encoded, 1e-6f);
    }
}

// The library sizes its tables by the tiles before it reads a pixel: such headers never reach it.
TEST_F(ExrHeaderTest, TilesTheLibraryWouldMisreadAreRefusedBeforeItSeesTheFile)
{
    const QByteArray room(256, '\0');
    const struct
    {
        const char* name;
        QByteArray file;
    } rows[] = {
        {"tiles no pixel wide", sExrFile{4, 2, sTiles{0, 2}}.Header() + room},
        {"tiles no pixel high", sExrFile{4, 2, sTiles{2, 0}}.Header() + room},
        {"tiles wider than the picture", sExrFile{4, 2, sTiles{8, 2}}.Build(0.25f)},
        {"tiles higher than the picture", sExrFile{4, 2, sTiles{2, 4}}.Build(0.25f)},
        {"an unknown level mode", sExrFile{4, 2, sTiles{2, 2, 3}}.Header() + room},
        {"an unknown rounding mode", sExrFile{4, 2, sTiles{2, 2, ExrBuilder::MipmapLevels, 2}}.Header() + room},
        {"more tiles than the file has offsets for", sExrFile{4096, 4096, sTiles{1, 1}}.Header() + room},
        {"more chunks than the file has offsets for", sExrFile{4, 2, {}, 1u << 24}.Header() + room},
    };
    LibraryMessages messages;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QString refusal;
        try {
            Load(row.file);
        } catch (const ImageFormatException& error) {
            refusal = error.GetErrorText();
        }
        EXPECT_EQ(refusal, "FreeImage_LoadFromMemory failed");
        const QStringList seen = messages.Take();
        EXPECT_TRUE(seen.isEmpty()) << "the library saw the file: " << seen.join('\n').toStdString();
    }
}
