// Writes the fuzz targets' seeds with the tests' own fixture writers, into <folder>/raster and <folder>/psd: every
// colour type, depth, profile case, PSD mode and compression the decoders take, each a few pixels, so the fuzzer
// starts from files that reach deep into every path and stays fast.
#include "BaseLoader.h"
#include "ExrBuilder.h"
#include "PsdBuilder.h"
#include "RasterFixtures.h"
#include "psd/PsdReader.h"

#include <FreeImage.h>
#include <lcms2.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <vector>

namespace {
using namespace RasterFixtures;
using namespace PsdBuilder;

// Sets the size and the tiling only; the other fields keep the defaults of sExrFile. The caller
// still has to call Build to get bytes.
ExrBuilder::sExrFile ExrFile(int width, int height, const ExrBuilder::sTiles& tiles)
{
    ExrBuilder::sExrFile file;
    file.width = width;
    file.height = height;
    file.tiles = tiles;
    return file;
}

// Written one by one, so that a failure names its seed.
struct sSeed
{
    // Becomes the file name, so it must be unique within its list: a later seed of the same name
    // would overwrite the earlier one. The struct does not own the text, which is a string literal
    // here.
    const char* name;
    std::function<QByteArray()> write;
};
using Seeds = std::vector<sSeed>;

// Odd, so that BMP and TIFF rows need padding, and long enough for runs.
constexpr int Width = 7;
// RunLengthStream counts on three rows, the middle one differing from the outer two, and its
// literal rows are laid out for a width of seven.
constexpr int Height = 3;

// Bytes that vary in every channel and repeat now and then, so that run-length coders write both kinds of run.
std::vector<uint8_t> Pattern(int channelCount)
{
    // x / 3 gives columns 0 to 2 one value, 3 to 5 the next and column 6 a third, so a row has two
    // runs and a lone pixel. Sums beyond 255 wrap: x 6, y 2, channel 3 gives 194 + 122 + 129 =
    // 445, stored as 189.
    std::vector<uint8_t> bytes;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            for (int channel = 0; channel < channelCount; ++channel)
                bytes.push_back(uint8_t((x / 3) * 97 + y * 61 + channel * 43));
    return bytes;
}

// Radiance from black to beyond white.
std::vector<float> FloatPattern(int channelCount)
{
    // Channel 3 is treated as alpha and goes from 0 to 1 across the row. The colours are not
    // clamped: the last pixel's third channel is (6 + 2 + 2) * 0.4 = 4.
    std::vector<float> values;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            for (int channel = 0; channel < channelCount; ++channel)
                values.push_back(channel == 3 ? float(x) / float(Width - 1) : float(x + y + channel) * 0.4f);
    return values;
}

// Takes whole bytes per pixel: 8, 24 and 32 bits give one, three and four channels. Below 8 bits
// the division would give no channels, so the seeds of 1 and 4 bits are converted from these
// pictures instead.
BitmapPtr Bitmap(int bitsPerPixel)
{
    return MakeBitmap(Width, Height, bitsPerPixel, Pattern(bitsPerPixel / 8));
}

// Used with three or four channels; a single float channel comes from GreyFloatBitmap.
BitmapPtr FloatBitmap(int channelCount)
{
    return MakeFloatBitmap(Width, Height, channelCount, FloatPattern(channelCount));
}

// A coloured palette in place of the grey one.
BitmapPtr PaletteBitmap()
{
    BitmapPtr bitmap = Bitmap(8);
    // Points into the bitmap itself, so the assignments below change its palette in place, and the
    // pointer must not outlive the bitmap.
    RGBQUAD* palette = FreeImage_GetPalette(bitmap.get());
    for (int index = 0; index < 256; ++index)
        palette[index] = {BYTE(index * 7), BYTE(255 - index), BYTE(index * 3), 0};
    return bitmap;
}

// 256 entries of R, G, B for the palette files written byte by byte.
std::vector<uint8_t> PaletteEntries()
{
    // Yields 768 bytes, of which the 4-bit bitmap uses the first 48. The products wrap at 256:
    // entry 40 is 280 - 256 = 24, then 215, then 120.
    std::vector<uint8_t> entries;
    for (int index = 0; index < 256; ++index)
        entries.insert(entries.end(), {uint8_t(index * 7), uint8_t(255 - index), uint8_t(index * 3)});
    return entries;
}

// Run-length rows of Width pixels, bottom row first, each ended by its end of line (the last one too) before the end
// of the bitmap: a run and an absolute run, and in the middle row a delta and an absolute run of odd length.
std::vector<uint8_t> RunLengthStream(bool fourBits)
{
    // An 8-bit run repeats this byte as one palette index. A 4-bit run alternates its two halves,
    // so a run of three gives the indices 3, 12, 3.
    const uint8_t pair = fourBits ? 0x3C : 0x5A;
    // The leading 0, 4 announces four literal pixels, which with the run of three written before
    // them fill the seven columns. They take two or four bytes, an even number, so no padding is
    // needed before the 0, 0 that ends the line.
    const std::vector<uint8_t> full =
        fourBits ? std::vector<uint8_t>{0, 4, 0x12, 0x34, 0, 0} : std::vector<uint8_t>{0, 4, 11, 22, 33, 44, 0, 0};
    // A run of two, a delta (0, 2) of one column and no rows, then three literal pixels: 2 + 1 + 3
    // = 6 columns, so the line ends one pixel early. Literal runs are padded to an even byte
    // count: the three 8-bit pixels need an extra zero, while the three 4-bit ones fill two bytes
    // with half a byte unused.
    const std::vector<uint8_t> middle = fourBits ? std::vector<uint8_t>{2, pair, 0, 2, 1, 0, 0, 3, 0x56, 0x70, 0, 0}
                                                 : std::vector<uint8_t>{2, pair, 0, 2, 1, 0, 0, 3, 55, 66, 77, 0, 0, 0};
    std::vector<uint8_t> stream;
    for (int y = 0; y < Height; ++y) {
        // This row carries its own run and end of line, so the code for the outer rows must be
        // skipped.
        if (y == 1) {
            stream.insert(stream.end(), middle.begin(), middle.end());
            continue;
        }
        stream.insert(stream.end(), {3, pair});
        stream.insert(stream.end(), full.begin(), full.end());
    }
    // By the time a reader meets this end-of-bitmap mark, the last row's end of line has already
    // moved it to row 3, one past the picture.
    stream.insert(stream.end(), {0, 1});
    return stream;
}

// Takes the bitmap by value and hands it back, so that calls nest inside Write and the bitmap
// lives until the bytes are made.
BitmapPtr WithTransparency(BitmapPtr bitmap)
{
    std::vector<BYTE> table(256);
    // Each third entry is fully transparent and the others use their index as alpha: 0, 1, 2, 0,
    // 4, 5. As 255 is divisible by 3 it becomes 0 too, so the highest alpha is 254. FreeImage
    // copies the table, so the vector may go when the function returns.
    for (size_t index = 0; index < table.size(); ++index)
        table[index] = BYTE(index % 3 == 0 ? 0 : index);
    FreeImage_SetTransparencyTable(bitmap.get(), table.data(), int(table.size()));
    return bitmap;
}

// The profile has to be attached before Write runs, as it is saved as part of the bitmap.
BitmapPtr WithProfile(BitmapPtr bitmap, const QByteArray& profile)
{
    AttachProfile(bitmap.get(), profile);
    return bitmap;
}

// 16 bits per sample, grey or RGB(A).
BitmapPtr WordBitmap(FREE_IMAGE_TYPE type, int channelCount)
{
    // The channel count must match the type: 1 for FIT_UINT16, 3 for FIT_RGB16, 4 for FIT_RGBA16.
    // A larger count would write past the end of the row.
    BitmapPtr bitmap(FreeImage_AllocateT(type, Width, Height));
    for (int y = 0; y < Height; ++y) {
        // Each row is looked up afresh because FreeImage pads rows to four bytes: seven grey
        // samples are 14 bytes in a row of 16.
        auto* samples = reinterpret_cast<WORD*>(FreeImage_GetScanLine(bitmap.get(), y));
        // The index runs over samples, not pixels, and the values wrap at 65536. The last RGBA
        // sample is 27 * 9001 + 2 * 1234 = 245495, stored as 48887.
        for (int index = 0; index < Width * channelCount; ++index)
            samples[index] = WORD(index * 9001 + y * 1234);
    }
    return bitmap;
}

// One float per pixel, rising from 0 to (6 + 2) * 0.3 = 2.4, so part of the picture lies above
// white.
BitmapPtr GreyFloatBitmap()
{
    BitmapPtr bitmap(FreeImage_AllocateT(FIT_FLOAT, Width, Height));
    for (int y = 0; y < Height; ++y) {
        auto* values = reinterpret_cast<float*>(FreeImage_GetScanLine(bitmap.get(), y));
        for (int x = 0; x < Width; ++x)
            values[x] = float(x + y) * 0.3f;
    }
    return bitmap;
}

// The convert function must return a new bitmap, not its argument: the source is released when
// this function ends, while the result belongs to the returned pointer.
BitmapPtr Converted(FIBITMAP* (*convert)(FIBITMAP*), BitmapPtr bitmap)
{
    return BitmapPtr(convert(bitmap.get()));
}

// Gives FreeImage_Threshold the one-argument form that Converted takes. At 100 both colours occur:
// the first pattern row holds 0, 97 and 194, of which only the last passes.
FIBITMAP* ToTwoColours(FIBITMAP* bitmap)
{
    return FreeImage_Threshold(bitmap, 100);
}

// A CMYK output profile as small as a seed should be: two grid points a side both ways.
QByteArray SmallCmykProfile()
{
    // The profile gets a table for each direction, CMYK to Lab and Lab to CMYK, so it can serve as
    // the source or the target of a transform.
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    // Lab encoded as 16 bits: L*, a*, b* with a* and b* at their middle for grey.
    cmsUInt16Number toLab[16 * 3];
    // Four inputs with two grid points each make 2^4 = 16 corners of three values. Lightness falls
    // with the number of bits set, from 0xFFFF for none to 0xFFFF - 4 * 0x3800 = 0x1FFF for four,
    // so it cannot wrap below zero.
    for (int corner = 0; corner < 16; ++corner) {
        const int inks = __builtin_popcount(unsigned(corner));
        toLab[corner * 3] = cmsUInt16Number(0xFFFF - inks * 0x3800);
        // Both offsets are small enough to stay within 16 bits: a* ranges from 0x6080 to 0xB080,
        // and b* from 0x7080 to 0xB080.
        toLab[corner * 3 + 1] = cmsUInt16Number(0x8080 + ((corner & 1) ? -0x2000 : 0) + ((corner & 2) ? 0x3000 : 0));
        toLab[corner * 3 + 2] = cmsUInt16Number(0x8080 + ((corner & 4) ? 0x3000 : 0) - ((corner & 2) ? 0x1000 : 0));
    }
    cmsPipeline* forward = cmsPipelineAlloc(nullptr, 4, 3);
    cmsPipelineInsertStage(forward, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 4, 3, toLab));
    // Little CMS stores its own copy of the pipeline in the tag, so the original is freed right
    // after. The pipeline owns the inserted stage, which goes with it.
    cmsWriteTag(profile, cmsSigAToB0Tag, forward);
    cmsPipelineFree(forward);
    cmsUInt16Number toInk[8 * 4];
    // Three inputs give 2^3 = 8 corners of four inks. The highest bit belongs to the first input,
    // lightness: corner 0 gives 0xFFFF, 0x8000, 0x8000, 0xFFFF, and corner 7 gives no ink at all.
    for (int corner = 0; corner < 8; ++corner) {
        const cmsUInt16Number ink = (corner & 4) ? 0 : 0xFFFF;
        toInk[corner * 4] = ink;
        toInk[corner * 4 + 1] = cmsUInt16Number((corner & 2) ? 0 : 0x8000);
        toInk[corner * 4 + 2] = cmsUInt16Number((corner & 1) ? 0 : 0x8000);
        toInk[corner * 4 + 3] = ink;
    }
    cmsPipeline* backward = cmsPipelineAlloc(nullptr, 3, 4);
    cmsPipelineInsertStage(backward, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 3, 4, toInk));
    cmsWriteTag(profile, cmsSigBToA0Tag, backward);
    cmsPipelineFree(backward);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return ProfileBytes(profile);
}

