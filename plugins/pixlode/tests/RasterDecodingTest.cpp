/*
 * Builds small pictures in memory, as files written through FreeImage or as hand-made byte
 * streams, loads them and compares the decoded components with values worked out beforehand. A
 * test usually asks for a loader by its key, passes it the file bytes and the fixture's m_manager,
 * checks the format of the picture and then reads its components by index. The format check has to
 * come first, because the index arithmetic assumes three or four channels a pixel. Refusals are
 * tested through ErrorText, which turns what a load throws into text, and into "nothing thrown"
 * when the load succeeds. The last test leaves the files aside and checks the sRGB shortcuts
 * against lcms2 itself.
 */
#include "PixlodeTestSupport.h"
#include "RasterFixtures.h"
#include "TestFiles.h"

#include "BaseLoader.h"
#include "RasterFormats.h"

#include "FileUtils.h"
#include "IImageLoader.h"
#include "PoolTasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace RasterFixtures;

namespace {

using RasterDecoding = PixlodeTest;

// FreeImage keeps 24- and 32-bit pixels as B, G, R(, A).
std::vector<uint8_t> SwapRedAndBlue(std::vector<uint8_t> bytes, int channelCount)
{
    // The bound on pixel + 2 leaves an incomplete last pixel alone and also copes with an empty
    // vector. With four channels the step passes over alpha. Swapping twice gives the first order
    // back.
    for (size_t pixel = 0; pixel + 2 < bytes.size(); pixel += size_t(channelCount))
        std::swap(bytes[pixel], bytes[pixel + 2]);
    return bytes;
}

// Two flat 8 x 8 blocks side by side, so that a JPEG keeps each colour: inks (C, M, Y, K) left and right.
std::vector<uint8_t> TwoInkBlocks(const std::vector<uint8_t>& left, const std::vector<uint8_t>& right)
{
    // Ends up with 16 * 8 * 4 = 512 bytes. The boundary at x = 8 falls on the edge of a JPEG
    // block, so neither block mixes both inks and compression does not smear one colour into the
    // other.
    std::vector<uint8_t> ink;
    for (int y = 0; y < 8; ++y) {
        // Both conditionals yield a reference to the same vector, not a copy, so begin and end
        // form a valid range.
        for (int x = 0; x < 16; ++x)
            ink.insert(ink.end(), (x < 8 ? left : right).begin(), (x < 8 ? left : right).end());
    }
    return ink;
}

} // namespace

TEST_F(RasterDecoding, LosslessRgbFilesLoadExactlyWithTheTopRowFirst)
{
    // All twelve values differ, so swapped channels, mirrored columns or flipped rows would show
    // up as a wrong component.
    const std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    const BitmapPtr bitmap = MakeBitmap(2, 2, 24, SwapRedAndBlue(rgb, 3));
    const struct
    {
        const char* loaderKey;
        FREE_IMAGE_FORMAT format;
    } cases[] = {{"images.loading.png", FIF_PNG}, {"images.loading.bmp", FIF_BMP}, {"images.loading.tiff", FIF_TIFF}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.loaderKey);
        const std::shared_ptr<IImage> picture =
            Make<IImageLoader>(row.loaderKey)->Load(Write(bitmap.get(), row.format), &m_manager);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetWidth(), 2);
        EXPECT_EQ(picture->GetHeight(), 2);
        EXPECT_EQ(picture->GetFormat(), IImage::RGB);
        EXPECT_EQ(picture->GetDataType(), IImage::Byte);
        // One running index covers both rows, so the picture must hold them without gaps, although
        // FreeImage pads its own 6-byte rows to 8. The tolerance of 1 leaves room for rounding in
        // a colour conversion.
        for (size_t index = 0; index < rgb.size(); ++index)
            EXPECT_NEAR(ByteAt(picture, index), rgb[index], 1) << "component " << index;
    }
}

