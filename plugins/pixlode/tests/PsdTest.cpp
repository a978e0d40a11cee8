/*
 * Tests the PSD reader by itself and then the plug-in's loader, on files that PsdBuilder puts
 * together in memory. The reader's tests mostly change one thing in a small valid file and compare
 * the text of the refusal, or compare the decoded samples. The loader's tests take the same kind
 * of files through the factory and an image manager and compare final pixels, with a tolerance
 * where colour conversion may round. Planes are written channel by channel while pictures hold
 * their samples pixel by pixel, so expected lists are the input turned on its side.
 */
#include "PixlodeTestSupport.h"

#include "PsdBuilder.h"
#include "psd/PsdReader.h"

#include "Exceptions.h"
#include "IImageLoader.h"
#include "QtPrinters.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace PsdBuilder;

namespace {
// Compared to the letter with what the reader throws. Which of them comes also tells how far into
// the file the reader got, so a row that expects DataError shows that the header before it was
// accepted.
const std::string HeaderError = "PSD image loading error: error in file header";
const std::string ResourceError = "PSD image loading error: error in image resource";
const std::string MaskError = "PSD image loading error: error in mask info";
const std::string DataError = "PSD image loading error: error in image data";

// Lets the reader's exception through, which fails a test that expected a picture. ParseError is
// the form for refusals.
PsdPicture Parse(const QByteArray& file)
{
    return ParsePsd(reinterpret_cast<const uchar*>(file.constData()), size_t(file.size()));
}

// The reader's refusal, empty when the file reads.
std::string ParseError(const QByteArray& file)
{
    // Only std::runtime_error counts as a refusal. Another exception, such as std::bad_alloc from
    // an allocation that a cap should have prevented, escapes and fails the test.
    try {
        Parse(file);
        return {};
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

// Plane values 0, 1, 2, ... from first, one a pixel.
Plane Ramp(int count, double first, double step = 1.0)
{
    // Ramp(4, 10) gives 10, 11, 12, 13. Nothing is wrapped, so for depth 8 the last value, first +
    // (count - 1) * step, has to stay within 255.
    Plane plane;
    for (int index = 0; index < count; ++index)
        plane.push_back(first + index * step);
    return plane;
}

// Takes the channel count from the planes and relies on the caller to give each of them width *
// height samples. With no planes the image data is the compression word alone and the count is 0,
// so tests that want huge sides without huge buffers pass an empty list and set channelCount
// afterwards.
sPsdFile RawFile(quint16 mode, quint16 depth, quint32 width, quint32 height, const std::vector<Plane>& planes)
{
    sPsdFile file;
    file.mode = mode;
    file.depth = depth;
    file.width = width;
    file.height = height;
    file.channelCount = quint16(planes.size());
    file.imageData = RawImageData(depth, planes);
    return file;
}

// 2 x 2 RGB, depth 8, raw: every refusal below changes one thing of it.
sPsdFile SmallRgb()
{
    return RawFile(PsdPicture::RGB, 8, 2, 2, {Ramp(4, 10), Ramp(4, 20), Ramp(4, 30)});
}

// Saves in two steps: with a null buffer lcms2 only reports the size, and the second call fills an
// array of just that size. Takes ownership of the profile and closes it, so the caller must
// neither use nor close it again.
QByteArray SavedProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// A gamma of 1.0 makes a linear profile, and a larger one makes the middle greys darker. The curve
// stays the caller's under lcms2's rules, so it is freed here, while SavedProfile closes the
// profile.
QByteArray GreyProfile(double gamma)
{
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    const QByteArray bytes = SavedProfile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return bytes;
}

// The sRGB encoding of a linear value, as a byte.
int SrgbByte(double linear)
{
    // sRGB is a straight line near black and a power curve above it. For 128 / 255 = 0.502 the
    // power branch gives 0.737, which is byte 188.
    const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return int(std::lround(encoded * 255.0));
}

// 300 and 150 dots per inch, in 16.16 fixed point with their units.
const QByteArray ResolutionData = U32(300 << 16) + U16(1) + U16(1) + U32(150 << 16) + U16(1) + U16(1);

// Copies the pixels out as one flat list, pixel after pixel. The byte count comes from
// sizeof(Sample), so the type has to match the picture's depth: quint8 for 8, quint16 for 16,
// float for 32. A wider type would read past the pixels.
template <typename Sample>
std::vector<Sample> Samples(const PsdPicture& picture)
{
    std::vector<Sample> samples(size_t(picture.width) * picture.height * picture.channelCount);
    std::memcpy(samples.data(), picture.pixels.get(), samples.size() * sizeof(Sample));
    return samples;
}
} // namespace

// The caps are tried from both sides. A side of 65536 passes and 65537 does not; 65536 x 4096 is
// 268,435,456 pixels and passes, while one more row is refused although both sides are within
// their own cap.
TEST(PsdReader, RefusesHeadersOutsideTheCaps)
{
    struct sCase
    {
        const char* name;
        std::function<void(sPsdFile&)> change;
        std::string error;
    };
    const auto setSize = [](quint32 width, quint32 height) {
        // Captures by value, because the returned function outlives the two parameters.
        return [=](sPsdFile& file) {
            file.width = width;
            file.height = height;
        };
    };
    const sCase cases[] = {
        {"Signature", [](sPsdFile& file) { file.signature = "8BPX"; }, "Wrong format PSD image file"},
        {"Version2", [](sPsdFile& file) { file.version = 2; }, HeaderError},
        {"Reserved", [](sPsdFile& file) { file.reserved[5] = 1; }, HeaderError},
        {"NoChannel", [](sPsdFile& file) { file.channelCount = 0; }, HeaderError},
        {"57Channels", [](sPsdFile& file) { file.channelCount = 57; }, HeaderError},
        {"NoColumn", setSize(0, 1), HeaderError},
        {"WideBeyondTheSide", setSize(65537, 1), HeaderError},
        {"TallBeyondTheSide", setSize(1, 65537), HeaderError},
        {"PixelsBeyondTheCap", setSize(65536, 4097), HeaderError},
        // At the caps the header passes, and the missing planes are what is refused.
        {"56Channels", [](sPsdFile& file) { file.channelCount = 56; }, DataError},
        {"WideAtTheSide", setSize(65536, 1), DataError},
        {"PixelsAtTheCap", setSize(65536, 4096), DataError},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh file for each row, so that no change carries over into the next.
        sPsdFile file = SmallRgb();
        row.change(file);
        EXPECT_EQ(ParseError(file.Build()), row.error);
    }
    // The header takes 4 + 2 + 6 + 2 + 4 + 4 + 2 + 2 = 26 bytes, so 25 is one short. That case has
    // a text of its own, apart from the errors about field values.
    EXPECT_EQ(ParseError(SmallRgb().Build().left(25)), "Wrong size PSD image file");
}

// The first row has to read. It shows that the planes setRaw writes are well formed, so the
// refusals after it come from the mode, depth or channel count and not from the helper. A mode
// that is known but has too few channels is answered with its numbers, unlike broken image data,
// which gets the general text.
TEST(PsdReader, RefusesImageDataItCannotRead)
{
    struct sCase
    {
        const char* name;
        std::function<void(sPsdFile&)> change;
        std::string error;
    };
    // Puts a whole new 2 x 2 file in place of the one passed in, with every plane holding 1 to 4.
    // At depth 1 RawImageData takes its float branch and writes four bytes a sample, more than a
    // 1-bit plane needs, so the data is not too short there.
    const auto setRaw = [](quint16 mode, quint16 depth, int channelCount) {
        return [=](sPsdFile& file) {
            file = RawFile(mode, depth, 2, 2, std::vector<Plane>(size_t(channelCount), Ramp(4, 1)));
        };
    };
    // One grey channel of 16384 x 16384 with ten bytes of data.
    const auto setHuge = [](quint16 compression) {
        return [=](sPsdFile& file) {
            // Built without planes, so that the test does not allocate the 268,435,456 samples the
            // header promises. For compression 1 the table of 16384 two-byte row sizes is added in
            // full, which leaves the ten bytes of stream as the part that falls short.
            file = RawFile(PsdPicture::Grey, 8, 16384, 16384, {});
            file.channelCount = 1;
            file.imageData =
                U16(compression) + QByteArray(compression == 1 ? 16384 * 2 : 0, '\0') + QByteArray(10, '\x81');
        };
    };
    const sCase cases[] = {
        {"Raw16BitRgbReads", setRaw(PsdPicture::RGB, 16, 3), ""},
        {"RunLengthAt16Bits",
         [](sPsdFile& file) {
             // Only the header changes to 16 bits. The rows are still packed from single bytes,
             // the one form RunLengthImageData writes.
             file.depth = 16;
             file.imageData = RunLengthImageData(2, {Ramp(4, 1), Ramp(4, 1), Ramp(4, 1)});
         },
         DataError},
        {"RawBitmapAt8Bits", setRaw(PsdPicture::Bitmap, 8, 1), "Bitmap not supported"},
        {"RawBitmapAt1Bit", setRaw(PsdPicture::Bitmap, 1, 1), DataError},
        {"RawAt1Bit", setRaw(PsdPicture::RGB, 1, 3), DataError},
        {"RawMultichannel", setRaw(PsdPicture::Multichannel, 8, 2), DataError},
        {"RawMode5", setRaw(5, 8, 3), DataError},
        {"Zip", [](sPsdFile& file) { file.imageData[1] = 2; }, DataError},
        {"ZipWithPrediction", [](sPsdFile& file) { file.imageData[1] = 3; }, DataError},
        {"NoCompression", [](sPsdFile& file) { file.imageData.clear(); }, DataError},
        {"HalfACompression", [](sPsdFile& file) { file.imageData = QByteArray(1, '\0'); }, DataError},
        {"RawPlaneShortByOneByte", [](sPsdFile& file) { file.imageData.chop(1); }, DataError},
        {"RunLengthTableCut",
         [](sPsdFile& file) { file.imageData = RunLengthStreams(3, 2, {}).left(2 + 3 * 2 * 2 - 1); }, DataError},
        {"RunLengthStreamRunsOut",
         [](sPsdFile& file) {
             // The last row, 3 and 4, is packed as 01 03 04. Without its final byte the literal
             // promises two samples and has one, while the table in front is still complete.
             file.imageData = RunLengthImageData(2, {Ramp(4, 1), Ramp(4, 1), Ramp(4, 1)}).chopped(1);
         },
         DataError},
        // The first plane takes four samples: a repeat of five passes its end.
        {"RepeatPastThePlane",
         [](sPsdFile& file) { file.imageData = RunLengthStreams(3, 2, QByteArray("\xFC\x01", 2).repeated(3)); },
         DataError},
        {"CopyPastThePlane",
         [](sPsdFile& file) { file.imageData = RunLengthStreams(3, 2, (QByteArray(1, '\x04') + "abcde").repeated(3)); },
         DataError},
        {"LastRunPastTheLastPlane",
         [](sPsdFile& file) {
             // FD repeats 257 - 253 = 4 samples and exactly fills a 2 x 2 plane, so the first two
             // planes are fine. FC repeats five and overruns the third, where no further plane
             // follows to take the extra sample.
             file.imageData = RunLengthStreams(3, 2, QByteArray("\xFD\x01", 2).repeated(2) + QByteArray("\xFC\x01", 2));
         },
         DataError},
        {"Indexed", setRaw(PsdPicture::Indexed, 8, 1), "Unsupported PSD format 2, bits per channel 8, channels 1"},
        {"RgbWithTwoChannels", setRaw(PsdPicture::RGB, 8, 2),
         "Unsupported PSD format 3, bits per channel 8, channels 2"},
        {"CmykWithThreeChannels", setRaw(PsdPicture::CMYK, 16, 3),
         "Unsupported PSD format 4, bits per channel 16, channels 3"},
        {"LabWithTwoChannels", setRaw(PsdPicture::Lab, 32, 2),
         "Unsupported PSD format 9, bits per channel 32, channels 2"},
        {"HugeRawPlaneOnTenBytes", setHuge(0), DataError},
        {"HugeRunLengthPlaneOnTenBytes", setHuge(1), DataError},
        {"FloatPlanesOverAGibibyte",
         [](sPsdFile& file) {
             // One plane is already 16384 * 16384 * 4 bytes, a full GiB, and three make 3 GiB. The
             // data is only the compression word, so a shortage of bytes would be refused with the
             // same text; the next test tells the two reasons apart.
             file = RawFile(PsdPicture::RGB, 32, 16384, 16384, {});
             file.channelCount = 3;
             file.imageData = U16(0);
         },
         DataError},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        sPsdFile file = SmallRgb();
        // May set one field or replace the file as a whole.
        row.change(file);
        EXPECT_EQ(ParseError(file.Build()), row.error);
    }
}

// The planes would decode: only the cap on all planes together stops 1.25 GiB from being taken.
TEST(PsdReader, RefusesPlanesOverAGibibyteEvenWhenTheDataWouldFillThem)
{
    sPsdFile file = RawFile(PsdPicture::Grey, 8, 16384, 16384, {});
    file.channelCount = 5;
    // This is 1,342,177,280 samples, written as 10,485,760 repeats in about 20 MiB of streams. A
    // plane's size is a multiple of 128, so no repeat reaches from one plane into the next and the
    // streams are valid in themselves.
    const qint64 sampleCount = qint64(16384) * 16384 * file.channelCount;
    // Repeats of 128 samples, two bytes each.
    file.imageData =
        RunLengthStreams(file.channelCount, 16384, QByteArray("\x81\x07", 2).repeated(int(sampleCount / 128)));
    EXPECT_EQ(ParseError(file.Build()), DataError);
}

// The padding rows put a block of awkward size in front of the resolution block. If the reader
// stepped over the first one wrongly, it would not find the resolution behind it. A name of two
// characters takes 1 + 2 bytes and one of padding, a name of one takes 1 + 1 and none.
TEST(PsdReader, ReadsResourceBlocksAsTheirSizesAndPadsSay)
{
    // Two gammas, so that the profiles differ in their bytes and the replacing row can show which
    // of them was kept.
    const QByteArray linear = GreyProfile(1.0), steep = GreyProfile(2.6);
    struct sCase
    {
        const char* name;
        QByteArray resources;
        bool hasResolution;
        QByteArray profile;
    };
    const sCase cases[] = {
        {"OddDataIsPadded", Resource(4000, "abc") + Resource(1005, ResolutionData), true, {}},
        {"EvenNameIsPadded", Resource(4000, "ab", "xy") + Resource(1005, ResolutionData), true, {}},
        {"OddNameIsNot", Resource(4000, "ab", "x") + Resource(1005, ResolutionData), true, {}},
        {"ForeignSignatureCostsFourBytes", "8BXM" + Resource(1005, ResolutionData), true, {}},
        {"EmptyBlockIsIgnored", "8BIM" + U16(1005) + U16(0) + U32(0), false, {}},
        {"NoResolution", Resource(4000, "ab"), false, {}},
        {"FixedLayoutsAreRead",
         Resource(1000, QByteArray(10, '\1')) + Resource(1007, QByteArray(14, '\1')) +
             Resource(1034, QByteArray(2, '\1')) + Resource(1037, QByteArray(4, '\1')) +
             Resource(1046, QByteArray(2, '\1')) + Resource(1047, QByteArray(2, '\1')) +
             Resource(1033, QByteArray(28, '\1')) + Resource(1036, QByteArray(40, '\1')) +
             Resource(1005, ResolutionData),
         true,
         {}},
        {"Profile", Resource(1039, linear), false, linear},
        {"LaterProfileReplaces", Resource(1039, linear) + Resource(1039, steep), false, steep},
        {"UntaggedDropsTheProfile", Resource(1039, linear) + Resource(1041, U32(0)), false, {}},
        // The profile's own size field counts, not the block's: the eight bytes after it are two foreign
        // signatures.
        {"ProfileSizeOverBlockSize", Resource(1039, linear + "abcdefgh"), false, linear},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        sPsdFile file = SmallRgb();
        file.resources = row.resources;
        const PsdPicture picture = Parse(file.Build());
        // 72 is what the picture reports when no resolution was read. The two stored values
        // differ, so swapped axes would show as well.
        EXPECT_EQ(picture.horizontalResolution, row.hasResolution ? 300.0f : 72.0f);
        EXPECT_EQ(picture.verticalResolution, row.hasResolution ? 150.0f : 72.0f);
        // The profile has to come back byte for byte. Without one the vector is empty and compares
        // equal to the rows' empty array.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(picture.iccProfile.data()), int(picture.iccProfile.size())),
                  row.profile);
    }
}

// The length of the section and the blocks in it have to agree exactly. The resolution block is 4
// + 2 + 2 + 4 + 16 = 28 bytes, and both 30 and 26 are refused for it. The size 0xFFFFFFF0 in the
// skipped block lies so near 2^32 that adding it to a 32-bit position could wrap round to a small
// one.
TEST(PsdReader, RefusesResourceSectionsThatDoNotAddUp)
{
    struct sCase
    {
        const char* name;
        QByteArray resources;
        qint64 sectionBytes; // the length of the blocks when negative
    };
    const sCase cases[] = {
        {"ThumbnailBelow28Bytes", Resource(1036, QByteArray(26, '\1')), -1},
        {"ProfileSizeBelow4", Resource(1039, U32(3) + U32(0)), -1},
        {"ProfilePastTheSection", Resource(1039, U32(1000) + U32(0)), -1},
        {"SkipPastTheFile", "8BIM" + U16(4000) + U16(0) + U32(0xFFFFFFF0), -1},
        // The block takes 28 bytes.
        {"LengthBeyondTheBlocks", Resource(1005, ResolutionData), 30},
        {"LengthShortOfTheBlocks", Resource(1005, ResolutionData), 26},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        sPsdFile file = SmallRgb();
        file.resources = row.resources;
        file.resourceSectionBytes = row.sectionBytes;
        EXPECT_EQ(ParseError(file.Build()), ResourceError);
    }
}

TEST(PsdReader, RefusesSectionsThatTheFileEndsInside)
{
    // The 26 header bytes and an empty colour table, so that whatever is appended next is read as
    // the length of the resource section.
    const QByteArray header = SmallRgb().Build().left(26) + U32(0);
    // A resource length of 0 is fine, and the file then ends where the layer section's length
    // belongs. A length of 4 with nothing behind it already fails in the resources.
    EXPECT_EQ(ParseError(header + U32(0)), MaskError);
    EXPECT_EQ(ParseError(header + U32(4)), ResourceError);
    // A colour table of 4 GiB runs to the end of the file.
    EXPECT_EQ(ParseError(header.left(26) + U32(0xFFFFFFFF) + U32(0) + U32(0) + U16(0)), MaskError);

    sPsdFile file = SmallRgb();
    file.layers = "layers";
    // The bytes are no real layer data, yet the file reads: the section is passed over by its
    // length.
    EXPECT_EQ(ParseError(file.Build()), "");
    // Six bytes of layers and 14 of image data are left at this point, so a length of 21 passes
    // the end of the file by one.
    file.layerSectionBytes = file.layers.size() + file.imageData.size() + 1;
    EXPECT_EQ(ParseError(file.Build()), MaskError);
    // As a qint64 this is 4,294,967,295 and not -1, so Build writes it instead of falling back to
    // the section's real length.
    file.layerSectionBytes = 0xFFFFFFFF;
    EXPECT_EQ(ParseError(file.Build()), MaskError);
}

// Every section present, so that the cuts fall in each of them.
TEST(PsdReader, RefusesEveryTruncationOfAFile)
{
    for (const bool runLength : {false, true}) {
        SCOPED_TRACE(runLength ? "run-length" : "raw");
        sPsdFile file = SmallRgb();
        file.colourModeData = "table";
        file.resources = Resource(1005, ResolutionData) + Resource(1039, GreyProfile(1.0)) + Resource(4000, "abc");
        file.layers = "layers";
        if (runLength)
            file.imageData = RunLengthImageData(2, {Ramp(4, 10), Plane(4, 7.0), Ramp(4, 30)});
        const QByteArray bytes = file.Build();
        // The uncut file has to read, or the refusals below could all have some other cause and
        // would prove nothing about the cuts.
        ASSERT_EQ(ParseError(bytes), "");
        // Goes from the empty file to one byte short of the whole. Any refusal will do, since its
        // text depends on the section the cut falls in.
        for (int size = 0; size < bytes.size(); ++size)
            EXPECT_NE(ParseError(bytes.left(size)), "") << size << " bytes";
    }
}

// The file stores channel after channel in big-endian order, and the picture holds pixel after
// pixel in the machine's own order. The word 300 is 0x012C: left unswapped on a little-endian
// machine it would read as 0x2C01, which is 11265.
TEST(PsdReader, InterleavesPlanesInNativeOrder)
{
    // Two pixels of three channels.
    const std::vector<Plane> planes = {{1, 2}, {300, 40000}, {65535, 0}};
    // All of these are exact in a float, so they can be compared without a tolerance.
    const std::vector<Plane> floatPlanes = {{1.5, -2.25}, {0, 1e6}, {0.125, 3}};

    const PsdPicture bytes = Parse(RawFile(PsdPicture::RGB, 8, 2, 1, {{1, 2}, {3, 4}, {5, 255}}).Build());
    EXPECT_EQ(Samples<quint8>(bytes), (std::vector<quint8>{1, 3, 5, 2, 4, 255}));

    const PsdPicture words = Parse(RawFile(PsdPicture::RGB, 16, 2, 1, planes).Build());
    EXPECT_EQ(Samples<quint16>(words), (std::vector<quint16>{1, 300, 65535, 2, 40000, 0}));

    const PsdPicture floats = Parse(RawFile(PsdPicture::RGB, 32, 2, 1, floatPlanes).Build());
    EXPECT_EQ(Samples<float>(floats), (std::vector<float>{1.5f, 0, 0.125f, -2.25f, 1e6f, 3}));
    EXPECT_EQ(floats.width, 2u);
    EXPECT_EQ(floats.height, 1u);
    EXPECT_EQ(floats.channelCount, 3);
    EXPECT_EQ(floats.depth, 32);
    EXPECT_EQ(floats.mode, PsdPicture::RGB);
}

TEST(PsdReader, DecodesRunLengthPlanesAsOneStreamEach)
{
    // 150 columns: runs longer than 128 and literals between repeats.
    Plane first(450), second(450);
    // In the first plane each row has 140 nines, which PackBits splits into repeats of 128 and 12,
    // and then ten changing values. In the second plane neighbours always differ, so a row of 150
    // becomes literals of 128 and 22.
    for (int index = 0; index < 450; ++index) {
        first[size_t(index)] = index % 150 < 140 ? 9 : index % 7;
        second[size_t(index)] = index * 13 % 256;
    }
    sPsdFile file = RawFile(PsdPicture::Grey, 8, 150, 3, {first, second});
    // The same planes stored raw are the reference for the packed form.
    const PsdPicture raw = Parse(file.Build());
    file.imageData = RunLengthImageData(150, {first, second});
    EXPECT_EQ(Samples<quint8>(Parse(file.Build())), Samples<quint8>(raw));

    // 2 x 2 grey and alpha: a no-op, then a repeat across the rows; a literal of all four samples.
    file = RawFile(PsdPicture::Grey, 8, 2, 2, {});
    file.channelCount = 2;
    // 00 05 is a literal of one sample, 80 does nothing, and FE 06 repeats 6 three times, so the
    // first plane is 5, 6, 6, 6. 03 then announces the four literal samples of the second. The
    // explicit length of 10 is needed because the string begins with a zero byte.
    file.imageData = RunLengthStreams(2, 2, QByteArray("\x00\x05\x80\xFE\x06\x03\x01\x02\x03\x04", 10));
    EXPECT_EQ(Samples<quint8>(Parse(file.Build())), (std::vector<quint8>{5, 1, 6, 2, 6, 3, 6, 4}));
}

// An ink is replaced by the largest value less itself: 200 becomes 255 - 200 = 55 at depth 8 and
// 65535 - 200 = 65335 at depth 16. The fifth plane keeps its 10, and at depth 32 every plane stays
// as stored.
TEST(PsdReader, TurnsCmykInksBackAtDepth8And16Only)
{
    // The fifth channel is not an ink.
    const std::vector<Plane> planes = {{0}, {1}, {200}, {255}, {10}};
    EXPECT_EQ(Samples<quint8>(Parse(RawFile(PsdPicture::CMYK, 8, 1, 1, planes).Build())),
              (std::vector<quint8>{255, 254, 55, 0, 10}));
    const std::vector<Plane> words = {{0}, {1}, {200}, {65535}, {10}};
    EXPECT_EQ(Samples<quint16>(Parse(RawFile(PsdPicture::CMYK, 16, 1, 1, words).Build())),
              (std::vector<quint16>{65535, 65534, 65335, 0, 10}));
    EXPECT_EQ(Samples<float>(Parse(RawFile(PsdPicture::CMYK, 32, 1, 1, words).Build())),
              (std::vector<float>{0, 1, 200, 65535, 10}));
}

// Dropping channels closes the gaps between pixels: with four of six bytes kept, the second pixel
// moves from offset 6 to offset 4. The wanted count is a ceiling, so asking for seven of six keeps
// six. When fewer channels exist than the minimum, or the depth is 1, the call returns false and
// leaves the pixels and the count alone.
TEST(PsdReader, KeepChannelsCompactsPixelsInPlace)
{
    struct sCase
    {
        const char* name;
        quint16 depth;
        quint16 channelCount;
        int minimumCount, wantedCount;
        bool kept;
        quint16 channelCountAfter;
        std::vector<quint8> bytes; // of both pixels afterwards
    };
    // Two pixels of six bytes: six 8-bit channels or three 16-bit ones.
    const sCase cases[] = {
        {"DropsChannels", 8, 6, 3, 4, true, 4, {1, 2, 3, 4, 11, 12, 13, 14}},
        {"DropsWords", 16, 3, 1, 2, true, 2, {1, 2, 3, 4, 11, 12, 13, 14}},
        {"KeepsFewerThanWanted", 8, 6, 6, 7, true, 6, {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}},
        {"RefusesFewerThanMinimum", 8, 6, 7, 8, false, 6, {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}},
        {"RefusesDepth1", 1, 6, 1, 2, false, 6, {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16}},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        PsdPicture picture;
        picture.width = 2;
        picture.height = 1;
        picture.depth = row.depth;
        picture.channelCount = row.channelCount;
        const quint8 original[] = {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16};
        picture.pixels.reset(new uchar[sizeof(original)]);
        std::memcpy(picture.pixels.get(), original, sizeof(original));
        EXPECT_EQ(picture.KeepChannels(row.minimumCount, row.wantedCount), row.kept);
        // Compares only as many bytes as the row lists. After compaction the buffer is longer than
        // the picture, and what is left in its tail does not matter.
        EXPECT_EQ(std::vector<quint8>(picture.pixels.get(), picture.pixels.get() + row.bytes.size()), row.bytes);
        EXPECT_EQ(picture.channelCount, row.channelCountAfter);
    }
}

// Takes whole files through the plug-in's PSD loader, as made by the factory. Refusals arrive here
// as the application's Exception, whereas the reader's own tests catch std::runtime_error.
class PsdLoading : public PixlodeTest
{
protected:
    std::shared_ptr<IImage> Load(const QByteArray& file)
    {
        // The loader is a temporary that is destroyed at the end of this statement, so the
        // returned picture must not depend on it.
        return Make<IImageLoader>(QStringLiteral("images.loading.psd"))->Load(file, &m_manager);
    }

