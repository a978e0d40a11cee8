/*
 * Checks how WebTextures turns pictures and cube maps into blocks of pixel bytes, encoded PNG or
 * JPEG data and the fields the player reads. The fixture stands in for the rest of the export: its
 * callbacks hand out keys and record each payload in m_aBlocks, while scripted savers return
 * encoded bytes of a chosen size. A test either prepares a texture directly or adds pictures and
 * writes them together, then compares the returned texture, the recorded blocks and the encoded
 * data. The last test takes its savers from the image manager instead.
 */
#include "export/web/WebTextures.h"

#include "materials/ImageManager.h"

#include "LogCapture.h"
#include "RecordingLog.h"
#include "ScriptedSaver.h"
#include "TestImageCodecs.h"
#include "TestObjectsFactory.h"

#include "Exceptions.h"
#include "IImageSaver.h"

#include <QVariantList>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Pictures of core always hold pixels; one from elsewhere may not.
class PixellessImage : public IImage
{
public:
    int GetWidth() const override { return 0; }
    int GetHeight() const override { return 0; }
    void SetFileName(const QString& fileName) override { m_sFileName = fileName; }
    const QString& GetFileName() const override { return m_sFileName; }
    eFormat GetFormat() const override { return RGB; }
    eDataType GetDataType() const override { return Byte; }
    // Null goes together with the zero size above; the format stays RGB, which decides how many
    // bytes the replacement pixel takes.
    void* GetData() override { return nullptr; }
    void SetPixel(int, int, const glm::vec4&) override {}
    glm::vec4 GetPixel(int, int) const override { return {}; }
    glm::vec3 GetPixelRGB(int, int) const override { return {}; }
    float GetAlpha(int, int) const override { return 1; }
    glm::vec4 Sample(float, float, bool, bool) const override { return {}; }
    glm::vec3 SampleRGB(float, float, bool, bool) const override { return {}; }
    float SampleAlpha(float, float, bool, bool) const override { return 1; }
    void Unpremultiply() override {}

private:
    QString m_sFileName;
};

// GoogleTest builds a new fixture for each test, so block offsets start at 0 and keys at 1 every
// time. Within one test the blocks and keys outlive a WebTextures object, which is why the loops
// that count blocks clear m_aBlocks first.
class WebTexturesTest : public ::testing::Test
{
protected:
    // Blocks are recorded uncompressed, at offsets that count them; the compressed size is qCompress's stream.
    sWebDataBlock AppendBlock(const QByteArray& payload)
    {
        m_aBlocks.push_back(payload);
        // The first block gets offset 0, the second 100, the third 200. qCompress puts four bytes
        // of uncompressed length before the zlib stream, hence the 4 taken off.
        return {qint32(m_aBlocks.size() - 1) * 100, qCompress(payload).size() - 4};
    }

    QString Key(const void* object)
    {
        // A key is given at the first request for an address and kept from then on. Numbers count
        // from 1 in hexadecimal, so the tenth object gets "a".
        auto found = m_keys.find(object);
        if (found == m_keys.end())
            found = m_keys.emplace(object, int(m_keys.size()) + 1).first;
        return QString::number(found->second, 16);
    }

    // A null saver means that encoding is not available. The callbacks capture the fixture, so the
    // returned object must not outlive it; a second one made in the same test goes on with the
    // same blocks and keys.
    std::unique_ptr<WebTextures> Textures(std::shared_ptr<IImageSaver> png = nullptr,
                                          std::shared_ptr<IImageSaver> jpeg = nullptr,
                                          qint64 rawTexelBudgetBytes = WebRawTexelMaximumBytes)
    {
        return std::make_unique<WebTextures>(
            m_manager, sWebTextureSavers{std::move(png), std::move(jpeg)},
            [this](const void* object) { return Key(object); },
            [this](const QByteArray& payload) { return AppendBlock(payload); }, rawTexelBudgetBytes);
    }