TEST_F(RasterDecoding, GreyPngWithoutProfileLoadsAsOpaqueRgba)
{
    const BitmapPtr grey = MakeBitmap(2, 1, 8, {0x20, 0xC0});
    const std::shared_ptr<IImage> picture =
        Make<IImageLoader>("images.loading.png")->Load(Write(grey.get(), FIF_PNG), &m_manager);
    // Stops here on another format: with a single channel a pixel, the reads below, up to index 7,
    // would run past the two grey values.
    ASSERT_EQ(picture->GetFormat(), IImage::RGBA);
    const int expected[] = {0x20, 0xC0};
    for (size_t pixel = 0; pixel < 2; ++pixel) {
        for (size_t channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(ByteAt(picture, pixel * 4 + channel), expected[pixel], 1);
        EXPECT_EQ(ByteAt(picture, pixel * 4 + 3), 255);
    }
}

// 128 in a linear grey is 0.502 of white, which a gamma of 1.8 encodes as 174.
TEST_F(RasterDecoding, GreyJpegWithItsOwnProfileIsConvertedIntoTheGreyProfile)
{
    // 64 equal pixels fill exactly one JPEG block, so at quality 100 the compression adds next to
    // no error of its own. The result then tells the curves apart: an unconverted pixel would stay
    // at 128, and one encoded with the sRGB curve would be 188.
    const BitmapPtr grey = MakeBitmap(8, 8, 8, std::vector<uint8_t>(64, 128));
    AttachProfile(grey.get(), LinearGrayProfile());
    const std::shared_ptr<IImage> picture =
        Make<IImageLoader>("images.loading.jpg")->Load(Write(grey.get(), FIF_JPEG, 100), &m_manager);
    ASSERT_EQ(picture->GetFormat(), IImage::Gray);
    ASSERT_EQ(picture->GetDataType(), IImage::Byte);
    for (size_t index = 0; index < 64; ++index)
        EXPECT_NEAR(ByteAt(picture, index), 174, 1) << "pixel " << index;
}

// A CMYK profile cannot describe RGB pixels, so the loader falls back to sRGB rather than failing.
TEST_F(RasterDecoding, RgbJpegWithACmykProfileLoadsThroughSrgb)
{
    // A flat 16 x 16 area keeps its colour even where JPEG stores colour at half the resolution,
    // so a tolerance of 1 is enough.
    std::vector<uint8_t> rgb;
    for (int pixel = 0; pixel < 16 * 16; ++pixel)
        rgb.insert(rgb.end(), {200, 100, 50});
    const BitmapPtr bitmap = MakeBitmap(16, 16, 24, SwapRedAndBlue(rgb, 3));
    AttachProfile(bitmap.get(), ReadAllFile(":/rswop.icm"));
    const QByteArray file = Write(bitmap.get(), FIF_JPEG, 100);
    // Reads the file back to prove that the profile was really written. Without that check the
    // test would also pass on a file with no profile at all, where nothing has to be refused.
    const BitmapPtr written = Read(file, FIF_JPEG);
    ASSERT_TRUE(written);
    ASSERT_GT(FreeImage_GetICCProfile(written.get())->size, 0) << "the file carries no profile";
    const std::shared_ptr<IImage> picture = Make<IImageLoader>("images.loading.jpg")->Load(file, &m_manager);
    ASSERT_EQ(picture->GetFormat(), IImage::RGB);
    for (size_t index = 0; index < rgb.size(); ++index)
        ASSERT_NEAR(ByteAt(picture, index), rgb[index], 1) << "component " << index;
}

TEST_F(RasterDecoding, CmykWithoutProfileGoesThroughThePressProfile)
{
    // No ink on the left must come out as white paper, and full K alone on the right as a dark
    // tone.
    const std::vector<uint8_t> ink = TwoInkBlocks({0, 0, 0, 0}, {0, 0, 0, 255});
    const BitmapPtr tiffBitmap = MakeBitmap(16, 8, 32, ink);
    // A 32-bit FreeImage bitmap normally means B, G, R, A. The flag on its profile marks the four
    // channels as inks, and it must be set before the bitmap is written below.
    FreeImage_GetICCProfile(tiffBitmap.get())->flags |= FIICC_COLOR_IS_CMYK;
    const struct
    {
        const char* name;
        const char* loaderKey;
        QByteArray file;
    } cases[] = {{"TIFF", "images.loading.tiff", Write(tiffBitmap.get(), FIF_TIFF, TIFF_CMYK)},
                 {"JPEG", "images.loading.jpg", CmykJpeg(16, 8, ink)}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<IImage> picture;
        // If the load throws, picture stays null and the assertion below prints the reason, so a
        // failure names its cause instead of ending the test with a bare exception.
        const QString error =
            ErrorText([&] { picture = Make<IImageLoader>(row.loaderKey)->Load(row.file, &m_manager); });
        ASSERT_TRUE(picture) << error.toStdString();
        ASSERT_EQ(picture->GetFormat(), IImage::RGBA);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                const size_t pixel = size_t(y * 16 + x) * 4;
                for (size_t channel = 0; channel < 3; ++channel) {
                    // The limits are loose because the press profile decides the exact tones:
                    // black ink alone need not reach 0, so anything up to 70 passes.
                    if (x < 8)
                        ASSERT_GE(ByteAt(picture, pixel + channel), 250) << "no ink at " << x << "," << y;
                    else
                        ASSERT_LE(ByteAt(picture, pixel + channel), 70) << "black ink at " << x << "," << y;
                }
                // The fourth channel has to be opaque alpha and not K carried over: K is 0 in the
                // left block and would read as 0 there.
                ASSERT_EQ(ByteAt(picture, pixel + 3), 255);
            }
        }
    }
}