    // The loader's refusal, empty when the file loads.
    QString LoadError(const QByteArray& file)
    {
        try {
            Load(file);
            return {};
        } catch (const Exception& error) {
            return error.GetErrorText();
        }
    }

    // R, G, B, A of a Byte picture's pixel.
    static std::vector<int> Pixel(const std::shared_ptr<IImage>& image, int x, int y)
    {
        // Assumes four bytes a pixel and rows without padding, so it suits only RGBA pictures of
        // Byte. In a picture one pixel wide, (0, 1) starts at byte 4. The coordinates are not
        // checked.
        const uchar* pixel = static_cast<const uchar*>(image->GetData()) + (y * image->GetWidth() + x) * 4;
        return {pixel[0], pixel[1], pixel[2], pixel[3]};
    }

    static void ExpectNear(const std::vector<int>& actual, const std::vector<int>& expected, int tolerance)
    {
        // A failed assertion returns from this helper alone. That is enough to protect the
        // indexing below, but the calling test goes on.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t index = 0; index < actual.size(); ++index)
            EXPECT_NEAR(actual[index], expected[index], tolerance) << "component " << index;
    }
};

// The loader turns away anything below 26 bytes with its own text. The same 25 bytes given
// straight to the reader are answered with "Wrong size PSD image file", so the loader's message
// shows here in its place.
TEST_F(PsdLoading, RefusesShortFilesAsEmptyAndHandsOnTheReadersTexts)
{
    const QByteArray file = SmallRgb().Build();
    EXPECT_EQ(LoadError(file.left(25)), "Unable to load image from empty buffer");
    EXPECT_EQ(LoadError(QByteArray()), "Unable to load image from empty buffer");
    sPsdFile version2 = SmallRgb();
    version2.version = 2;
    EXPECT_EQ(LoadError(version2.Build()), QString::fromStdString(HeaderError));
    // The text carries the file's mode, depth and channel count, which in the last of these cases
    // are 8, 16 and 2.
    EXPECT_EQ(LoadError(RawFile(PsdPicture::Indexed, 8, 1, 1, {{0}}).Build()),
              "Unsupported PSD format 2, bits per channel 8, channels 1");
    EXPECT_EQ(LoadError(RawFile(PsdPicture::Duotone, 8, 1, 1, {{0}}).Build()),
              "Unsupported PSD format 8, bits per channel 8, channels 1");
    EXPECT_EQ(LoadError(RawFile(PsdPicture::Duotone, 16, 1, 1, {{0}, {0}}).Build()),
              "Unsupported PSD format 8, bits per channel 16, channels 2");
}

TEST_F(PsdLoading, RgbLoadsUnchangedWithTheFourthChannelAsAlpha)
{
    // Raw and run-length, 8 and 16 bits; 16-bit alpha takes its high byte.
    const std::vector<Plane> bytePlanes = {{0, 255}, {128, 64}, {255, 3}, {0x12, 255}, {99, 99}};
    // The colour words repeat a byte, as 0x8080 does 128 and 0x4040 does 64, so all three files
    // stand for the same two pixels and share the expectations below. The fifth channel, 99 or 1,
    // must leave no trace in the picture.
    const std::vector<Plane> wordPlanes = {{0, 65535}, {0x8080, 0x4040}, {65535, 0x0303}, {0x12FF, 0xFF00}, {1, 1}};
    sPsdFile runLength = RawFile(PsdPicture::RGB, 8, 2, 1, bytePlanes);
    runLength.imageData = RunLengthImageData(2, bytePlanes);
    const QByteArray files[] = {RawFile(PsdPicture::RGB, 8, 2, 1, bytePlanes).Build(), runLength.Build(),
                                RawFile(PsdPicture::RGB, 16, 2, 1, wordPlanes).Build()};
    for (const QByteArray& file : files) {
        const std::shared_ptr<IImage> image = Load(file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetFormat(), IImage::RGBA);
        EXPECT_EQ(image->GetDataType(), IImage::Byte);
        ASSERT_EQ(image->GetWidth(), 2);
        ASSERT_EQ(image->GetHeight(), 1);
        ExpectNear(Pixel(image, 0, 0), {0, 128, 255, 0x12}, 1);
        ExpectNear(Pixel(image, 1, 0), {255, 64, 3, 255}, 1);
    }
    // No loader key is given here, so the manager has to choose the loader itself, and it must do
    // so without logging anything.
    EXPECT_TRUE(m_manager.LoadImageFromMemory(files[0], false));
    EXPECT_TRUE(m_log.Lines().isEmpty());

    // Three channels: opaque. Rows stay top to bottom.
    const std::shared_ptr<IImage> image =
        Load(RawFile(PsdPicture::RGB, 8, 1, 2, {{10, 200}, {20, 0}, {30, 0}}).Build());
    ExpectNear(Pixel(image, 0, 0), {10, 20, 30, 255}, 1);
    ExpectNear(Pixel(image, 0, 1), {200, 0, 0, 255}, 1);
}

// A profile that cannot be used as one is dropped, not refused. The damaged one has a consistent
// size, 132 with its own four bytes counted, but 128 bytes of filler as content, and the grey
// falls back to gamma 2.2 as if the file had no profile.
TEST_F(PsdLoading, GreyTakesGamma22WithoutProfileAndTheFilesProfileOtherwise)
{
    const double middle = 128.0 / 255.0;
    // The stored 128 is 0.502, which gamma 2.2 turns into a linear 0.2195 and sRGB encodes as byte
    // 129. Read as already linear, the same sample encodes as 188.
    const int gamma22 = SrgbByte(std::pow(middle, 2.2));
    const int linear = SrgbByte(middle);
    struct sCase
    {
        const char* name;
        QByteArray resources;
        int middleGrey;
    };
    const sCase cases[] = {
        {"NoProfile", {}, gamma22},
        {"LinearProfile", Resource(1039, GreyProfile(1.0)), linear},
        {"UntaggedAfterProfile", Resource(1039, GreyProfile(1.0)) + Resource(1041, U32(0)), gamma22},
        {"DamagedProfile", Resource(1039, U32(132) + QByteArray(128, '\x33')), gamma22},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Black and white stay where they are under any gamma, so only the middle sample can tell
        // the profiles apart.
        sPsdFile file = RawFile(PsdPicture::Grey, 8, 3, 1, {{0, 128, 255}});
        file.resources = row.resources;
        const std::shared_ptr<IImage> image = Load(file.Build());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetFormat(), IImage::RGBA);
        ExpectNear(Pixel(image, 0, 0), {0, 0, 0, 255}, 1);
        ExpectNear(Pixel(image, 1, 0), {row.middleGrey, row.middleGrey, row.middleGrey, 255}, 2);
        ExpectNear(Pixel(image, 2, 0), {255, 255, 255, 255}, 1);
    }
    // Guards the rows above: 188 - 129 = 59 lies far beyond their tolerance of 2, so a grey taken
    // through the wrong curve cannot pass.
    EXPECT_GT(linear - gamma22, 50);
}