QByteArray GreyProfile(double gamma)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    const QByteArray bytes = ProfileBytes(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    // Freed only after the profile has been made and turned into bytes; the profile does not take
    // the curve over.
    cmsFreeToneCurve(curve);
    return bytes;
}

// C, M, Y, K per pixel, from no ink to full.
std::vector<uint8_t> Inks()
{
    return Pattern(4);
}

// Pictures are not made here: the lambdas run later, inside WriteSeeds, and need FreeImage
// initialised by then.
Seeds RasterSeeds()
{
    // Built once and captured by value, since the lambdas outlive this function and a reference
    // would dangle.
    const QByteArray cmykProfile = SmallCmykProfile();
    Seeds seeds = {
        {"bmp-palette8", [=] { return Write(Bitmap(8).get(), FIF_BMP); }},
        {"bmp-palette8-colour-rle", [=] { return Write(PaletteBitmap().get(), FIF_BMP, BMP_SAVE_RLE); }},
        {"bmp-rle8-last-row-ended",
         [=] { return RunLengthBmp(Width, Height, 8, PaletteEntries(), RunLengthStream(false)); }},
        {"bmp-rle4-last-row-ended",
         [=] {
             // Kept in a variable because both ends of the range must come from the same vector;
             // two calls of PaletteEntries would give iterators into different ones. Sixteen
             // colours of three bytes are 48 bytes.
             const std::vector<uint8_t> entries = PaletteEntries();
             return RunLengthBmp(Width, Height, 4, {entries.begin(), entries.begin() + 16 * 3}, RunLengthStream(true));
         }},
        {"bmp-palette4", [=] { return Write(Converted(FreeImage_ConvertTo4Bits, Bitmap(24)).get(), FIF_BMP); }},
        {"bmp-palette1", [=] { return Write(Converted(ToTwoColours, Bitmap(8)).get(), FIF_BMP); }},
        {"bmp-rgb16", [=] { return Write(Converted(FreeImage_ConvertTo16Bits565, Bitmap(24)).get(), FIF_BMP); }},
        {"bmp-rgb24", [=] { return Write(Bitmap(24).get(), FIF_BMP); }},
        {"bmp-rgba32", [=] { return Write(Bitmap(32).get(), FIF_BMP); }},
        {"bmp-huge-header", [=] { return BmpHeader(20000, 20000); }},

        {"png-grey8", [=] { return Write(Bitmap(8).get(), FIF_PNG); }},
        {"png-grey8-transparent", [=] { return Write(WithTransparency(Bitmap(8)).get(), FIF_PNG); }},
        {"png-palette8", [=] { return Write(PaletteBitmap().get(), FIF_PNG); }},
        {"png-palette8-transparent", [=] { return Write(WithTransparency(PaletteBitmap()).get(), FIF_PNG); }},
        {"png-palette4", [=] { return Write(Converted(FreeImage_ConvertTo4Bits, Bitmap(24)).get(), FIF_PNG); }},
        {"png-palette1", [=] { return Write(Converted(ToTwoColours, Bitmap(8)).get(), FIF_PNG); }},
        {"png-rgb24", [=] { return Write(Bitmap(24).get(), FIF_PNG); }},
        {"png-rgb24-interlaced", [=] { return Write(Bitmap(24).get(), FIF_PNG, PNG_INTERLACED); }},
        {"png-rgba32", [=] { return Write(Bitmap(32).get(), FIF_PNG); }},
        {"png-grey16", [=] { return Write(WordBitmap(FIT_UINT16, 1).get(), FIF_PNG); }},
        {"png-rgb48", [=] { return Write(WordBitmap(FIT_RGB16, 3).get(), FIF_PNG); }},
        {"png-rgba64", [=] { return Write(WordBitmap(FIT_RGBA16, 4).get(), FIF_PNG); }},
        {"png-huge-header", [=] { return PngHeader(70000, 1); }},

        {"jpeg-grey8", [=] { return Write(Bitmap(8).get(), FIF_JPEG); }},
        {"jpeg-grey8-linear-profile",
         [=] { return Write(WithProfile(Bitmap(8), LinearGrayProfile()).get(), FIF_JPEG); }},
        {"jpeg-rgb24", [=] { return Write(Bitmap(24).get(), FIF_JPEG, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444); }},
        {"jpeg-rgb24-progressive",
         [=] { return Write(Bitmap(24).get(), FIF_JPEG, JPEG_QUALITYBAD | JPEG_PROGRESSIVE); }},
        {"jpeg-rgb24-srgb-profile", [=] { return Write(WithProfile(Bitmap(24), SRGBProfile()).get(), FIF_JPEG); }},
        {"jpeg-rgb24-linear-profile",
         [=] { return Write(WithProfile(Bitmap(24), LinearRgbProfile()).get(), FIF_JPEG); }},
        {"jpeg-rgb24-cmyk-profile", [=] { return Write(WithProfile(Bitmap(24), cmykProfile).get(), FIF_JPEG); }},
        {"jpeg-cmyk", [=] { return CmykJpeg(Width, Height, Inks()); }},

        {"tiff-grey8", [=] { return Write(Bitmap(8).get(), FIF_TIFF, TIFF_NONE); }},
        {"tiff-grey8-profile",
         [=] { return Write(WithProfile(Bitmap(8), GreyProfile(2.2)).get(), FIF_TIFF, TIFF_LZW); }},
        {"tiff-palette8-rgb-profile",
         [=] { return Write(WithProfile(PaletteBitmap(), LinearRgbProfile()).get(), FIF_TIFF); }},
        {"tiff-palette1-fax4",
         [=] { return Write(Converted(ToTwoColours, Bitmap(8)).get(), FIF_TIFF, TIFF_CCITTFAX4); }},
        {"tiff-rgb24-packbits", [=] { return Write(Bitmap(24).get(), FIF_TIFF, TIFF_PACKBITS); }},
        {"tiff-rgb24-jpeg", [=] { return Write(Bitmap(24).get(), FIF_TIFF, TIFF_JPEG); }},
        {"tiff-rgb24-srgb-profile",
         [=] { return Write(WithProfile(Bitmap(24), SRGBProfile()).get(), FIF_TIFF, TIFF_DEFLATE); }},
        {"tiff-rgba32", [=] { return Write(Bitmap(32).get(), FIF_TIFF, TIFF_ADOBE_DEFLATE); }},
        {"tiff-cmyk", [=] { return Write(MakeBitmap(Width, Height, 32, Inks()).get(), FIF_TIFF, TIFF_CMYK); }},
        {"tiff-cmyk-profile",
         [=] {
             // TIFF_CMYK makes FreeImage store the four channels of the 32-bit bitmap as inks
             // instead of as colour with alpha, which is what the CMYK profile needs.
             return Write(WithProfile(MakeBitmap(Width, Height, 32, Inks()), cmykProfile).get(), FIF_TIFF,
                          TIFF_CMYK | TIFF_LZW);
         }},
        {"tiff-grey8-samples-tag-left-out",
         [=] {
             // One sample per pixel makes 7 x 3 = 21 bytes. The last field, which holds the
             // palette in the next seed, stays empty.
             return StripTiff({Width, Height, 1, 0, -1, Pattern(1), {}});
         }},
        {"tiff-palette8-alpha-sample",
         [=] {
             // Two samples per pixel make 42 bytes, the second one beside the palette index; the
             // palette adds its 768 bytes.
             return StripTiff({Width, Height, 3, 2, 2, Pattern(2), PaletteEntries()});
         }},
        {"tiff-grey16", [=] { return Write(WordBitmap(FIT_UINT16, 1).get(), FIF_TIFF); }},
        {"tiff-rgb48", [=] { return Write(WordBitmap(FIT_RGB16, 3).get(), FIF_TIFF); }},
        {"tiff-grey-float", [=] { return Write(GreyFloatBitmap().get(), FIF_TIFF); }},
        {"tiff-rgb-float", [=] { return Write(FloatBitmap(3).get(), FIF_TIFF); }},

        {"hdr-rgb", [=] { return Write(FloatBitmap(3).get(), FIF_HDR); }},

        {"exr-rgb-half-piz", [=] { return Write(FloatBitmap(3).get(), FIF_EXR); }},
        {"exr-rgb-float-none", [=] { return Write(FloatBitmap(3).get(), FIF_EXR, EXR_FLOAT | EXR_NONE); }},
        {"exr-rgba-half-zip", [=] { return Write(FloatBitmap(4).get(), FIF_EXR, EXR_ZIP); }},
        {"exr-rgb-pxr24", [=] { return Write(FloatBitmap(3).get(), FIF_EXR, EXR_PXR24); }},
        {"exr-rgb-b44", [=] { return Write(FloatBitmap(3).get(), FIF_EXR, EXR_B44); }},
        {"exr-rgb-piz-lc",
         [=] {
             // Chroma is stored at half resolution, so both sides are even.
             return Write(MakeFloatBitmap(8, 2, 3, std::vector<float>(48, 0.7f)).get(), FIF_EXR, EXR_PIZ | EXR_LC);
         }},
        {"exr-rgb-linear-profile",
         [=] { return Write(WithProfile(FloatBitmap(3), LinearRgbProfile()).get(), FIF_EXR, EXR_ZIP); }},
        {"exr-grey", [=] { return Write(GreyFloatBitmap().get(), FIF_EXR, EXR_ZIP); }},
        // FreeImage writes no tiles; the tables sized by them are read before any pixel.
        {"exr-tiled-mipmaps",
         [] {
             // With sizes rounded down, the levels are 5 x 3, 2 x 1 and 1 x 1. Tiles of 2 x 2 make
             // that 6 + 1 + 1 = 8 tiles.
             return ExrFile(5, 3, {2, 2, ExrBuilder::MipmapLevels}).Build(0.5f);
         }},
        {"exr-tiled-ripmaps-rounded-up",
         [] {
             // Ripmaps halve each side on its own. Rounded up, the widths are 5, 3, 2, 1 and the
             // heights 3, 2, 1, giving 12 levels. The tile columns 3 + 2 + 1 + 1 times the tile
             // rows 2 + 1 + 1 make 28 tiles.
             return ExrFile(5, 3, {2, 2, ExrBuilder::RipmapLevels, ExrBuilder::RoundUp}).Build(0.5f);
         }},
        {"exr-tiles-larger-than-the-picture",
         [] {
             // A single tile covers the whole picture, and only 5 x 3 of its 16 x 16 pixels lie
             // inside it.
             return ExrFile(5, 3, {16, 16}).Build(0.5f);
         }},
    };
    return seeds;
}