    // Bytes that vary by far more than 4 between channels, so the grey test keeps the picture in colour.
    std::shared_ptr<IImage> Colourful(int width, int height, IImage::eFormat format, const QString& fileName = {})
    {
        auto picture = m_manager.CreateImage(width, height, format, IImage::Byte);
        uint8_t* bytes = static_cast<uint8_t*>(picture->GetData());
        const int count = width * height * WebChannelCount(format);
        // Neighbouring bytes differ by 37 or 38, or by 218 or 219 where the value wraps at 256.
        // The bytes depend on the index alone, so two pictures of equal size and format hold equal
        // pixels; the sharing test relies on that.
        for (int index = 0; index < count; ++index)
            bytes[index] = uint8_t(index * 37 + index / 7);
        picture->SetFileName(fileName);
        return picture;
    }

    // Makes a picture one row high, three bytes to a pixel: 12 bytes give a width of 4.
    std::shared_ptr<IImage> Rgb(std::vector<uint8_t> pixels)
    {
        return m_manager.CreateImageFromData(int(pixels.size() / 3), 1, pixels.data(), IImage::RGB, IImage::Byte);
    }

    // The factory and the log come before the manager, which is built with their addresses:
    // members are constructed in this order and destroyed in reverse, so both exist as long as the
    // manager does.
    TestObjectsFactory m_factory;
    RecordingLog m_log;
    ImageManager m_manager{&m_factory, &m_log, false};
    std::vector<QByteArray> m_aBlocks;
    std::map<const void*, int> m_keys;
    // Only the first test changes these; the others run with the defaults.
    sWebTextureOptions m_options;
};

} // namespace

TEST_F(WebTexturesTest, SidesBecomePowersOfTwoWithinTheLimitUnlessWhiteListed)
{
    // 1000 goes up to 1024 and 700 down to 512, the nearer power of two; 768 lies midway between
    // 512 and 1024 and goes down. 4096 is already a power of two and shrinks only because of the
    // limit, which the white list lifts.
    struct sCase
    {
        int width, height;
        bool whiteListed;
        int expectedWidth, expectedHeight;
        bool resized;
    } const cases[] = {
        {1000, 700, false, 1024, 512, true},   {768, 768, false, 512, 512, true},
        {4096, 4096, true, 4096, 4096, false}, {4096, 4096, false, 2048, 2048, true},
        {512, 256, false, 512, 256, false},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.whiteListed ? " listed" : ""));
        auto picture = m_manager.CreateImage(c.width, c.height, IImage::Gray, IImage::Byte);
        picture->SetFileName(QStringLiteral("Textures/big.png"));
        m_options.maxTextureSize = 2048;
        // Exact and case-sensitive: the other spelling must not count.
        m_options.textureWhiteList = c.whiteListed ? QStringList{QStringLiteral("Textures/big.png")}
                                                   : QStringList{QStringLiteral("textures/big.png")};
        auto textures = Textures();
        const QVariantMap object =
            textures->PrepareTexture(picture, QStringLiteral("1"), m_options, true).ToVariant(eWebTextureForm::File, 0);
        EXPECT_EQ(object.value("w").toInt(), c.expectedWidth);
        EXPECT_EQ(object.value("h").toInt(), c.expectedHeight);
        // The original size is written only when it differs from the stored one, so its mere
        // presence marks a resized texture.
        EXPECT_EQ(object.contains("ow"), c.resized);
        EXPECT_EQ(object.contains("oh"), c.resized);
        if (c.resized) {
            EXPECT_EQ(object.value("ow").toInt(), c.width);
            EXPECT_EQ(object.value("oh").toInt(), c.height);
        }
        // Gray takes one byte per pixel, so the block's size shows that the pixels themselves were
        // resampled and not just the reported sides.
        EXPECT_EQ(m_aBlocks.back().size(), c.expectedWidth * c.expectedHeight);
    }
}