// This profile is valid but describes three channels, so lcms2 can open it and yet build no
// transform from a single grey one. Unlike a damaged profile, which is ignored, that refuses the
// file.
TEST_F(PsdLoading, RefusesAProfileThatDoesNotFitTheMode)
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
    // All three entries point to one curve, so it is freed once, after the profile has been saved.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const QByteArray rgbProfile = SavedProfile(cmsCreateRGBProfile(&d65, &primaries, curves));
    cmsFreeToneCurve(curve);
    sPsdFile file = RawFile(PsdPicture::Grey, 8, 1, 1, {{7}});
    file.resources = Resource(1039, rgbProfile);
    EXPECT_EQ(LoadError(file.Build()), "Unable to create color space transformation for format 1, bits per channel 8, "
                                       "channels 1");
}

TEST_F(PsdLoading, LabLoadsThroughItsDefaultProfile)
{
    // White, black, and a strong red (a* +80), with alpha.
    const std::shared_ptr<IImage> image = Load(
        RawFile(PsdPicture::Lab, 8, 3, 1, {{255, 0, 128}, {128, 128, 208}, {128, 128, 128}, {255, 40, 7}}).Build());
    ASSERT_TRUE(image);
    ExpectNear(Pixel(image, 0, 0), {255, 255, 255, 255}, 2);
    ExpectNear(Pixel(image, 1, 0), {0, 0, 0, 40}, 2);
    const std::vector<int> red = Pixel(image, 2, 0);
    // The margins ask for a clear red and leave the exact bytes open, as those hang on how the
    // profile maps so strong a colour.
    EXPECT_GT(red[0], red[1] + 60);
    EXPECT_GT(red[0], red[2] + 30);
    EXPECT_EQ(red[3], 7);
}