// Samples that vary along a row and repeat in pairs, in the depth's range.
Plane PsdPlane(int channel, int depth)
{
    Plane plane;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // The last sample of the fourth channel has step 9 + 10 + 21 = 40. That gives 440 %
            // 256 = 184 at 8 bits, 116120 % 65536 = 50584 at 16 bits, and 2.0, above the nominal
            // white of 1, at 32 bits.
            const int step = (x / 2) * 3 + y * 5 + channel * 7;
            plane.push_back(depth == 8    ? double(step * 11 % 256)
                            : depth == 16 ? double(step * 2903 % 65536)
                                          : double(step) * 0.05);
        }
    return plane;
}

std::vector<Plane> PsdPlanes(int channelCount, int depth)
{
    // Whole channels one after another, as PSD stores its merged picture. The channel number
    // shifts the values, so the planes differ from each other.
    std::vector<Plane> planes;
    for (int channel = 0; channel < channelCount; ++channel)
        planes.push_back(PsdPlane(channel, depth));
    return planes;
}

// Rows of one bit a pixel, packed into bytes.
Plane BitmapPlane()
{
    // One value per row is enough because the bitmap seed is eight pixels wide. The rows are 0xA5,
    // 0x99 and 0xDD.
    Plane plane;
    for (int y = 0; y < Height; ++y)
        plane.push_back(double(0xA5 ^ (y * 0x3C)));
    return plane;
}