TEST_F(WebTexturesTest, RgbWithinFourPerChannelBecomesGrey)
{
    // What counts is the spread between a pixel's largest and smallest channel: 10, 14, 12 spreads
    // by 4 and passes, 10, 15, 12 spreads by 5 and does not. In the third case the second pixel
    // alone, 200, 200, 205, keeps the whole picture in colour.
    struct sCase
    {
        std::vector<uint8_t> pixels;
        qint32 format;
    } const cases[] = {
        {{10, 14, 12, 200, 196, 200, 0, 4, 0, 255, 255, 251}, WebGlLuminance},
        {{10, 15, 12}, WebGlRgb},
        {{10, 14, 12, 200, 200, 205}, WebGlRgb},
        {{255, 250, 251}, WebGlRgb},
        {{251, 255, 253}, WebGlLuminance},
    };
    auto textures = Textures();
    for (const sCase& c : cases) {
        const sWebTexture texture = textures->PrepareTexture(Rgb(c.pixels), QStringLiteral("1"), m_options, true);
        EXPECT_EQ(texture.glFormat, c.format) << int(c.pixels[0]) << "," << int(c.pixels[1]) << "," << int(c.pixels[2]);
        EXPECT_EQ(texture.glType, WebGlUnsignedByte);
        // Grey keeps one byte of three: the first case shrinks from 12 bytes to 4.
        EXPECT_EQ(m_aBlocks.back().size(), int(c.pixels.size()) / (c.format == WebGlLuminance ? 3 : 1));
    }
}

TEST_F(WebTexturesTest, JpegOnlyWhereItSavesMoreThan4096BytesOnAPictureWithoutAlpha)
{
    const int rawRgb = 64 * 64 * 3;
    enum eStored
    {
        Raw,
        Png,
        Jpeg
    };
    // A size of 0 plays a saver that fails. JPEG is not tried on a PNG of 3000 bytes, which could
    // not save more than 4096 even at size 0. After a failed PNG the comparison is with the raw
    // size: 12288 - 8191 = 4097, just enough for JPEG.
    struct sCase
    {
        const char* name;
        IImage::eFormat format;
        int pngSize, jpegSize;
        int jpegCalls;
        eStored stored;
    } const cases[] = {
        {"small png", IImage::RGB, 3000, 10, 0, Png},
        {"alpha", IImage::RGBA, 60000, 10, 0, Png},
        {"saving of exactly 4096", IImage::RGB, 20000, 15904, 1, Png},
        {"saving of 4097", IImage::RGB, 20000, 15903, 1, Jpeg},
        {"failed png, jpeg against raw", IImage::RGB, 0, rawRgb - 4097, 1, Jpeg},
        {"failed png and jpeg", IImage::RGB, 0, 0, 1, Raw},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_aBlocks.clear();
        auto png = std::make_shared<ScriptedSaver>(Encoded("PNG", c.pngSize));
        auto jpeg = std::make_shared<ScriptedSaver>(Encoded("JPG", c.jpegSize));
        // A new object per case starts with empty texture data, so the position expected in
        // "idata" is 0 each time.
        auto textures = Textures(png, jpeg);
        auto picture = Colourful(64, 64, c.format);
        const sWebTexture texture = textures->PrepareTexture(picture, QStringLiteral("a"), m_options, false);
        const QVariantMap object = texture.ToVariant(eWebTextureForm::File, 0);
        EXPECT_EQ(png->calls, 1);
        EXPECT_EQ(jpeg->calls, c.jpegCalls);
        ASSERT_EQ(m_aBlocks.size(), 1u);
        const QByteArray stored = textures->GetTextureData();
        if (c.stored == Raw) {
            // With nothing encoded the block is the picture itself at its full side of 64, and no
            // "idata" points the player to an encoded one.
            EXPECT_FALSE(object.contains("idata"));
            EXPECT_EQ(object.value("w").toInt(), 64);
            EXPECT_TRUE(stored.isEmpty());
            EXPECT_EQ(m_aBlocks[0], QByteArray(static_cast<const char*>(picture->GetData()), rawRgb));
            continue;
        }
        EXPECT_TRUE(stored.startsWith(c.stored == Jpeg ? "JPG" : "PNG"));
        EXPECT_EQ(stored.size(), c.stored == Jpeg ? c.jpegSize : c.pngSize);
        EXPECT_EQ(object.value("idata").toList(), (QVariantList{0, stored.size()}));
        // The block holds only the thumbnail, and the texture takes its size.
        EXPECT_EQ(object.value("w").toInt(), 16);
        EXPECT_EQ(object.value("h").toInt(), 16);
        const int channels = WebChannelCount(c.format);
        EXPECT_EQ(m_aBlocks[0], MakeThumbnail(static_cast<const uint8_t*>(picture->GetData()), 64, 64, channels));
        EXPECT_EQ(m_aBlocks[0].size(), 16 * 16 * channels);
    }
}