TEST_F(RasterDecoding, RgbaPngKeepsItsAlpha)
{
    const struct
    {
        const char* name;
        // The first translucent pixel has an alpha of 0 and must still return 10, 20, 30.
        // Premultiplied colours would come back as 0.
        std::vector<uint8_t> rgba;
    } cases[] = {{"opaque", {10, 20, 30, 255, 40, 50, 60, 255}}, {"translucent", {10, 20, 30, 0, 40, 50, 60, 77}}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QByteArray file = RgbaPng(2, 1, row.rgba);
        // The colour type follows the 8-byte signature, the chunk's length and name (8 bytes),
        // width and height (8 bytes) and the bit depth at offset 24. A value of 6 means RGB with
        // alpha, so the opaque case really tests a file that has an alpha channel.
        ASSERT_EQ(file.at(25), 6) << "not an RGBA PNG";
        const std::shared_ptr<IImage> picture = Make<IImageLoader>("images.loading.png")->Load(file, &m_manager);
        ASSERT_EQ(picture->GetFormat(), IImage::RGBA);
        // Alpha must match exactly, as no colour conversion applies to it, while a colour may be
        // off by 1 through rounding.
        for (size_t index = 0; index < row.rgba.size(); ++index)
            EXPECT_NEAR(ByteAt(picture, index), row.rgba[index], index % 4 == 3 ? 0 : 1) << "component " << index;
    }
}

// Through a linear profile 64 and 128 become sRGB's 137 and 188; converting twice would give far more.
TEST_F(RasterDecoding, PaletteTiffHasItsPaletteCorrectedThroughItsProfile)
{
    // The pixels are palette indices, one for each of the three entries set below. The palette
    // belongs to the bitmap, so it has to be filled before the file is written.
    const BitmapPtr bitmap = MakeBitmap(3, 1, 8, {0, 1, 2});
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
    palette[0] = {0, 64, 128, 0}; // blue, green, red
    palette[1] = {255, 0, 64, 0};
    palette[2] = {128, 255, 0, 0};
    AttachProfile(bitmap.get(), LinearRgbProfile());
    const std::shared_ptr<IImage> picture =
        Make<IImageLoader>("images.loading.tiff")->Load(Write(bitmap.get(), FIF_TIFF), &m_manager);
    ASSERT_EQ(picture->GetFormat(), IImage::RGBA);
    // Entry 0 holds red 128, green 64 and blue 0, which gives 188, 137, 0 and an opaque alpha. A
    // second conversion would lift 188 to about 223, far outside the tolerance.
    const int expected[] = {188, 137, 0, 255, 137, 0, 255, 255, 0, 255, 188, 255};
    for (size_t index = 0; index < 12; ++index)
        EXPECT_NEAR(ByteAt(picture, index), expected[index], 1) << "component " << index;
}

