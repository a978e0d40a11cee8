/*
 * Checks what the image savers write, down to single bytes where the layout is fixed. Pictures
 * come from the raster fixtures and m_manager, a saver is looked up by key, and the bytes that
 * Save returns are then examined raw, through FreeImage or libjpeg, or through the plugin's own
 * loader. One test skips the savers and calls the BaseSaver functions directly, to pin down the
 * error text for pictures they refuse. Most checks run over a table of cases, with SCOPED_TRACE
 * naming the row that failed.
 */
#include "PixlodeTestSupport.h"
#include "RasterFixtures.h"
#include "TestFiles.h"

#include "BaseSaver.h"

#include "IImageLoader.h"
#include "IImageSaver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace RasterFixtures;

namespace {

using RasterEncoding = PixlodeTest;

// Four flat 8 x 8 quadrants, so that JPEG has no edges inside a block to blur.
std::vector<uint8_t> Quadrants(int channelCount)
{
    // Each quadrant has its own alpha, so a lost or constant alpha channel shows up. With
    // channelCount 3 the copy stops before the alpha. Pixel x = 9, y = 3 takes colour (3 / 8) * 2
    // + 9 / 8 = 1, the green one.
    const uint8_t colours[4][4] = {{250, 20, 30, 255}, {40, 200, 60, 128}, {70, 80, 190, 0}, {128, 128, 128, 64}};
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            bytes.insert(bytes.end(), colours[(y / 8) * 2 + x / 8], colours[(y / 8) * 2 + x / 8] + channelCount);
    }
    return bytes;
}

} // namespace