TEST_F(WebTexturesTest, RawOnlyAndCubeFacesAreNeverEncoded)
{
    auto png = std::make_shared<ScriptedSaver>(Encoded("PNG", 20));
    // One saver plays both formats, so a single call count covers PNG and JPEG.
    auto textures = Textures(png, png);
    textures->PrepareTexture(Colourful(64, 64, IImage::RGB), QStringLiteral("a"), m_options, true);
    sWebCubeMap cube;
    cube.source = Colourful(8, 4, IImage::RGB);
    for (auto& face : cube.faces)
        face = Colourful(4, 4, IImage::RGB);
    const QVariantMap object = textures->PrepareCubeTexture(cube, m_options).ToVariant(eWebTextureForm::File, 0);
    EXPECT_EQ(png->calls, 0);
    // The picture before brought its own key "a", so the cube map is the first to ask the fixture
    // for one and gets 1, after the prefix X.
    EXPECT_EQ(object.value("id").toString(), QStringLiteral("X1"));
    EXPECT_FALSE(object.contains("idata"));
    // Block 0 belongs to the plain picture; the six faces follow as blocks 1 to 6, in face order.
    EXPECT_EQ(object.value("data").toList(), (QVariantList{100, 200, 300, 400, 500, 600}));
}

TEST_F(WebTexturesTest, ThumbnailAveragesWholeCellsAndLeavesTheRemainderUnread)
{
    // 33 x 17 grey: 16 x 16 texels of 2 x 1 pixels; column 32 and row 16 are not read.
    std::vector<uint8_t> pixels(33 * 17, 255);
    // The unread column and row keep the 255 set above, while the values written here reach at
    // most 31 + 15 = 46, so reading the remainder would visibly raise an average.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            pixels[size_t(y * 33 + x)] = uint8_t(x + y);
    const QByteArray thumbnail = MakeThumbnail(pixels.data(), 33, 17, 1);
    ASSERT_EQ(thumbnail.size(), 16 * 16);
    // Texel (i, j) averages pixels 2j and 2j + 1 of row i and drops the fraction: for i = 3, j = 5
    // that is (13 + 14) / 2 = 13.
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            EXPECT_EQ(uint8_t(thumbnail[i * 16 + j]), uint8_t((2 * j + i + 2 * j + 1 + i) / 2)) << i << "," << j;

    // Small pictures keep their size; channels stay interleaved.
    const uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(MakeThumbnail(rgba, 2, 1, 4), QByteArray(reinterpret_cast<const char*>(rgba), 8));
    // A side of 0 gives an empty thumbnail.
    EXPECT_TRUE(MakeThumbnail(rgba, 0, 1, 4).isEmpty());
}