// Writers often leave SamplesPerPixel out, as its default of one allows; FreeImage then reports a transparency table
// of undefined entries. Only a second sample marked as alpha makes a grey or palette TIFF transparent.
TEST_F(RasterDecoding, GreyAndPaletteTiffsTakeAlphaOnlyFromAnAlphaSample)
{
    const std::vector<uint8_t> indices = {10, 20, 30, 40, 50, 60, 70, 80};
    std::vector<uint8_t> palette;
    // The cast wraps index * 3 from index 86 on, which does no harm: the same bytes serve as input
    // and as expectation. Index 20 gives 20, 235, 60.
    for (int index = 0; index < 256; ++index)
        palette.insert(palette.end(), {uint8_t(index), uint8_t(255 - index), uint8_t(index * 3)});
    std::vector<uint8_t> withAlpha;
    const uint8_t alphas[] = {0, 77, 255, 200, 1, 128, 254, 33};
    // The two samples of a pixel lie next to each other, as grey or index first and alpha second:
    // 10, 0, 20, 77 and so on.
    for (size_t pixel = 0; pixel < indices.size(); ++pixel)
        withAlpha.insert(withAlpha.end(), {indices[pixel], alphas[pixel]});
    const struct
    {
        const char* name;
        // In the rows below the numbers are width, height, photometric (1 for grey, 3 for
        // palette), samples per pixel (0 leaves the tag out) and the meaning of the extra sample.
        // There -1 gives no meaning and 2 is TIFF's unassociated alpha. The pixel bytes and the
        // palette follow.
        sTiffStrip tiff;
        bool transparent;
    } cases[] = {
        {"grey, tag left out", {4, 2, 1, 0, -1, indices, {}}, false},
        {"grey, one sample", {4, 2, 1, 1, -1, indices, {}}, false},
        {"palette, tag left out", {4, 2, 3, 0, -1, indices, palette}, false},
        {"palette, one sample", {4, 2, 3, 1, -1, indices, palette}, false},
        {"grey, second sample of no given meaning", {4, 2, 1, 2, -1, withAlpha, {}}, false},
        {"grey, unassociated alpha", {4, 2, 1, 2, 2, withAlpha, {}}, true},
        {"palette, unassociated alpha", {4, 2, 3, 2, 2, withAlpha, palette}, true},
    };
    // One loader serves all the cases in turn, so anything an earlier file left behind in it would
    // show up in a later one.
    const std::unique_ptr<IImageLoader> loader = Make<IImageLoader>("images.loading.tiff");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const bool grey = row.tiff.photometric == 1;
        const std::shared_ptr<IImage> picture = loader->Load(StripTiff(row.tiff), &m_manager);
        ASSERT_EQ(picture->GetFormat(), IImage::RGBA);
        for (size_t pixel = 0; pixel < indices.size(); ++pixel) {
            SCOPED_TRACE(pixel);
            for (size_t channel = 0; channel < 3; ++channel) {
                const int colour = grey ? indices[pixel] : palette[indices[pixel] * 3 + channel];
                // Grey values pass through a conversion that may round, whereas palette colours
                // without a profile must come through unchanged.
                EXPECT_NEAR(ByteAt(picture, pixel * 4 + channel), colour, grey ? 1 : 0);
            }
            EXPECT_EQ(ByteAt(picture, pixel * 4 + 3), row.transparent ? alphas[pixel] : 255);
        }
    }
}

// The undefined entries differed from load to load and from thread to thread; the picture must not.
TEST_F(RasterDecoding, TiffsWithoutTheSamplesTagLoadTheSameOnEveryThread)
{
    const std::vector<uint8_t> indices = {3, 2, 1, 0, 0, 1, 2, 3, 9, 8, 7, 6};
    const QByteArray tagged = StripTiff({4, 3, 1, 1, -1, indices, {}});
    const QByteArray untagged = StripTiff({4, 3, 1, 0, -1, indices, {}});
    // The reference comes from the same pixels with the tag present, so the expected bytes do not
    // depend on the undefined entries.
    const std::shared_ptr<IImage> reference = FormatTIFF_Loader().Load(tagged, &m_manager);
    const size_t byteCount = indices.size() * 4;
    // The vector gets its full size before the work starts. Each task then writes only its own
    // element and makes its own loader, so the tasks share nothing but the tagless file and
    // m_manager. The comparison below relies on all loads being finished when BlockingPoolMap
    // returns.
    std::vector<std::shared_ptr<IImage>> pictures(32);
    BlockingPoolMap(pictures, [&](std::shared_ptr<IImage>& picture) {
        picture = FormatTIFF_Loader().Load(untagged, &m_manager);
    });
    for (size_t load = 0; load < pictures.size(); ++load) {
        SCOPED_TRACE(load);
        ASSERT_EQ(pictures[load]->GetFormat(), IImage::RGBA);
        EXPECT_EQ(std::memcmp(pictures[load]->GetData(), reference->GetData(), byteCount), 0);
    }
}