// 54 bytes of headers, then two rows of 2 x 3 bytes padded to 8, the bottom row first.
TEST_F(RasterEncoding, RgbBmpIsUncompressedBottomRowFirst)
{
    const std::shared_ptr<IImage> picture =
        MakePicture(m_manager, 2, 2, IImage::RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const QByteArray file = Make<IImageSaver>("images.saving.bmp")->Save(picture, &m_manager, 0);
    ASSERT_EQ(file.size(), 70);
    // BMP stores blue before red, so the bottom row's 7, 8, 9 becomes 09 08 07. Two zero bytes
    // then fill each row up to a multiple of four.
    EXPECT_EQ(file.mid(54), QByteArray("\x09\x08\x07\x0C\x0B\x0A\x00\x00\x03\x02\x01\x06\x05\x04\x00\x00", 16));
}

TEST_F(RasterEncoding, JpegAndTiffCarryAnSrgbProfileAndPngAndBmpNone)
{
    const std::shared_ptr<IImage> picture = MakePicture(m_manager, 16, 16, IImage::RGB, Quadrants(3));
    // From the end of the header's creation date, which the encoder fixes.
    const QByteArray srgb = SRGBProfile().mid(36);
    const struct
    {
        const char* saverKey;
        bool carriesProfile;
    } cases[] = {{"images.saving.jpg", true},
                 {"images.saving.tiff", true},
                 {"images.saving.png", false},
                 {"images.saving.bmp", false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.saverKey);
        const QByteArray file = Make<IImageSaver>(row.saverKey)->Save(picture, &m_manager, 90);
        // The search needs the profile in one unbroken run, which holds while it is small enough
        // for a single JPEG marker segment.
        EXPECT_EQ(file.contains(srgb), row.carriesProfile);
        // PNG keeps a profile compressed inside an iCCP chunk, where the search for the raw bytes
        // would miss it, so the chunk's name is looked for as well.
        EXPECT_FALSE(file.contains("iCCP"));
    }
}

// Half floats reach 65504, but 1e6 turned linear would be infinite without the clamp to 65000, which rounds to
// the half float 64992. 0.735 is sRGB's encoding of linear 0.5.
TEST_F(RasterEncoding, ExrStoresLinearHalfFloatsWithinTheirRange)
{
    // One grey pixel for each case: above the range, below it, and an ordinary value. The negative
    // pixel shows that the clamp works at both ends.
    const std::shared_ptr<IImage> picture =
        MakeFloatPicture(m_manager, 3, 1, IImage::RGB, {1e6f, 1e6f, 1e6f, -1e6f, -1e6f, -1e6f, 0.735f, 0.735f, 0.735f});
    const BitmapPtr written = Read(Make<IImageSaver>("images.saving.exr")->Save(picture, &m_manager, 0), FIF_EXR);
    ASSERT_TRUE(written);
    // The picture is one row high, so FreeImage's bottom-up row order plays no part here.
    const FIRGBF* line = reinterpret_cast<const FIRGBF*>(FreeImage_GetScanLine(written.get(), 0));
    // Half floats between 32768 and 65504 lie 32 apart, and 65000 / 32 = 2031.25 rounds to 2031,
    // giving 64992. That value is exact in both float types, so the first two pixels are compared
    // with no tolerance; only the third needs room for rounding.
    const float expected[] = {64992.0f, -64992.0f, 0.4995f};
    for (int x = 0; x < 3; ++x) {
        SCOPED_TRACE(x);
        for (float component : {line[x].red, line[x].green, line[x].blue})
            EXPECT_NEAR(component, expected[x], x == 2 ? 0.001f : 0.0f);
    }
}

// Gives the savers pictures their formats cannot hold as they are, or that get widened, and checks
// the result: alpha is dropped for JPEG and BMP but kept for TIFF, 8-bit grey becomes 32-bit
// colour in TIFF, and float grey becomes 8-bit grey in PNG.
TEST_F(RasterEncoding, EachFormatWritesTheLayoutItsEncoderTakes)
{
    const std::shared_ptr<IImage> rgba = MakePicture(m_manager, 16, 16, IImage::RGBA, Quadrants(4));
    const std::shared_ptr<IImage> grey = MakePicture(m_manager, 2, 1, IImage::Gray, {30, 220});
    const std::shared_ptr<IImage> greyFloat = MakeFloatPicture(m_manager, 2, 1, IImage::Gray, {0.25f, 0.75f});

    EXPECT_EQ(ReadJpegHeader(Make<IImageSaver>("images.saving.jpg")->Save(rgba, &m_manager, 90)).componentCount, 3);
    const BitmapPtr bmp = Read(Make<IImageSaver>("images.saving.bmp")->Save(rgba, &m_manager, 0), FIF_BMP);
    EXPECT_EQ(FreeImage_GetBPP(bmp.get()), 24u);

    const std::shared_ptr<IImage> tiffRgba =
        Make<IImageLoader>("images.loading.tiff")
            ->Load(Make<IImageSaver>("images.saving.tiff")->Save(rgba, &m_manager, 0), &m_manager);
    // The loop below steps four bytes per pixel, so it makes sense only once the format is known
    // to be RGBA.
    ASSERT_EQ(tiffRgba->GetFormat(), IImage::RGBA);
    const std::vector<uint8_t> source = Quadrants(4);
    // Visits the alpha bytes alone: index 39 is the alpha of pixel 9, which lies in the second
    // quadrant and must be 128.
    for (size_t index = 3; index < source.size(); index += 4)
        ASSERT_EQ(ByteAt(tiffRgba, index), source[index]) << "alpha " << index / 4;

    const BitmapPtr tiffGrey = Read(Make<IImageSaver>("images.saving.tiff")->Save(grey, &m_manager, 0), FIF_TIFF);
    ASSERT_EQ(FreeImage_GetBPP(tiffGrey.get()), 32u);
    const BYTE* line = FreeImage_GetScanLine(tiffGrey.get(), 0);
    for (int x = 0; x < 2; ++x) {
        // FreeImage's channel order in memory depends on the platform, so the components are
        // addressed through its FI_RGBA constants.
        EXPECT_EQ(line[x * 4 + FI_RGBA_RED], x == 0 ? 30 : 220);
        EXPECT_EQ(line[x * 4 + FI_RGBA_GREEN], line[x * 4 + FI_RGBA_RED]);
        EXPECT_EQ(line[x * 4 + FI_RGBA_BLUE], line[x * 4 + FI_RGBA_RED]);
    }

    const BitmapPtr png = Read(Make<IImageSaver>("images.saving.png")->Save(greyFloat, &m_manager, 0), FIF_PNG);
    EXPECT_EQ(FreeImage_GetBPP(png.get()), 8u);
    EXPECT_EQ(FreeImage_GetColorType(png.get()), FIC_MINISBLACK);
}

// Quality 90 scales the standard luminance table's first entry, 16, to 3; 75 scales it to 8.
TEST_F(RasterEncoding, QualityReachesTheJpegEncoderOnly)
{
    const std::shared_ptr<IImage> picture = MakePicture(m_manager, 16, 16, IImage::RGB, Quadrants(3));
    const std::unique_ptr<IImageSaver> jpeg = Make<IImageSaver>("images.saving.jpg");
    // libjpeg turns quality 90 into a scale of 200 - 2 * 90 = 20 percent, and (16 * 20 + 50) / 100
    // is 3 in whole numbers. Quality 75 gives 50 percent, and so 8.
    EXPECT_EQ(ReadJpegHeader(jpeg->Save(picture, &m_manager, 90)).firstLuminanceQuantiser, 3);
    EXPECT_EQ(ReadJpegHeader(jpeg->Save(picture, &m_manager, 75)).firstLuminanceQuantiser, 8);

    for (const char* saverKey :
         {"images.saving.bmp", "images.saving.png", "images.saving.tiff", "images.saving.hdr", "images.saving.exr"}) {
        SCOPED_TRACE(saverKey);
        const std::unique_ptr<IImageSaver> saver = Make<IImageSaver>(saverKey);
        // Whole files are compared, so output must also be repeatable: a time stamp, or state left
        // in the saver by the first call, would break this too.
        EXPECT_EQ(saver->Save(picture, &m_manager, 90), saver->Save(picture, &m_manager, 0));
    }
}

// Each row breaks a single rule, so the message shows which check refused it: the float picture
// for DoSave24 is RGB as required, and the RGBA one holds bytes as required.
TEST_F(RasterEncoding, EncodersRefusePicturesOfAnotherLayout)
{
    const std::shared_ptr<IImage> rgbFloat = MakeFloatPicture(m_manager, 1, 1, IImage::RGB, {0.5f, 0.5f, 0.5f});
    const std::shared_ptr<IImage> rgbaFloat = MakeFloatPicture(m_manager, 1, 1, IImage::RGBA, {0.5f, 0.5f, 0.5f, 1.0f});
    const std::shared_ptr<IImage> rgb = MakePicture(m_manager, 1, 1, IImage::RGB, {1, 2, 3});
    const std::shared_ptr<IImage> rgba = MakePicture(m_manager, 1, 1, IImage::RGBA, {1, 2, 3, 4});
    const QString prefix = "Invalid parameter 'pImage' passed to method ";
    const struct
    {
        const char* name;
        // The four functions share this signature, which lets one table drive them all.
        QByteArray (*save)(FREE_IMAGE_FORMAT, std::shared_ptr<IImage>, int);
        std::shared_ptr<IImage> picture;
        QString text;
    } cases[] = {
        {"float to 24", BaseSaver::DoSave24, rgbFloat,
         prefix + "'BaseSaver::DoSave24()':\nImage data type is not 'byte'"},
        {"RGBA to 24", BaseSaver::DoSave24, rgba, prefix + "'BaseSaver::DoSave24()':\nImage format is not RGB"},
        {"RGB to 8", BaseSaver::DoSave8, rgb, prefix + "'BaseSaver::DoSave8()':\nImage format is not gray"},
        {"RGB to 32", BaseSaver::DoSave32, rgb, prefix + "'BaseSaver::DoSave32()':\nImage format is not RGBA"},
        {"bytes to float", BaseSaver::DoSaveFloat, rgb,
         prefix + "'BaseSaver::DoSaveFloat()':\nImage data type is not 'float'"},
        {"RGBA to float", BaseSaver::DoSaveFloat, rgbaFloat,
         prefix + "'BaseSaver::DoSaveFloat()':\nImage format is not RGB"},
        {"nothing", BaseSaver::DoSave32, nullptr, prefix + "'BaseSaver::DoSave32()':\nImage is null"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorText([&] { row.save(FIF_PNG, row.picture, 0); }), row.text);
    }
}

TEST_F(RasterEncoding, EverySaverWritesWhatItsLoaderReadsBack)
{
    // Gentle slopes, which JPEG keeps close.
    std::vector<uint8_t> slopes;
    // The extremes are 160 for red, 125 for green and 90 for blue, so the casts to uint8_t never
    // wrap.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            slopes.insert(slopes.end(), {uint8_t(100 + 4 * x), uint8_t(80 + 3 * y), uint8_t(150 - 2 * x - 2 * y)});
    }
    const std::shared_ptr<IImage> bytes = MakePicture(m_manager, 16, 16, IImage::RGB, slopes);
    // Dividing by 64 puts the components between 1.25 and 2.5, so a float format that cut values
    // off at 1 would fail.
    std::vector<float> floats;
    for (uint8_t component : slopes)
        floats.push_back(float(component) / 64.0f);
    const std::shared_ptr<IImage> hdr = MakeFloatPicture(m_manager, 16, 16, IImage::RGB, floats);
    const struct
    {
        const char* format;
        std::shared_ptr<IImage> picture;
        // Absolute for bytes (0..1), relative to the component for floats.
        float tolerance;
    } cases[] = {
        {"bmp", bytes, 0.0f},
        {"png", bytes, 0.0f},
        {"tiff", bytes, 0.0f},
        {"jpg", bytes, 8.0f / 255.0f},
        // Radiance shares an 8-bit mantissa between the three components.
        {"hdr", hdr, 0.02f},
        // Half floats keep 11 significant bits.
        {"exr", hdr, 0.002f},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.format);
        const QByteArray file =
            Make<IImageSaver>(QString("images.saving.") + row.format)->Save(row.picture, &m_manager, 90);
        const std::shared_ptr<IImage> loaded =
            Make<IImageLoader>(QString("images.loading.") + row.format)->Load(file, &m_manager);
        ASSERT_EQ(loaded->GetWidth(), 16);
        ASSERT_EQ(loaded->GetHeight(), 16);
        // The tolerance below is chosen by the source's data type, so the loaded picture has to
        // share it.
        ASSERT_EQ(loaded->GetDataType(), row.picture->GetDataType());
        const bool relative = row.picture->GetDataType() == IImage::Float;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Both sides are read through GetPixelRGB, so the comparison does not depend on
                // how either picture lays out its memory.
                const glm::vec3 expected = row.picture->GetPixelRGB(x, y);
                const glm::vec3 actual = loaded->GetPixelRGB(x, y);
                for (int channel = 0; channel < 3; ++channel) {
                    // The half step of 0.5 / 255 absorbs float rounding yet still catches a byte
                    // that is off by one in the lossless formats. JPEG is allowed 8.5 / 255, about
                    // 0.033; a Radiance component of 1.5 may differ by 0.02 * 1.5 + 0.0001 =
                    // 0.0301.
                    const float allowed =
                        relative ? row.tolerance * std::fabs(expected[channel]) + 1e-4f : row.tolerance + 0.5f / 255.0f;
                    ASSERT_NEAR(actual[channel], expected[channel], allowed) << "at " << x << "," << y;
                }
            }
        }
    }
}