TEST_F(WebTexturesTest, FloatRgbCubeFacesAreStoredAsRgbe)
{
    sWebCubeMap cube;
    cube.source = m_manager.CreateImage(32, 16, IImage::RGB, IImage::Float);
    const float values[] = {1.0f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 3.7f, 1e-3f, 100.0f, NAN, -2.0f, 0.75f};
    for (auto& face : cube.faces)
        face = m_manager.CreateImageFromData(2, 2, values, IImage::RGB, IImage::Float);
    auto textures = Textures();
    const QVariantMap object = textures->PrepareCubeTexture(cube, m_options).ToVariant(eWebTextureForm::File, 0);
    EXPECT_EQ(object.value("t").toInt(), WebGlFloat);
    EXPECT_EQ(object.value("f").toInt(), WebGlRgb);
    // The size is that of a face, not of the 32 x 16 source.
    EXPECT_EQ(object.value("w").toInt(), 2);
    ASSERT_EQ(m_aBlocks.size(), 6u);
    const QByteArray& rgbe = m_aBlocks[0];
    ASSERT_EQ(rgbe.size(), 16);
    // The largest channel 1.0 is 0.5 * 2^1, so the exponent byte is 128 + 1 = 0x81 and the
    // channels become 128, 64 and 32. Black is four zero bytes, which is why the length is passed:
    // the literal would otherwise end at the first of them.
    EXPECT_EQ(rgbe.left(8), QByteArray("\x80\x40\x20\x81\x00\x00\x00\x00", 8));
    // Decoded as the player does, each channel lies within 1/128 of the pixel's largest; NaN and below 0 give 0.
    const float expected[] = {3.7f, 1e-3f, 100.0f, 0.0f, 0.0f, 0.75f};
    for (int pixel = 2; pixel < 4; ++pixel) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(rgbe.constData()) + pixel * 4;
        const float* source = expected + (pixel - 2) * 3;
        const float largest = std::max(source[0], std::max(source[1], source[2]));
        // The channels share one exponent, so a small one loses precision beside a large one. With
        // 100 as the largest, the exponent byte is 135 and a step is 0.5: 3.7 is stored as 7 and
        // reads back as 3.5, within 100 / 128 = 0.78.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(bytes[k] * std::ldexp(1.0, bytes[3] - 136), source[k], largest / 128) << pixel << "," << k;
    }
}

TEST_F(WebTexturesTest, RawTexelsOfAllTexturesTogetherStayWithinTheBudget)
{
    // A raw RGB picture of 4 x 4 (48 bytes), a float RGB cube map of 2 x 2 faces as RGBE (6 x 16 bytes) and the
    // 16 x 16 RGB thumbnail of a picture stored as PNG (768 bytes): 912 bytes.
    const float values[12] = {};
    sWebCubeMap cube;
    cube.source = m_manager.CreateImage(8, 4, IImage::RGB, IImage::Float);
    for (auto& face : cube.faces)
        face = m_manager.CreateImageFromData(2, 2, values, IImage::RGB, IImage::Float);
    auto png = std::make_shared<ScriptedSaver>(Encoded("PNG", 20));
    // The limit is inclusive: 912 bytes fit a budget of 912, and with 911 the third texture fails.
    // The 20 encoded PNG bytes do not count towards the sum.
    for (const qint64 budget : {912, 911}) {
        SCOPED_TRACE(budget);
        m_aBlocks.clear();
        auto textures = Textures(png, nullptr, budget);
        textures->PrepareTexture(Colourful(4, 4, IImage::RGB), QStringLiteral("a"), m_options, true);
        textures->PrepareCubeTexture(cube, m_options);
        const auto picture = Colourful(64, 64, IImage::RGB);
        if (budget == 912) {
            textures->PrepareTexture(picture, QStringLiteral("b"), m_options, false);
            EXPECT_EQ(m_aBlocks.size(), 8u);
            continue;
        }
        try {
            textures->PrepareTexture(picture, QStringLiteral("b"), m_options, false);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.GetErrorText(), "Web export is too large (its raw textures take 912 bytes, at most 911).");
        }
        // One block of the first picture and six of the cube map: the budget is checked before the
        // thumbnail is appended, so the failing texture leaves no block behind.
        EXPECT_EQ(m_aBlocks.size(), 7u);
    }
    EXPECT_EQ(WebRawTexelMaximumBytes, qint64(8192) * 8192 * 16);
}