// Values outside 0 to 1, such as -0.25 and 7, are compared for equality, so a clamp or a tone
// curve would show at once. One grey channel and three RGB ones keep their own formats. When alpha
// joins a grey value, that value is repeated into R, G and B, and channels after the alpha are
// dropped.
TEST_F(PsdLoading, FloatsLoadAsStoredWithoutColourManagement)
{
    struct sCase
    {
        const char* name;
        quint16 mode;
        std::vector<Plane> planes; // one pixel
        IImage::eFormat format;
        std::vector<float> values;
    };
    const sCase cases[] = {
        {"GreyIsGray", PsdPicture::Grey, {{2.5}}, IImage::Gray, {2.5f}},
        {"RgbIsRgb", PsdPicture::RGB, {{0.5}, {-0.25}, {7}}, IImage::RGB, {0.5f, -0.25f, 7}},
        {"RgbWithAlpha", PsdPicture::RGB, {{0.5}, {-0.25}, {7}, {0.75}, {9}}, IImage::RGBA, {0.5f, -0.25f, 7, 0.75f}},
        {"GreyWithAlpha", PsdPicture::Grey, {{2.5}, {0.25}, {9}}, IImage::RGBA, {2.5f, 2.5f, 2.5f, 0.25f}},
        // No inks turned back at depth 32; the first channel shows as grey.
        {"Cmyk", PsdPicture::CMYK, {{0.5}, {0}, {0}, {1}}, IImage::RGBA, {0.5f, 0.5f, 0.5f, 1}},
        {"CmykWithAlpha", PsdPicture::CMYK, {{0.5}, {0}, {0}, {1}, {0.125}}, IImage::RGBA, {0.5f, 0.5f, 0.5f, 0.125f}},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<IImage> image = Load(RawFile(row.mode, 32, 1, 1, row.planes).Build());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetFormat(), row.format);
        EXPECT_EQ(image->GetDataType(), IImage::Float);
        const float* values = static_cast<const float*>(image->GetData());
        EXPECT_EQ(std::vector<float>(values, values + row.values.size()), row.values);
    }
}