// 300 and 150 dots per inch, in 16.16 fixed point with their units.
const QByteArray ResolutionData = U32(300 << 16) + U16(1) + U16(1) + U32(150 << 16) + U16(1) + U16(1);

// The optional sections stay empty unless given. Colour modes that need data of their own, such as
// Indexed and Duotone here, get it through colourModeData.
QByteArray PsdSeed(quint16 mode, quint16 depth, int channelCount, bool runLength, const QByteArray& resources = {},
                   const QByteArray& colourModeData = {}, const QByteArray& layers = {})
{
    sPsdFile file;
    file.mode = mode;
    file.depth = depth;
    file.width = Width;
    file.height = Height;
    file.channelCount = quint16(channelCount);
    file.colourModeData = colourModeData;
    file.resources = resources;
    file.layers = layers;
    // RunLengthImageData is told no depth, so run-length seeds are requested at 8 bits only; other
    // depths go through RawImageData.
    file.imageData = runLength ? RunLengthImageData(Width, PsdPlanes(channelCount, depth))
                               : RawImageData(depth, PsdPlanes(channelCount, depth));
    return file.Build();
}

Seeds PsdSeeds()
{
    const QByteArray srgb = Resource(1039, SRGBProfile());
    const QByteArray grey = Resource(1039, GreyProfile(1.0));
    const QByteArray cmyk = Resource(1039, SmallCmykProfile());
    const QByteArray resolution = Resource(1005, ResolutionData);
    // A thumbnail's fixed header: format, size, row bytes, total and compressed sizes, depth, planes.
    const QByteArray thumbnail =
        Resource(1036, U32(1) + U32(1) + U32(1) + U32(4) + U32(4) + U32(4) + U16(24) + U16(1) + "\xFF\xD8\xFF\xD9");
    // PSD pads names, counted with their length byte, and data to even lengths. The first block
    // needs padding for both (3 and 3 bytes), the second for neither (2 and 2). The four bytes at
    // the end differ from the 8BIM signature that starts a block, and nothing follows them.
    const QByteArray otherBlocks = Resource(4000, "abc", "xy") + Resource(4001, "ab", "x") + "8BXM";
    // A layer section the reader steps over: layer info with no layer, an empty global mask.
    const QByteArray layers = U32(2) + U16(0) + U32(0);
    // Filled in by hand because PsdSeed fixes the width at seven and draws its samples with
    // PsdPlane, while this picture needs packed bits.
    sPsdFile bitmap;
    bitmap.mode = PsdPicture::Bitmap;
    bitmap.depth = 1;
    bitmap.width = 8;
    bitmap.height = Height;
    bitmap.channelCount = 1;
    // The depth passed is 8 although the header says 1: each value already holds eight pixels and
    // is to be written as one byte.
    bitmap.imageData = RawImageData(8, {BitmapPlane()});
    return {
        {"psd-rgb8-raw", [=] { return PsdSeed(PsdPicture::RGB, 8, 3, false, resolution); }},
        {"psd-rgb8-rle-alpha", [=] { return PsdSeed(PsdPicture::RGB, 8, 4, true, srgb + resolution + thumbnail); }},
        {"psd-rgb8-rle-five-channels", [=] { return PsdSeed(PsdPicture::RGB, 8, 5, true, otherBlocks, {}, layers); }},
        {"psd-rgb16-raw-alpha", [=] { return PsdSeed(PsdPicture::RGB, 16, 4, false, srgb); }},
        {"psd-rgb32-raw", [=] { return PsdSeed(PsdPicture::RGB, 32, 3, false); }},
        {"psd-grey8-raw", [=] { return PsdSeed(PsdPicture::Grey, 8, 1, false); }},
        {"psd-grey8-rle-alpha-profile", [=] { return PsdSeed(PsdPicture::Grey, 8, 2, true, grey); }},
        {"psd-grey8-untagged", [=] { return PsdSeed(PsdPicture::Grey, 8, 1, false, grey + Resource(1041, U32(0))); }},
        {"psd-grey16-raw", [=] { return PsdSeed(PsdPicture::Grey, 16, 1, false, grey); }},
        {"psd-grey32-raw-alpha", [=] { return PsdSeed(PsdPicture::Grey, 32, 2, false); }},
        {"psd-cmyk8-raw", [=] { return PsdSeed(PsdPicture::CMYK, 8, 4, false); }},
        {"psd-cmyk8-rle-alpha-profile", [=] { return PsdSeed(PsdPicture::CMYK, 8, 5, true, cmyk); }},
        {"psd-cmyk16-raw", [=] { return PsdSeed(PsdPicture::CMYK, 16, 4, false); }},
        {"psd-cmyk32-raw", [=] { return PsdSeed(PsdPicture::CMYK, 32, 4, false); }},
        {"psd-lab8-raw", [=] { return PsdSeed(PsdPicture::Lab, 8, 3, false); }},
        {"psd-lab8-rle-alpha", [=] { return PsdSeed(PsdPicture::Lab, 8, 4, true); }},
        {"psd-lab16-raw", [=] { return PsdSeed(PsdPicture::Lab, 16, 3, false); }},
        {"psd-multichannel8-rle", [=] { return PsdSeed(PsdPicture::Multichannel, 8, 2, true); }},
        {"psd-duotone8-raw", [=] { return PsdSeed(PsdPicture::Duotone, 8, 1, false, {}, QByteArray(40, '\x11')); }},
        {"psd-indexed8-raw", [=] { return PsdSeed(PsdPicture::Indexed, 8, 1, false, {}, QByteArray(768, '\x22')); }},
        {"psd-bitmap1-raw", [=] { return bitmap.Build(); }},
    };
}