// Grey with a transparency table is not premultiplied: an alpha of 77 leaves the colour as converted.
TEST_F(RasterDecoding, TransparentGreyBitmapTakesItsAlphaFromTheTable)
{
    BitmapPtr bitmap = MakeBitmap(4, 1, 8, {0, 128, 64, 250});
    // 129 entries cover the grey values 0 to 128, so 128 takes the very last entry. The table is
    // indexed by the grey value before conversion: the pixel of 64 gets 200, although its colour
    // becomes 137.
    std::vector<BYTE> table(129, 255);
    table[0] = 0;
    table[64] = 200;
    table[128] = 77;
    FreeImage_SetTransparencyTable(bitmap.get(), table.data(), int(table.size()));
    AttachProfile(bitmap.get(), LinearGrayProfile());
    // The bitmap is handed over here and must not be used afterwards. Premultiplying would turn
    // the second pixel's 188 into about 57.
    const std::shared_ptr<IImage> picture = BaseLoader::ConvertBitmap(std::move(bitmap), &m_manager);
    ASSERT_EQ(picture->GetFormat(), IImage::RGBA);
    // 250 lies beyond the table, so it is opaque.
    const int colours[] = {0, 188, 137, 253};
    const int alphas[] = {0, 77, 200, 255};
    for (size_t pixel = 0; pixel < 4; ++pixel) {
        SCOPED_TRACE(pixel);
        for (size_t channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(ByteAt(picture, pixel * 4 + channel), colours[pixel], 1);
        EXPECT_EQ(ByteAt(picture, pixel * 4 + 3), alphas[pixel]);
    }
}

// Eight colours for the run-length files, R, G, B each.
std::vector<uint8_t> EightColours()
{
    // Up to index 7 no component leaves the range of a byte, the last colour being 210, 45, 75.
    // The eight values of a channel all differ, so any single channel gives away a wrong index.
    std::vector<uint8_t> palette;
    for (int index = 0; index < 8; ++index)
        palette.insert(palette.end(), {uint8_t(index * 30), uint8_t(255 - index * 30), uint8_t(index * 10 + 5)});
    return palette;
}

// Streams of 5 x 3 pixels, bottom row first: runs, absolute runs (padded to whole words), deltas and the escapes
// 0 0 (end of line) and 0 1 (end of bitmap). Many writers end the last row with its end of line, then the bitmap.
TEST_F(RasterDecoding, RunLengthBmpsLoadWithTheirExactPixels)
{
    const std::vector<uint8_t> palette = EightColours();
    const struct
    {
        const char* name;
        // With 8 bits a run's second byte is one index. With 4 bits it holds two that alternate,
        // so 5, 0x12 gives 1, 2, 1, 2, 1. An absolute run of five then takes three bytes, 0x34,
        // 0x56, 0x70, and one byte of padding.
        int bitsPerPixel;
        // In the first stream 5, 1 fills the bottom row with index 1, and 2, 2, 3, 3 gives two
        // pixels of 2 and three of 3. Then 0, 5 announces five literal indices, followed by a zero
        // that pads them to an even length. The empty comments mark where a row ends.
        std::vector<uint8_t> stream;
        // Since the stream starts at the bottom, its first row stands last here. In the delta case
        // 0, 2, 2, 1 comes after one pixel and moves two columns right and one row up, to column
        // 3. The two pixels of index 4 therefore end the middle row, and the skipped ones stay 0.
        std::vector<int> indices; // rows top down
    } cases[] = {
        {"RLE8, last row ended before the end of the bitmap",
         8,
         {5, 1, 0, 0, /**/ 2, 2, 3, 3, 0, 0, /**/ 0, 5, 4, 5, 6, 7, 1, 0, 0, 0, /**/ 0, 1},
         {4, 5, 6, 7, 1, /**/ 2, 2, 3, 3, 3, /**/ 1, 1, 1, 1, 1}},
        {"RLE8, end of bitmap right after the last row",
         8,
         {5, 1, 0, 0, /**/ 2, 2, 3, 3, 0, 0, /**/ 0, 5, 4, 5, 6, 7, 1, 0, /**/ 0, 1},
         {4, 5, 6, 7, 1, /**/ 2, 2, 3, 3, 3, /**/ 1, 1, 1, 1, 1}},
        // What the stream passes over is index 0.
        {"RLE8, a delta, a row ended early and an early end",
         8,
         {1, 3, 0, 2, 2, 1, 2, 4, 0, 0, /**/ 0, 3, 5, 6, 7, 0, 0, 1},
         {5, 6, 7, 0, 0, /**/ 0, 0, 0, 4, 4, /**/ 3, 0, 0, 0, 0}},
        {"RLE8, runs past the row's end cut, no end of bitmap after the last row",
         8,
         {7, 2, 0, 0, /**/ 0, 7, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, /**/ 5, 3, 0, 0},
         {3, 3, 3, 3, 3, /**/ 1, 2, 3, 4, 5, /**/ 2, 2, 2, 2, 2}},
        {"RLE4, last row ended before the end of the bitmap",
         4,
         {5, 0x12, 0, 0, /**/ 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, /**/ 2, 0x77, 0, 2, 1, 0, 2, 0x56, 0, 0, /**/ 0, 1},
         {7, 7, 0, 5, 6, /**/ 3, 4, 5, 6, 7, /**/ 1, 2, 1, 2, 1}},
        {"RLE4, end of bitmap right after the last row",
         4,
         {5, 0x12, 0, 0, /**/ 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, /**/ 2, 0x77, 0, 2, 1, 0, 2, 0x56, /**/ 0, 1},
         {7, 7, 0, 5, 6, /**/ 3, 4, 5, 6, 7, /**/ 1, 2, 1, 2, 1}},
    };
    const std::unique_ptr<IImageLoader> loader = Make<IImageLoader>("images.loading.bmp");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::shared_ptr<IImage> picture;
        const QString error = ErrorText([&] {
            picture = loader->Load(RunLengthBmp(5, 3, row.bitsPerPixel, palette, row.stream), &m_manager);
        });
        ASSERT_TRUE(picture) << error.toStdString();
        ASSERT_EQ(picture->GetFormat(), IImage::RGBA);
        ASSERT_EQ(picture->GetWidth(), 5);
        ASSERT_EQ(picture->GetHeight(), 3);
        for (size_t pixel = 0; pixel < row.indices.size(); ++pixel) {
            SCOPED_TRACE(pixel);
            // Without a profile the palette colours must arrive exactly, so there is no tolerance.
            for (size_t channel = 0; channel < 3; ++channel)
                EXPECT_EQ(ByteAt(picture, pixel * 4 + channel), palette[size_t(row.indices[pixel]) * 3 + channel]);
            EXPECT_EQ(ByteAt(picture, pixel * 4 + 3), 255);
        }
    }
}