TEST_F(PsdLoading, CmykLoadsThroughThePressProfile)
{
    for (const quint16 depth : {8, 16}) {
        SCOPED_TRACE(depth);
        // Stored inverted, so the largest value is no ink. Paper, full black ink, full cyan ink, then paper again
        // under a half-transparent alpha.
        const double none = depth == 8 ? 255 : 65535, half = depth == 8 ? 128 : 0x80FF;
        // Each column of this list is one pixel. The second has its 0 in the fourth plane, black,
        // and the third has it in the first plane, cyan.
        const std::shared_ptr<IImage> image = Load(RawFile(PsdPicture::CMYK, depth, 4, 1,
                                                           {{none, none, 0, none},
                                                            {none, none, none, none},
                                                            {none, none, none, none},
                                                            {none, 0, none, none},
                                                            {none, none, none, half}})
                                                       .Build());
        ASSERT_TRUE(image);
        // Bounds and not exact values, because the result depends on the press profile. The limit
        // of 70 leaves room for a black ink that shows as dark grey.
        for (const size_t channel : {0, 1, 2}) {
            EXPECT_GE(Pixel(image, 0, 0)[channel], 250);
            EXPECT_LE(Pixel(image, 1, 0)[channel], 70);
        }
        const std::vector<int> cyan = Pixel(image, 2, 0);
        EXPECT_LT(cyan[0] + 80, cyan[1]);
        EXPECT_LT(cyan[0] + 80, cyan[2]);
        EXPECT_EQ(Pixel(image, 0, 0)[3], 255);
        // 0x80FF has 128 as its high byte, so both depths expect the same alpha.
        EXPECT_EQ(Pixel(image, 3, 0)[3], 128);
    }
}