// Stops at the first failure and leaves the files already written in place. An existing folder is
// accepted, and files in it with other names are not removed.
bool WriteSeeds(const QString& folder, const Seeds& seeds)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const sSeed& seed : seeds) {
        QByteArray bytes;
        try {
            // The seed is made here, before its file is opened, so a seed that throws leaves no
            // empty file behind.
            bytes = seed.write();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "make_pixlode_seeds: %s: %s\n", seed.name, error.what());
            return false;
        }
        QFile file(folder + QLatin1Char('/') + QLatin1String(seed.name));
        // A write that takes fewer bytes than asked counts as a failure, like one that reports an
        // error.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "make_pixlode_seeds: cannot write %s\n", qPrintable(file.fileName()));
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pixlode_seeds <folder>\n");
        return 2;
    }
    // Must come before the seed lists are run, as the fixtures use FreeImage's formats. TRUE keeps
    // it to its built-in plug-ins, so the seeds do not depend on external ones.
    FreeImage_Initialise(TRUE);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The PSD seeds are not attempted when the raster seeds fail.
    const bool written = WriteSeeds(folder + QStringLiteral("/raster"), RasterSeeds()) &&
                         WriteSeeds(folder + QStringLiteral("/psd"), PsdSeeds());
    // The result is held in a variable so that this also runs after a failure. The bitmaps are
    // gone by now, since they live only while their lambda runs.
    FreeImage_DeInitialise();
    return written ? 0 : 1;
}