TEST_F(RasterDecoding, DamagedRunLengthBmpsAreRefused)
{
    const std::vector<uint8_t> palette = EightColours();
    const std::vector<uint8_t> whole = {5, 1, 0, 0, 2, 2, 3, 3, 0, 0, 0, 5, 4, 5, 6, 7, 1, 0, 0, 0, 0, 1};
    QByteArray fourBitsAsRle8 = RunLengthBmp(5, 3, 4, palette, {5, 0x12, 0, 1});
    // Offset 30 is the compression field: 14 bytes of file header plus 16 into the info header. A
    // value of 1 declares RLE8, which contradicts the 4 bits a pixel given in the same header.
    fourBitsAsRle8[30] = 1;
    QByteArray topDown = RunLengthBmp(5, 3, 8, palette, whole);
    topDown.replace(22, 4, QByteArray("ýÿÿÿ", 4));
    const struct
    {
        const char* name;
        // For the cut palette, 14 + 40 + 20 bytes keep both headers and just five palette entries
        // of four bytes.
        QByteArray file;
        QString text;
    } cases[] = {
        {"cut inside an absolute run", RunLengthBmp(5, 3, 8, palette, {0, 5, 1, 2}), "FreeImage_LoadFromMemory failed"},
        {"cut inside a delta", RunLengthBmp(5, 3, 8, palette, {0, 2, 1}), "FreeImage_LoadFromMemory failed"},
        {"ended before its last row without an end", RunLengthBmp(5, 3, 8, palette, {5, 1, 0, 0}),
         "FreeImage_LoadFromMemory failed"},
        {"4 bits a pixel as RLE8", fourBitsAsRle8, "FreeImage_LoadFromMemory failed"},
        {"rows top down", topDown, "FreeImage_LoadFromMemory failed"},
        {"palette cut off", RunLengthBmp(5, 3, 8, palette, {}).left(14 + 40 + 20), "FreeImage_LoadFromMemory failed"},
    };
    const std::unique_ptr<IImageLoader> loader = Make<IImageLoader>("images.loading.bmp");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorText([&] { loader->Load(row.file, &m_manager); }), row.text);
    }
    // Every cut of a whole file is refused, but for one that takes only the end-of-bitmap marker.
    const QByteArray file = RunLengthBmp(5, 3, 8, palette, whole);
    // Starts at 0, so the empty file is covered as well. The end marker is two bytes long: a file
    // without its last byte or its last two still has all its rows and loads, while one byte less
    // cuts into the last row's end of line and is refused.
    for (int size = 0; size < file.size(); ++size) {
        SCOPED_TRACE(size);
        const bool loaded = ErrorText([&] { loader->Load(file.left(size), &m_manager); }) == "nothing thrown";
        EXPECT_EQ(loaded, size >= file.size() - 2);
    }
}

