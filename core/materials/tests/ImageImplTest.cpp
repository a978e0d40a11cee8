/*
 * Pins down how ImageImpl stores, reads, samples and converts pixels, for byte and float
 * components in gray, RGB and RGBA layouts. The tests write through SetPixel or straight into the
 * buffer from GetData, then compare the raw components, gathered by Stored, or the colours that
 * GetPixel and Sample return. Both views matter, because byte storage clamps and truncates while
 * float storage keeps values as given. The later tests cover ownership on copy and swap, and the
 * exceptions for an unknown format or a refused size.
 */
#include "materials/ImageImpl.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();
// 127 and 76 bytes as they read back.
constexpr float Byte127 = 0.498039f;
// 76 / 255 = 0.2980392, so six digits are close enough for the default tolerance of ExpectNear.
constexpr float Byte76 = 0.298039f;

// Compares channel by channel so that a failure names the channel. A NaN in the actual colour
// fails, since its difference is never within the tolerance.
void ExpectNear(const glm::vec4& actual, const glm::vec4& expected, float tolerance = 1e-6f)
{
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(actual[channel], expected[channel], tolerance) << "channel " << channel;
}

// The components of the whole buffer, as stored.
std::vector<float> Stored(ImageImpl& image)
{
    // Each factor is widened before multiplying, so the product is not formed in int.
    const size_t count =
        size_t(image.GetWidth()) * size_t(image.GetHeight()) * size_t(ImageImpl::GetNumChannels(image.GetFormat()));
    std::vector<float> components;
    if (image.GetDataType() == IImage::Float) {
        const auto* data = static_cast<const float*>(image.GetData());
        components.assign(data, data + count);
    } else {
        // Bytes are widened to float without loss, which lets one table of expected floats serve
        // both data types and be compared exactly.
        const auto* data = static_cast<const uint8_t*>(image.GetData());
        components.assign(data, data + count);
    }
    return components;
}

} // namespace

TEST(ImageImplTest, PixelsAreStoredAndReadByTheRulesOfTheirLayout)
{
    struct sCase
    {
        const char* name;
        IImage::eFormat format;
        IImage::eDataType type;
        // When false, the pixel is left as the constructor filled it and the colour is not used.
        bool write;
        glm::vec4 colour;
        std::vector<float> stored; // of pixel (0, 0)
        // A layout without alpha reads back as opaque, and gray is repeated in red, green and
        // blue. Half shows the byte path: 0.5 * 255 = 127.5 is stored as 127 and read as 127 /
        // 255. Red in gray gives 0.2989 * 255 = 76.2, stored as 76.
        glm::vec4 read;
    };
    // clang-format off
    const sCase cases[] = {
        {"NewByteRgbaIsOpaqueWhite", IImage::RGBA, IImage::Byte, false, {}, {255, 255, 255, 255}, {1, 1, 1, 1}},
        {"NewByteGrayIsWhite", IImage::Gray, IImage::Byte, false, {}, {255}, {1, 1, 1, 1}},
        {"NewFloatRgbaIsOne", IImage::RGBA, IImage::Float, false, {}, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"NewFloatRgbIsOne", IImage::RGB, IImage::Float, false, {}, {1, 1, 1}, {1, 1, 1, 1}},
        {"HalfTruncatesTo127", IImage::RGBA, IImage::Byte, true, {0.5f, 0.5f, 0.5f, 0.5f},
         {127, 127, 127, 127}, {Byte127, Byte127, Byte127, Byte127}},
        {"ByteRgbClampsAndIgnoresAlpha", IImage::RGB, IImage::Byte, true, {2.0f, -1.0f, 0.5f, 0.25f},
         {255, 0, 127}, {1, 0, Byte127, 1}},
        {"NaNStoresByteZero", IImage::RGBA, IImage::Byte, true, {NaN, 1.0f, 0.0f, NaN},
         {0, 255, 0, 0}, {0, 1, 0, 0}},
        {"FloatRgbStoresUnclamped", IImage::RGB, IImage::Float, true, {2.0f, -1.0f, 0.5f, 0.25f},
         {2, -1, 0.5f}, {2, -1, 0.5f, 1}},
        {"FloatRgbaStoresUnclamped", IImage::RGBA, IImage::Float, true, {3.0f, 0.0f, -2.0f, 7.0f},
         {3, 0, -2, 7}, {3, 0, -2, 7}},
        {"RedInByteGrayIs76", IImage::Gray, IImage::Byte, true, {1, 0, 0, 1},
         {76}, {Byte76, Byte76, Byte76, 1}},
        {"RedInFloatGrayIsItsWeight", IImage::Gray, IImage::Float, true, {1, 0, 0, 0.5f},
         {0.2989f}, {0.2989f, 0.2989f, 0.2989f, 1}},
        {"WhiteInByteGrayIs254", IImage::Gray, IImage::Byte, true, {1, 1, 1, 1},
         {254}, {254 / 255.0f, 254 / 255.0f, 254 / 255.0f, 1}},
    };
    // clang-format on
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        ImageImpl image(1, 1, row.format, row.type);
        if (row.write)
            image.SetPixel(0, 0, row.colour);
        EXPECT_EQ(Stored(image), row.stored);
        ExpectNear(image.GetPixel(0, 0), row.read);
        // GetPixelRGB has no alpha, so the expected one is added to reuse the same comparison; the
        // three getters must agree on a pixel.
        ExpectNear(glm::vec4(image.GetPixelRGB(0, 0), row.read.a), row.read);
        EXPECT_NEAR(image.GetAlpha(0, 0), row.read.a, 1e-6f);
    }
}