// The loader decodes blocks of rows on the thread pool, each from its own place in the file. Every way of storing
// the rows gives the same picture, and each row of it is what a file of that row alone gives: raw, run-length by
// the table of row sizes, and run-length as one stream per plane whose runs cross the rows (which the table cannot
// find, so the file is read as a whole instead).
TEST_F(PsdLoading, EveryWayOfStoringTheRowsGivesWhatEachRowGivesAlone)
{
    // Three blocks of rows, the last one short.
    constexpr quint32 width = 37, height = 70;
    struct sCase
    {
        const char* name;
        quint16 mode;
        quint16 depth;
        int channelCount;
        QByteArray resources;
    };
    const sCase cases[] = {
        {"Rgb", PsdPicture::RGB, 8, 3, {}},
        {"RgbWithAlphaAndAnExtraChannel", PsdPicture::RGB, 8, 5, {}},
        {"RgbWords", PsdPicture::RGB, 16, 4, {}},
        {"GreyWithProfileAndAlpha", PsdPicture::Grey, 8, 2, Resource(1039, GreyProfile(1.0))},
        {"CmykWithAlpha", PsdPicture::CMYK, 8, 5, {}},
        {"Lab", PsdPicture::Lab, 8, 3, {}},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // 257 spreads a byte evenly over 16 bits: 255 * 257 = 65535.
        const double scale = row.depth == 16 ? 257.0 : 1.0;
        std::vector<Plane> planes(size_t(row.channelCount));
        // Mixes repeats with literals for the packed forms. x / 4 is a whole-number division, so
        // in rows where y is a multiple of 3 each value comes four times in a row. In the other
        // rows (x * y) % 3 changes from one column to the next and breaks those runs.
        for (int channel = 0; channel < row.channelCount; ++channel)
            for (quint32 y = 0; y < height; ++y)
                for (quint32 x = 0; x < width; ++x)
                    planes[size_t(channel)].push_back(
                        double((x / 4 * 29 + y * 7 + quint32(channel) * 50 + (x * y) % 3) % 256) * scale);
        sPsdFile file = RawFile(row.mode, row.depth, width, height, planes);
        file.resources = row.resources;
        const std::shared_ptr<IImage> image = Load(file.Build());
        ASSERT_TRUE(image);
        // Cuts whole rows out of an RGBA picture of bytes. Row 31, for example, starts at 31 * 37
        // * 4 = 4588.
        const auto bytes = [](const std::shared_ptr<IImage>& picture, quint32 firstRow, quint32 rowCount) {
            const uchar* pixels = static_cast<const uchar*>(picture->GetData()) + firstRow * width * 4;
            return std::vector<uchar>(pixels, pixels + rowCount * width * 4);
        };

        // The first and last rows of blocks of 32: 0 and 31, 32 and 63, then 64 and 69 for the
        // short one. A block that started at the wrong place in the file would differ here.
        for (const quint32 y : {0u, 31u, 32u, 63u, 64u, 69u}) {
            SCOPED_TRACE(y);
            std::vector<Plane> rowPlanes;
            for (const Plane& plane : planes)
                rowPlanes.emplace_back(plane.begin() + y * width, plane.begin() + (y + 1) * width);
            sPsdFile rowFile = RawFile(row.mode, row.depth, width, 1, rowPlanes);
            // The single row needs the same profile, or its colours would be converted differently
            // from those of the whole picture.
            rowFile.resources = row.resources;
            const std::shared_ptr<IImage> rowImage = Load(rowFile.Build());
            ASSERT_TRUE(rowImage);
            EXPECT_EQ(bytes(rowImage, 0, 1), bytes(image, y, 1));
        }

        // The packing helpers write single bytes only, and the reader refuses run-length data at
        // 16 bits.
        if (row.depth != 8)
            continue;
        // Only the image data is replaced. The header and the resources stay, so a difference can
        // come from nothing but the way the rows are stored.
        file.imageData = RunLengthImageData(int(width), planes);
        const std::shared_ptr<IImage> byTable = Load(file.Build());
        ASSERT_TRUE(byTable);
        EXPECT_EQ(bytes(byTable, 0, height), bytes(image, 0, height));
        QByteArray streams;
        for (const Plane& plane : planes) {
            QByteArray samples;
            for (const double value : plane)
                samples += char(quint8(value));
            streams += PackBits(samples);
        }
        file.imageData = RunLengthStreams(row.channelCount, int(height), streams);
        const std::shared_ptr<IImage> asStreams = Load(file.Build());
        ASSERT_TRUE(asStreams);
        EXPECT_EQ(bytes(asStreams, 0, height), bytes(image, 0, height));
        // A stream that ends early is refused, as the reader refuses it.
        file.imageData.chop(1);
        EXPECT_EQ(LoadError(file.Build()).toStdString(), DataError);
    }
}