// Linear values pass through the sRGB curve, unbounded above 1.
TEST_F(RasterDecoding, FloatFilesWithoutProfileLoadSrgbEncoded)
{
    // 0.5 encodes to 0.735 and 1 stays 1, while 2 becomes 1.353. A clamped result would stop at 1.
    const BitmapPtr rgb = MakeFloatBitmap(3, 1, 3, {0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 2.0f, 2.0f, 2.0f});
    // Alpha is no light value and must stay 0.25, whereas the sRGB curve would make it 0.537.
    const BitmapPtr rgba = MakeFloatBitmap(1, 1, 4, {0.5f, 1.0f, 2.0f, 0.25f});
    const struct
    {
        const char* name;
        const char* loaderKey;
        QByteArray file;
        IImage::eFormat format;
        std::vector<float> expected;
        float tolerance;
    } cases[] = {
        {"EXR RGB",
         "images.loading.exr",
         Write(rgb.get(), FIF_EXR, EXR_FLOAT),
         IImage::RGB,
         {0.735f, 0.735f, 0.735f, 1.0f, 1.0f, 1.0f, 1.353f, 1.353f, 1.353f},
         0.002f},
        {"EXR RGBA",
         "images.loading.exr",
         Write(rgba.get(), FIF_EXR, EXR_FLOAT),
         IImage::RGBA,
         {0.735f, 1.0f, 1.353f, 0.25f},
         0.002f},
        // Radiance keeps an 8-bit mantissa per pixel.
        {"HDR",
         "images.loading.hdr",
         Write(rgb.get(), FIF_HDR),
         IImage::RGB,
         {0.735f, 0.735f, 0.735f, 1.0f, 1.0f, 1.0f, 1.353f, 1.353f, 1.353f},
         0.01f},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<IImage> picture = Make<IImageLoader>(row.loaderKey)->Load(row.file, &m_manager);
        ASSERT_EQ(picture->GetFormat(), row.format);
        ASSERT_EQ(picture->GetDataType(), IImage::Float);
        for (size_t index = 0; index < row.expected.size(); ++index)
            EXPECT_NEAR(FloatAt(picture, index), row.expected[index], row.tolerance) << "component " << index;
    }
}