TEST(ImageImplTest, EveryPixelOfANewPictureIsFilled)
{
    // Width and height differ in both pictures, so a fill that mixed them up or stopped after one
    // row would leave components wrong.
    ImageImpl bytes(3, 2, IImage::RGBA, IImage::Byte);
    ImageImpl floats(2, 3, IImage::Gray, IImage::Float);
    for (float component : Stored(bytes))
        EXPECT_EQ(component, 255.0f);
    for (float component : Stored(floats))
        EXPECT_EQ(component, 1.0f);
    EXPECT_EQ(bytes.GetPixel(2, 1), glm::vec4(1.0f));
}

TEST(ImageImplTest, BytesSurviveAReadAndWriteExceptGrayWhichLosesOneStep)
{
    for (IImage::eFormat format : {IImage::Gray, IImage::RGB, IImage::RGBA}) {
        SCOPED_TRACE(format);
        ImageImpl image(256, 1, format, IImage::Byte);
        const int channelCount = ImageImpl::GetNumChannels(format);
        // This pointer is kept through the SetPixel calls below, which write into the same buffer.
        auto* data = static_cast<uint8_t*>(image.GetData());
        for (int value = 0; value < 256; ++value) {
            for (int channel = 0; channel < channelCount; ++channel)
                data[value * channelCount + channel] = uint8_t(value);
            // Column number and byte value are the same, so each of the 256 values gets its own
            // pixel and makes one round trip through float.
            image.SetPixel(value, 0, image.GetPixel(value, 0));
        }
        for (int value = 0; value < 256; ++value) {
            // Gray is weighted again on writing, and the weights add up to slightly less than one.
            // The result falls just below the byte it came from and truncation takes it one down,
            // so 200 becomes 199. Zero has nothing to lose and stays zero.
            const int expected = format == IImage::Gray && value > 0 ? value - 1 : value;
            for (int channel = 0; channel < channelCount; ++channel)
                ASSERT_EQ(data[value * channelCount + channel], expected) << "value " << value;
        }
    }
}