TEST_F(WebTexturesTest, EqualPixelsShareOneTextureAndKey)
{
    auto textures = Textures();
    auto first = Colourful(4, 4, IImage::RGB);
    auto same = Colourful(4, 4, IImage::RGB);
    auto other = Colourful(4, 2, IImage::RGB);
    const QString key = textures->AddImage(first, WebTextures::Pictures);
    EXPECT_EQ(textures->AddImage(same, WebTextures::Pictures), key);
    EXPECT_EQ(textures->AddImage(first, WebTextures::Pictures), key);
    EXPECT_NE(textures->AddImage(other, WebTextures::Pictures), key);
    // A background joins by identity alone.
    EXPECT_EQ(textures->AddBackgroundImage(first), key);
    // The picture was merged into the first one above, yet as a background it gets an entry of its
    // own, because its pixels are not compared.
    EXPECT_NE(textures->AddBackgroundImage(same), key);
    // The raw-only list is a list of its own.
    EXPECT_NE(textures->AddImage(same, WebTextures::RawOnly), QString());

    std::vector<std::pair<int, int>> steps;
    const auto written =
        textures->WriteTextures(m_options, [&](int done, int total) { steps.emplace_back(done, total); });
    // The raw-only entry comes first, then the first picture, the 4 x 2 one and the background
    // copy. The two merged additions leave no entry.
    ASSERT_EQ(written.size(), 4u);
    EXPECT_TRUE(written[0].rawOnly);
    EXPECT_EQ(written[1].key, key);
    // Progress is reported once per texture, counting from 1 up to the total.
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

TEST_F(WebTexturesTest, IdataPlacesThePictureInTheDataPartOrTheImageText)
{
    auto png = std::make_shared<ScriptedSaver>(Encoded("PNG", 700));
    auto textures = Textures(png);
    // The two pictures differ in size so that they are not merged as equal.
    textures->AddImage(Colourful(8, 8, IImage::RGB), WebTextures::Pictures);
    textures->AddImage(Colourful(8, 4, IImage::RGB), WebTextures::Pictures);
    const auto written = textures->WriteTextures(m_options, nullptr);
    ASSERT_EQ(written.size(), 2u);
    // Base64 turns each three bytes, or a begun three, into four characters: 700 bytes make 234
    // groups and 936 characters.
    const int base64Length = Encoded("PNG", 700).toBase64().size();
    const QVariantList file = WebTextureObjects(written, eWebTextureForm::File, 1234);
    const QVariantList inlined = WebTextureObjects(written, eWebTextureForm::Inline, 1234);
    ASSERT_EQ(file.size(), 2);
    ASSERT_EQ(inlined.size(), 2);
    EXPECT_EQ(file[0].toMap().value("idata").toList(), (QVariantList{1234, 700}));
    // In the file form positions count bytes from the given start, so the second picture lies at
    // 1234 + 700. The inline form ignores that start and counts characters of the image text.
    EXPECT_EQ(file[1].toMap().value("idata").toList(), (QVariantList{1934, 700}));
    EXPECT_EQ(inlined[0].toMap().value("idata").toList(), (QVariantList{0, base64Length}));
    EXPECT_EQ(inlined[1].toMap().value("idata").toList(), (QVariantList{base64Length, base64Length}));
    // The player reads positions as signed 32-bit numbers.
    try {
        // The second picture starts 700 bytes into the texture data, so its position becomes
        // 2147483647 - 699 + 700 = 2147483648, one above the limit.
        written[1].ToVariant(eWebTextureForm::File, WebExportMaximumBytes - 700 + 1);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetErrorText(),
                  QStringLiteral("Web export is too large (2147483648 bytes, at most 2147483647)."));
    }
    // Each picture is encoded to Base64 separately, with its own padding, so its piece of the text
    // decodes without its neighbours.
    for (const sWebTexture& texture : written)
        EXPECT_EQ(QByteArray::fromBase64(textures->GetImageText().mid(texture.textOffset, texture.textLength)),
                  textures->GetTextureData().mid(texture.fileOffset, texture.fileLength));
}