TEST_F(RasterDecoding, BadFilesAreRefusedWithTheirReason)
{
    // The cases below put a format's signature in front of these bytes, so that a file looks like
    // its format at first and fails only when its content is read.
    const QByteArray garbage(64, '\x5A');
    // The pixel values do not matter, as the file is refused for its type. Colour type 1 in the
    // expected message is FreeImage's FIC_MINISBLACK.
    BitmapPtr sixteenBitGrey(FreeImage_AllocateT(FIT_UINT16, 2, 1));
    const struct
    {
        const char* name;
        const char* loaderKey;
        // Byte strings with a zero inside are built with an explicit length, because a plain C
        // string would end at the first zero and shorten the file.
        QByteArray file;
        // The whole message is compared, which shows where a file was turned down. 70000x1 has few
        // pixels, so its width alone must be enough to refuse it. The 20-digit row count has to
        // appear digit for digit, which no int could hold.
        QString text;
    } cases[] = {
        {"empty BMP", "images.loading.bmp", {}, "Unable to load image from empty buffer"},
        {"empty PNG", "images.loading.png", {}, "Unable to load image from empty buffer"},
        {"empty JPEG", "images.loading.jpg", {}, "Unable to load image from empty buffer"},
        {"empty TIFF", "images.loading.tiff", {}, "Unable to load image from empty buffer"},
        {"empty HDR", "images.loading.hdr", {}, "Unable to load image from empty buffer"},
        {"empty EXR", "images.loading.exr", {}, "Unable to load image from empty buffer"},
        {"garbage BMP", "images.loading.bmp", "BM" + garbage, "FreeImage_LoadFromMemory failed"},
        {"garbage PNG", "images.loading.png", QByteArray("\x89PNG\r\n\x1A\n") + garbage,
         "FreeImage_LoadFromMemory failed"},
        {"garbage JPEG", "images.loading.jpg", "\xFF\xD8" + garbage, "FreeImage_LoadFromMemory failed"},
        {"garbage TIFF", "images.loading.tiff", QByteArray("II\x2A\x00", 4) + garbage,
         "FreeImage_LoadFromMemory failed"},
        {"garbage HDR", "images.loading.hdr", "#?RADIANCE\n" + garbage, "FreeImage_LoadFromMemory failed"},
        {"garbage EXR", "images.loading.exr", "\x76\x2F\x31\x01" + garbage, "FreeImage_LoadFromMemory failed"},
        {"16-bit grey PNG", "images.loading.png", Write(sixteenBitGrey.get(), FIF_PNG),
         "Unable to load image with color type 1 and BPP 16"},
        {"PNG too wide", "images.loading.png", PngHeader(70000, 1), "Image size 70000x1 is too large"},
        {"BMP of too many pixels", "images.loading.bmp", BmpHeader(20000, 20000),
         "Image size 20000x20000 is too large"},
        // Refused on our side: the library would hang on the first and write outside its bitmap on the second.
        {"EXR header cut off in an attribute", "images.loading.exr", QByteArray("v/1\x01\x02\0\0\0\x10\x46", 10),
         "FreeImage_LoadFromMemory failed"},
        {"EXR attribute larger than the file", "images.loading.exr",
         QByteArray("v/1\x01\x02\0\0\0name\0type\0\xFF\0\0\0", 22), "FreeImage_LoadFromMemory failed"},
        {"HDR rows beyond an int", "images.loading.hdr",
         "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 77777777777777777777 +X 1\n" + garbage,
         "Image size 1x77777777777777777777 is too large"},
        {"HDR of no rows", "images.loading.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 0 +X 4\n" + garbage,
         "FreeImage_LoadFromMemory failed"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<IImageLoader> loader = Make<IImageLoader>(row.loaderKey);
        EXPECT_EQ(ErrorText([&] { loader->Load(row.file, &m_manager); }), row.text);
    }
}

// The loaders and the float savers skip lcms2 where it changes nothing or is the sRGB curve: the shortcuts must give
// what lcms2 gives, over every 8-bit colour and over float values beyond [0, 1] both ways.
TEST(SrgbShortcuts, MatchLcmsTransformsBetweenTheSameProfiles)
{
    // Two separate handles of the same profile make lcms2 build a real transform between them. Its
    // expected result is that only the channel order changes.
    const ProfilePtr srgb(BaseLoader::GetDefaultProfile(BaseLoader::SRGBProfile));
    const ProfilePtr srgbAgain(BaseLoader::GetDefaultProfile(BaseLoader::SRGBProfile));
    const ProfilePtr linear(BaseLoader::CreateLinearSRGBProfile());
    const TransformPtr bytes(cmsCreateTransform(srgb.get(), TYPE_BGR_8, srgbAgain.get(), TYPE_RGB_8, INTENT_PERCEPTUAL,
                                                0));
    const TransformPtr encode(cmsCreateTransform(linear.get(), TYPE_RGB_FLT, srgb.get(), TYPE_RGB_FLT,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
    const TransformPtr decode(cmsCreateTransform(srgb.get(), TYPE_RGB_FLT, linear.get(), TYPE_RGB_FLT,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
    // cmsCreateTransform returns null on failure, so all three are checked before any is used.
    ASSERT_TRUE(bytes && encode && decode);

    // Holds one plane of 65536 colours for a fixed blue. Going through the planes one by one
    // covers all 16.7 million colours without needing some 50 MB for each buffer.
    std::vector<uint8_t> bgr(256 * 256 * 3), rgb(bgr.size());
    for (int blue = 0; blue < 256; ++blue) {
        for (size_t index = 0; index < 256 * 256; ++index) {
            bgr[index * 3] = uint8_t(blue);
            // The low byte of the index is green and the high byte is red: index 515 stands for
            // red 2 and green 3.
            bgr[index * 3 + 1] = uint8_t(index % 256);
            bgr[index * 3 + 2] = uint8_t(index / 256);
        }
        cmsDoTransform(bytes.get(), bgr.data(), rgb.data(), 256 * 256);
        for (size_t index = 0; index < 256 * 256; ++index) {
            // Assertions end the test at the first mismatch, where expectations could report
            // millions of them.
            ASSERT_EQ(rgb[index * 3], bgr[index * 3 + 2]) << index << " " << blue;
            ASSERT_EQ(rgb[index * 3 + 1], bgr[index * 3 + 1]) << index << " " << blue;
            ASSERT_EQ(rgb[index * 3 + 2], bgr[index * 3]) << index << " " << blue;
        }
    }

    // Goes from -2 to 1 in steps of 0.001, which covers negative values, the linear foot of the
    // curve and its bend. Above 1 it grows by 1 percent a step and reaches 70000 in little more
    // than a thousand steps. Growing by a factor from the start would never get a negative value
    // past zero.
    for (float value = -2.0f; value < 70000.0f; value = value < 1.0f ? value + 0.001f : value * 1.01f) {
        // Equal channels stay equal between profiles with the same primaries, so comparing the
        // first one is enough.
        const float grey[3] = {value, value, value};
        float encoded[3], decoded[3];
        cmsDoTransform(encode.get(), grey, encoded, 1);
        cmsDoTransform(decode.get(), grey, decoded, 1);
        // The error allowed is absolute up to 1 and grows with the value above it, as float
        // precision does.
        const float tolerance = 2e-6f * std::max(1.0f, std::abs(value));
        ASSERT_NEAR(BaseLoader::EncodeSRGB(value), encoded[0], tolerance) << value;
        // Decoding raises large values to the power of 2.4, which magnifies the error along with
        // them, so the tolerance also grows with the result. For 2 the result is about 4.95 and
        // the limit 8 * 4e-6 * 4.95, or roughly 1.6e-4.
        ASSERT_NEAR(BaseLoader::DecodeSRGB(value), decoded[0], 8.0f * tolerance * std::max(1.0f, decoded[0])) << value;
    }
}