TEST(ImageImplTest, SampleBlendsTheFourNearestTexelsWrappingOrClamping)
{
    // Two texels side by side; the sample's position says which it reads and in what share.
    const glm::vec4 left(0.0f, 0.2f, 0.4f, 1.0f);
    // The two colours differ in every channel, alpha included, so a wrong share shows in each of
    // them.
    const glm::vec4 right(1.0f, 0.6f, 0.8f, 0.5f);
    ImageImpl image(2, 1, IImage::RGBA, IImage::Float);
    image.SetPixel(0, 0, left);
    image.SetPixel(1, 0, right);

    struct sCase
    {
        const char* name;
        float u;
        float v;
        bool clamp;
        // The sample position is x = u * width - 0.5, and its fraction is the share of the
        // right-hand neighbour. For u = 1.7, x = 2.9 lies between columns 2 and 3, which wrap to 0
        // and 1: a tenth of left and nine tenths of right. For u = -0.3, x = -1.1 lies between
        // columns -2 and -1, which wrap to the same pair.
        glm::vec4 expected;
    };
    // A NaN or infinite coordinate in either direction gives zero in all channels, whichever way
    // the edges are treated.
    const glm::vec4 zero(0.0f);
    // The picture is one row high, so any finite v reads that row and the expected colour depends
    // on u alone. In the far rows, neighbouring floats near 6e9 are 512 apart, so rounding x to
    // float would lose the half that makes the blend even.
    const sCase cases[] = {
        {"RightTexelCentreWrapping", 0.75f, 0.5f, false, right},
        {"RightTexelCentreClamping", 0.75f, 0.5f, true, right},
        {"LeftTexelCentre", 0.25f, 0.5f, true, left},
        {"BetweenTheCentres", 0.5f, 0.5f, true, 0.5f * left + 0.5f * right},
        {"RightEdgeWrapsHalfAndHalf", 1.0f, 0.5f, false, 0.5f * left + 0.5f * right},
        {"RightEdgeClampsToTheLastColumn", 1.0f, 1.0f, true, right},
        {"LeftEdgeWrapsHalfAndHalf", 0.0f, 0.0f, false, 0.5f * left + 0.5f * right},
        {"LeftEdgeClampsToTheFirstColumn", 0.0f, 0.5f, true, left},
        {"BeyondTheRightWraps", 1.7f, 0.5f, false, 0.1f * left + 0.9f * right},
        {"BeyondTheRightClamps", 1.7f, 0.5f, true, right},
        {"BeyondTheLeftWraps", -0.3f, 0.5f, false, 0.1f * left + 0.9f * right},
        {"BeyondTheLeftClamps", -0.3f, 0.5f, true, left},
        // Past the range of int: x = 6e9 - 0.5 lies between an odd and an even column.
        {"FarBeyondWraps", 3.0e9f, -7.0e30f, false, 0.5f * left + 0.5f * right},
        {"FarBeyondClamps", 3.0e9f, -7.0e30f, true, right},
        {"NaNU", NaN, 0.5f, true, zero},
        {"NaNV", 0.5f, NaN, false, zero},
        {"InfiniteU", Infinity, 0.5f, false, zero},
        {"NegativeInfiniteV", 0.5f, -Infinity, true, zero},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        const glm::vec4 sample = image.Sample(row.u, row.v, row.clamp, row.clamp);
        ExpectNear(sample, row.expected);
        // The colour-only and alpha-only samplers are held to the full sample rather than to the
        // table, so the three cannot drift apart.
        ExpectNear(glm::vec4(image.SampleRGB(row.u, row.v, row.clamp, row.clamp), sample.a), sample);
        EXPECT_EQ(image.SampleAlpha(row.u, row.v, row.clamp, row.clamp), sample.a);
    }
    // Exactly, not merely close: texel centres read the texel itself.
    EXPECT_EQ(image.Sample(0.75f, 0.5f, false, false), right);
    EXPECT_EQ(image.Sample(0.75f, 0.5f, true, true), right);
}