TEST_F(WebTexturesTest, EncodedAndHdrLinesEscapeTheFileNameAndTheRawLineDoesNot)
{
    const QString name = QStringLiteral("a&b.png");
    // The number after the size is bits per pixel: three channels of 8 bits give 24, three floats
    // 96. %1 marks a compressed size that depends on zlib and is filled in from the recorded
    // block.
    struct sCase
    {
        const char* name;
        int pngSize, jpegSize;
        IImage::eDataType type;
        QString line;
    } const cases[] = {
        {"png", 700, 0, IImage::Byte, QStringLiteral("INFO Save png texture 64x64x24: 700 a&amp;b.png")},
        {"jpeg", 20000, 900, IImage::Byte, QStringLiteral("INFO Save jpeg texture 64x64x24: 900 a&amp;b.png")},
        {"raw", 0, 0, IImage::Byte, QStringLiteral("INFO Save texture 64x64x24: %1 a&b.png")},
        {"hdr", 0, 0, IImage::Float, QStringLiteral("INFO Save HDR texture 64x64x96: %1 a&amp;b.png")},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_aBlocks.clear();
        auto textures = Textures(std::make_shared<ScriptedSaver>(Encoded("PNG", c.pngSize)),
                                 std::make_shared<ScriptedSaver>(Encoded("JPG", c.jpegSize)));
        auto picture = Colourful(64, 64, IImage::RGB);
        if (c.type == IImage::Float)
            picture = m_manager.ConvertImage(picture, IImage::RGB, IImage::Float);
        // Named after the conversion, since that replaces the picture.
        picture->SetFileName(name);
        // Capturing starts only now, so the comparison below also proves that preparing the
        // texture logs exactly one line.
        LogCapture log;
        textures->PrepareTexture(picture, QStringLiteral("1"), m_options, false);
        const QString line = c.line.contains("%1") ? c.line.arg(qCompress(m_aBlocks.back()).size() - 4) : c.line;
        EXPECT_EQ(log.Captured(), QStringList{line});
    }
}

TEST_F(WebTexturesTest, APictureWithoutPixelsIsWrittenAsOneWhitePixel)
{
    auto png = std::make_shared<ScriptedSaver>(Encoded("PNG", 50));
    auto textures = Textures(png);
    auto empty = std::make_shared<PixellessImage>();
    const QVariantMap object =
        textures->PrepareTexture(empty, QStringLiteral("1"), m_options, false).ToVariant(eWebTextureForm::File, 0);
    EXPECT_EQ(object.value("w").toInt(), 1);
    EXPECT_EQ(object.value("h").toInt(), 1);
    EXPECT_FALSE(object.contains("idata"));
    EXPECT_EQ(png->calls, 0);
    // White would pass the grey test, but the pixel is expected as three RGB bytes.
    EXPECT_EQ(m_aBlocks.back(), QByteArray(3, '\xff'));
}

TEST_F(WebTexturesTest, RegisteredSaversAreFoundAndAMissingOneIsNotTried)
{
    auto picture = Colourful(64, 64, IImage::RGB);
    {
        // No saver registered: the picture is written raw.
        auto textures = Textures();
        const sWebTextureSavers none = FindWebTextureSavers(m_manager);
        EXPECT_FALSE(none.png);
        EXPECT_FALSE(none.jpeg);
        textures->PrepareTexture(picture, QStringLiteral("1"), m_options, false);
        EXPECT_TRUE(textures->GetTextureData().isEmpty());
    }
    // Registration must come after the block above, which needs a manager without savers.
    RegisterTestImageCodecs(m_manager);
    const sWebTextureSavers found = FindWebTextureSavers(m_manager);
    ASSERT_TRUE(found.png);
    ASSERT_TRUE(found.jpeg);
    auto textures = Textures(found.png, found.jpeg);
    const sWebTexture texture = textures->PrepareTexture(picture, QStringLiteral("1"), m_options, false);
    const QByteArray stored = textures->GetTextureData().mid(texture.fileOffset, texture.fileLength);
    // Real codecs decide the sizes here, so either format may win; the check accepts the signature
    // of PNG or JPEG.
    EXPECT_TRUE(stored.startsWith("\x89PNG") || stored.startsWith("\xff\xd8\xff")) << stored.left(4).toHex().data();
    // An encoded picture leaves only its thumbnail in the block, at most 16 wide.
    EXPECT_LE(texture.width, 16);
}