// Without a profile, 8-bit RGB is taken as it is stored: exactly what lcms2 gives from its sRGB profile to itself.
TEST_F(PsdLoading, RgbWithoutProfileIsWhatSrgbToItselfGives)
{
    // Every value of every channel, against many values of the others.
    constexpr quint32 width = 256, height = 64;
    std::vector<Plane> planes(3);
    std::vector<uchar> stored;
    for (quint32 y = 0; y < height; ++y)
        for (quint32 x = 0; x < width; ++x) {
            // Red takes all 256 values in each row, and green takes them over the 64 rows, up to
            // 63 * 4 + 3 = 255. Blue wraps in the cast, and as 7 is odd it also meets every value
            // once in a row.
            const uchar rgb[3] = {uchar(x), uchar(y * 4 + x % 4), uchar(x * 7 + y * 13)};
            for (int channel = 0; channel < 3; ++channel)
                planes[size_t(channel)].push_back(rgb[channel]);
            stored.insert(stored.end(), rgb, rgb + 3);
        }
    const std::shared_ptr<IImage> image = Load(RawFile(PsdPicture::RGB, 8, width, height, planes).Build());
    ASSERT_TRUE(image);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_8, srgb, TYPE_RGBA_8, INTENT_PERCEPTUAL, 0);
    // Filled with 255 beforehand because lcms2 leaves the extra channel of the output alone unless
    // it is told to copy alpha. The expected pictures are therefore opaque.
    std::vector<uchar> expected(size_t(width) * height * 4, 255);
    cmsDoTransform(transform, stored.data(), expected.data(), width * height);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    const uchar* pixels = static_cast<const uchar*>(image->GetData());
    EXPECT_EQ(std::vector<uchar>(pixels, pixels + expected.size()), expected);
}