TEST(ImageImplTest, SampleMapsTheTopOfThePictureToRowZero)
{
    ImageImpl image(1, 2, IImage::Gray, IImage::Float);
    image.SetPixel(0, 0, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    image.SetPixel(0, 1, glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // The vertical axis is flipped: with two rows, v = 0.75 gives (1 - 0.75) * 2 - 0.5 = 0, the
    // centre of row 0, and v = 0.25 gives row 1. Red was written to row 0, so its gray weight
    // identifies the row.
    EXPECT_EQ(image.Sample(0.5f, 0.75f, true, true).r, 0.2989f);
    EXPECT_EQ(image.Sample(0.5f, 0.25f, true, true).r, 0.0f);
}

TEST(ImageImplTest, UnpremultiplyDividesColourByAlphaWhereAlphaIsBetweenZeroAndOne)
{
    ImageImpl floats(3, 1, IImage::RGBA, IImage::Float);
    floats.SetPixel(0, 0, {0.25f, 0.25f, 0.25f, 0.5f});
    // Zero alpha must leave the colour alone, since dividing by it would give infinities.
    floats.SetPixel(1, 0, {0.25f, 0.5f, 0.75f, 0.0f});
    // A colour above one with full alpha shows that opaque float pixels are not clamped on the
    // way.
    floats.SetPixel(2, 0, {2.0f, 0.5f, 0.75f, 1.0f});
    floats.Unpremultiply();
    EXPECT_EQ(floats.GetPixel(0, 0), glm::vec4(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(floats.GetPixel(1, 0), glm::vec4(0.25f, 0.5f, 0.75f, 0.0f));
    EXPECT_EQ(floats.GetPixel(2, 0), glm::vec4(2.0f, 0.5f, 0.75f, 1.0f));

    // Bytes go through the byte rule again: 0.8 / 0.498039 clamps to 1.
    ImageImpl bytes(1, 1, IImage::RGBA, IImage::Byte);
    bytes.SetPixel(0, 0, {0.8f, 0.2f, 0.0f, 0.5f});
    bytes.Unpremultiply();
    // The stored bytes before the call are 204, 51, 0 and 127. Green becomes 51 / 127 * 255 =
    // 102.4 and truncates to 102, while alpha keeps its 127.
    EXPECT_EQ(Stored(bytes), (std::vector<float>{255, 102, 0, 127}));
}

TEST(ImageImplTest, PremultipliedBytesEqualTheProductTakenThroughPixels)
{
    // Every colour byte with every alpha byte, in place and into another picture.
    ImageImpl source(256, 256, IImage::RGBA, IImage::Byte);
    auto* bytes = static_cast<uint8_t*>(source.GetData());
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 256; ++c) {
            // The row is the alpha and the column the colour, four bytes to a pixel.
            uint8_t* pixel = bytes + (a * 256 + c) * 4;
            pixel[0] = uint8_t(c);
            pixel[1] = uint8_t(255 - c);
            pixel[2] = uint8_t(c / 2);
            pixel[3] = uint8_t(a);
        }
    }
    ImageImpl expected(256, 256, IImage::RGBA, IImage::Byte);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const glm::vec4 colour = source.GetPixel(x, y);
            // This is the reference result: multiply as floats, then let SetPixel clamp and
            // truncate. The byte routine has to match it exactly, with no tolerance of one step.
            expected.SetPixel(x, y, glm::vec4(glm::vec3(colour) * colour.a, colour.a));
        }
    }
    ImageImpl target(256, 256, IImage::RGBA, IImage::Byte);
    // The last argument counts pixels, not bytes. This call has to come before the one in place,
    // which overwrites the source.
    PremultiplyRGBABytes(bytes, static_cast<uint8_t*>(target.GetData()), 256 * 256);
    EXPECT_EQ(std::memcmp(target.GetData(), expected.GetData(), 256 * 256 * 4), 0);
    // Source and destination are the same buffer here, so alpha must still be intact when the
    // colours of its pixel are computed.
    PremultiplyRGBABytes(bytes, bytes, 256 * 256);
    EXPECT_EQ(std::memcmp(source.GetData(), expected.GetData(), 256 * 256 * 4), 0);
}

TEST(ImageImplTest, CopyingConstructorsTakeTheirOwnCopy)
{
    uint8_t bytes[] = {10, 20, 30, 40, 50, 60};
    ImageImpl fromBytes(2, 1, IImage::RGB, bytes);
    // Changing the caller's array after construction would show up in the picture if it had kept
    // the pointer.
    bytes[0] = 99;
    EXPECT_EQ(fromBytes.GetDataType(), IImage::Byte);
    EXPECT_EQ(Stored(fromBytes), (std::vector<float>{10, 20, 30, 40, 50, 60}));

    float floats[] = {0.5f, 2.0f};
    ImageImpl fromFloats(1, 2, IImage::Gray, floats);
    floats[0] = 0.0f;
    EXPECT_EQ(fromFloats.GetDataType(), IImage::Float);
    EXPECT_EQ(Stored(fromFloats), (std::vector<float>{0.5f, 2.0f}));
}

TEST(ImageImplTest, SwapExchangesEverythingButIdentity)
{
    ImageImpl first(2, 3, IImage::Gray, IImage::Byte);
    first.SetFileName("first.png");
    ImageImpl second(4, 1, IImage::RGBA, IImage::Float);
    second.SetPixel(3, 0, {0.5f, 2.0f, 3.0f, 4.0f});
    // Remembered so that the swap can be shown to hand over the buffer itself instead of copying
    // pixels.
    const void* secondPixels = second.GetData();

    first.Swap(second);

    EXPECT_EQ(first.GetWidth(), 4);
    EXPECT_EQ(first.GetHeight(), 1);
    EXPECT_EQ(first.GetFormat(), IImage::RGBA);
    EXPECT_EQ(first.GetDataType(), IImage::Float);
    EXPECT_EQ(first.GetData(), secondPixels);
    EXPECT_EQ(first.GetPixel(3, 0), glm::vec4(0.5f, 2.0f, 3.0f, 4.0f));
    EXPECT_TRUE(first.GetFileName().isEmpty());
    EXPECT_EQ(second.GetWidth(), 2);
    EXPECT_EQ(second.GetFormat(), IImage::Gray);
    EXPECT_EQ(second.GetFileName(), "first.png");
    // The last pixel of the former first picture is still the white it was created with, so its
    // buffer moved along with its size and format.
    EXPECT_EQ(second.GetPixel(1, 2), glm::vec4(1.0f));
}

TEST(ImageImplTest, GetNumChannelsRefusesAnUnknownFormat)
{
    EXPECT_EQ(ImageImpl::GetNumChannels(IImage::Gray), 1);
    EXPECT_EQ(ImageImpl::GetNumChannels(IImage::RGB), 3);
    EXPECT_EQ(ImageImpl::GetNumChannels(IImage::RGBA), 4);
    try {
        // The cast makes a value that is none of the three formats above.
        ImageImpl::GetNumChannels(IImage::eFormat(3));
        FAIL() << "no exception";
    } catch (const InvalidParameterException& error) {
        // The expected text is built by the same exception class, so this checks the arguments
        // passed to it and not the wording around them.
        EXPECT_EQ(error.GetErrorText(),
                  InvalidParameterException("GetNumChannels()", "fmt", "Unsupported format").GetErrorText());
    }
}

TEST(ImageImplTest, SizesBeyondTheLimitsAreRefusedBeforeAllocating)
{
    struct sCase
    {
        const char* name;
        int width;
        int height;
        IImage::eFormat format;
        IImage::eDataType type;
        const char* error;
    };
    // 20000 * 20000 * 4 is 1.6 billion, which still fits an int, but as floats it takes 6.4
    // billion bytes. In the last row each side is within its limit, yet the product is 2^32, which
    // would wrap to zero in 32 bits. The messages quote the sizes as requested, even when zero or
    // negative.
    const sCase cases[] = {
        {"FourHundredMillionFloatPixels", 20000, 20000, IImage::RGBA, IImage::Float,
         "Unable to allocate 20000x20000x4 floats of memory"},
        {"ZeroWidth", 0, 10, IImage::RGB, IImage::Byte, "Unable to allocate 0x10x3 bytes of memory"},
        {"NegativeHeight", 10, -1, IImage::Gray, IImage::Byte, "Unable to allocate 10x-1x1 bytes of memory"},
        {"SideOverTheLimit", 65537, 1, IImage::Gray, IImage::Float, "Unable to allocate 65537x1x1 floats of memory"},
        {"ElementCountPastInt", 65536, 65536, IImage::Gray, IImage::Byte,
         "Unable to allocate 65536x65536x1 bytes of memory"},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            // The constructor itself has to throw; reaching the next line is the failure, and the
            // loop then goes on to the other sizes.
            ImageImpl image(row.width, row.height, row.format, row.type);
            ADD_FAILURE() << "no exception";
        } catch (const OutOfMemoryException& error) {
            EXPECT_EQ(error.GetErrorText(), row.error);
        }
    }
    // The largest side is still accepted.
    EXPECT_EQ(ImageImpl(65536, 1, IImage::Gray, IImage::Byte).GetWidth(), 65536);
}
