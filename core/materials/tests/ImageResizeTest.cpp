/*
 * Checks ImageManager's resizing against a slow reference that applies the same resampling
 * formulas in double precision. The reference makes two passes, along rows and along columns,
 * starting with the direction of the larger scale and storing each result in the picture's own
 * precision before the next pass reads it. One test compares all filters with it for equality; the
 * others pin down results that can be worked out by hand: averaging, repetition, clamping,
 * symmetry, conversion and refusals. Source and target are compared as flat lists of components,
 * so channel count and storage type have to be settled before pixels are read.
 */
#include "materials/ImageManager.h"

#include "RecordingLog.h"
#include "TestObjectsFactory.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Filter = IImageManager::eResizeFilter;

// Tests that cover every filter loop over this list, so a new filter is tested only once it is
// added here. It also needs a kernel and a support in the reference below.
const Filter AllFilters[] = {IImageManager::Point,    IImageManager::Box,        IImageManager::Triangle,
                             IImageManager::Cubic,    IImageManager::Hann,       IImageManager::Hamming,
                             IImageManager::Blackman, IImageManager::Gaussian,   IImageManager::Quadratic,
                             IImageManager::BSpline,  IImageManager::CatmullRom, IImageManager::Mitchell,
                             IImageManager::Lanczos3, IImageManager::Sinc};

// Zero beyond their support.
const Filter CutOffFilters[] = {IImageManager::Point,      IImageManager::Box,       IImageManager::Triangle,
                                IImageManager::Cubic,      IImageManager::Quadratic, IImageManager::BSpline,
                                IImageManager::CatmullRom, IImageManager::Mitchell,  IImageManager::Lanczos3};

// Whatever is neither Gray nor RGB counts as four channels.
int ChannelCount(IImage::eFormat format)
{
    return format == IImage::Gray ? 1 : format == IImage::RGB ? 3 : 4;
}

// Stored components widened to double.
std::vector<double> Values(IImage& picture)
{
    // Each factor is widened before multiplying, so the product is not formed in int.
    const size_t count =
        size_t(picture.GetWidth()) * size_t(picture.GetHeight()) * size_t(ChannelCount(picture.GetFormat()));
    std::vector<double> values(count);
    for (size_t index = 0; index < count; ++index) {
        // Anything but Float is read as bytes, so a picture of another type must not be passed in.
        values[index] = picture.GetDataType() == IImage::Float
                            ? double(static_cast<const float*>(picture.GetData())[index])
                            : double(static_cast<const uint8_t*>(picture.GetData())[index]);
    }
    return values;
}

// The resampling as plainly stated: the window of every target index recomputed for every line, kernels as their
// formulas read, all in double, no shortcut.
struct sReferencePicture
{
    int width;
    int height;
    int channelCount;
    bool bytes;
    std::vector<double> values;

    // Components are interleaved row by row: with width 4 and 3 channels, At(1, 2, 0) is element
    // (2 * 4 + 1) * 3 = 27. Nothing checks the range.
    double& At(int x, int y, int channel) { return values[(size_t(y) * width + x) * channelCount + channel]; }
};

double ReferenceSinc(double x)
{
    // sin(x)/x tends to 1 at zero, where the division itself would give 0/0.
    return x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
}

// The weight of a sample at distance x from the target's centre, counted in source pixels, or in
// stretched ones when shrinking. Weights need not sum to one, since the pass divides by their sum.
double ReferenceKernel(Filter filter, double x)
{
    const double t = std::fabs(x);
    switch (filter) {
    case IImageManager::Point:
    case IImageManager::Box:
        // Half open, so a sample exactly halfway between two centres counts for one side and not
        // for both.
        return -0.5 <= x && x < 0.5 ? 1.0 : 0.0;
    case IImageManager::Triangle:
        return t < 1.0 ? 1.0 - t : 0.0;
    case IImageManager::Cubic:
        return t < 1.0 ? 2.0 * t * t * t - 3.0 * t * t + 1.0 : 0.0;
    case IImageManager::Hann:
        // The cosine kernels do not end at their support: this one is 0 at distance 1 but rises to
        // 1 again at 2. Only the window chosen by the pass keeps such samples out.
        return 0.5 + 0.5 * std::cos(M_PI * x);
    case IImageManager::Hamming:
        return 0.54 + 0.46 * std::cos(M_PI * x);
    case IImageManager::Blackman:
        return 0.42 + 0.5 * std::cos(M_PI * x) + 0.08 * std::cos(2.0 * M_PI * x);
    case IImageManager::Gaussian:
        // The leading factor cancels, apart from rounding, when the weights are divided by their
        // sum.
        return 0.7978845608028654 * std::exp(-2.0 * x * x);
    case IImageManager::Quadratic:
        return t < 0.5 ? 0.75 - t * t : t < 1.5 ? 0.5 * (t - 1.5) * (t - 1.5) : 0.0;
    case IImageManager::BSpline:
        // Both pieces give 1/6 at distance 1, so the curve has no jump. At the centre it is 2/3
        // rather than 1, so this kernel blurs even at scale one: a lone 255 becomes 170.
        return t < 1.0 ? 0.5 * t * t * t - t * t + 2.0 / 3.0 : t < 2.0 ? (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0 : 0.0;
    case IImageManager::CatmullRom:
        // Negative between 1 and 2, for instance -0.0625 at 1.5. Such lobes sharpen edges and push
        // results outside the range of the input.
        return t < 1.0   ? 1.5 * t * t * t - 2.5 * t * t + 1.0
               : t < 2.0 ? -0.5 * t * t * t + 2.5 * t * t - 4.0 * t + 2.0
                         : 0.0;
    case IImageManager::Mitchell:
        return t < 1.0   ? (7.0 * t * t * t - 12.0 * t * t + 16.0 / 3.0) / 6.0
               : t < 2.0 ? (-(7.0 / 3.0) * t * t * t + 12.0 * t * t - 20.0 * t + 32.0 / 3.0) / 6.0
                         : 0.0;
    case IImageManager::Lanczos3:
        return t < 3.0 ? ReferenceSinc(x) * ReferenceSinc(x / 3.0) : 0.0;
    case IImageManager::Sinc:
        // Has no end of its own; the support of 4 cuts it off.
        return ReferenceSinc(x);
    }
    // An unknown filter weighs everything with zero.
    return 0.0;
}

double ReferenceSupport(Filter filter)
{
    // Indexed by the numeric value of the filter, so the entries have to keep the order of the
    // enumeration. Point has support 0, which the pass raises to half a pixel.
    const double supports[] = {0.0, 0.5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.25, 1.5, 2.0, 2.0, 2.0, 3.0, 4.0};
    return supports[filter];
}

// One pass along rows (alongRows) or columns.
sReferencePicture ReferencePass(sReferencePicture& source, int targetLength, double scale, Filter filter,
                                bool alongRows)
{
    // The copy brings the channel count, the byte flag and the length that this pass leaves alone.
    // The new length and cleared values follow.
    sReferencePicture target = source;
    (alongRows ? target.width : target.height) = targetLength;
    target.values.assign(size_t(target.width) * target.height * target.channelCount, 0.0);
    const int sourceLength = alongRows ? source.width : source.height;
    const int lineCount = alongRows ? source.height : source.width;

    // When shrinking, the kernel is stretched so that it covers all source pixels falling into one
    // target pixel: at scale 0.5, e is 2 and Triangle reaches 2 pixels to each side. When
    // enlarging, e stays 1.
    double e = std::max(1.0, 1.0 / scale);
    double r = std::max(0.5, e * ReferenceSupport(filter));
    // A radius of half a pixel takes only the nearest sample, so the stretch is dropped as well.
    // This happens for Point at every scale and for Box when not shrinking.
    if (r <= 0.5) {
        r = 0.5;
        e = 1.0;
    }
    // Widens the window slightly, so that rounding cannot drop a sample lying exactly on its edge.
    r = r + 0.0000001;
    for (int o = 0; o < targetLength; ++o) {
        // The centre of target pixel o in source coordinates. Halving 4 pixels with Box gives c =
        // 1 and r just above 1 for o = 0, so start is 0 and stop is 2; for o = 1, c is 3 and the
        // window is 2 to 4.
        const double c = (o + 0.5) / scale;
        // stop is exclusive. Both ends are cut to the source, so pixels near the border get fewer
        // samples.
        const int stop = std::min(sourceLength, int(c + r + 0.5));
        const int start = std::max(0, int(c - r + 0.5));
        std::vector<double> weights;
        double sum = 0.0;
        for (int i = start; i < stop; ++i) {
            // i + 0.5 is the centre of source pixel i. In the halving example the distances are
            // -0.25 and 0.25, and each weight is 1 / 2.
            weights.push_back(ReferenceKernel(filter, (i - c + 0.5) / e) / e);
            sum += weights.back();
        }
        // Makes up for samples cut off at the border. Doubling with Triangle, target 0 keeps one
        // sample of weight 0.75, which becomes 1; otherwise the edge would darken. A zero sum is
        // left alone to avoid the division, and a sum of one needs none.
        if (sum != 0.0 && sum != 1.0) {
            for (double& weight : weights)
                weight = weight / sum;
        }
        for (int line = 0; line < lineCount; ++line) {
            for (int channel = 0; channel < source.channelCount; ++channel) {
                double acc = 0.0;
                for (int i = start; i < stop; ++i) {
                    const double value = alongRows ? source.At(i, line, channel) : source.At(line, i, channel);
                    acc += weights[size_t(i - start)] * value;
                }
                // Rounds to float, as a float picture stores the value. The second pass reads this
                // rounded number, so keeping the full double would break the exact comparison.
                double stored = double(float(acc));
                if (source.bytes) {
                    // Adding a half and cutting off the fraction rounds to the nearest, halves up:
                    // 10.5 becomes 11. Clamping comes before the conversion, so -3 ends as 0 and
                    // 300 as 255.
                    double rounded = acc + 0.5;
                    if (rounded < 0.0)
                        rounded = 0.0;
                    if (rounded > 255.0)
                        rounded = 255.0;
                    stored = double(int(rounded));
                }
                (alongRows ? target.At(o, line, channel) : target.At(line, o, channel)) = stored;
            }
        }
    }
    return target;
}

sReferencePicture ReferenceResize(IImage& source, int width, int height, Filter filter)
{
    sReferencePicture picture{source.GetWidth(), source.GetHeight(), ChannelCount(source.GetFormat()),
                              source.GetDataType() == IImage::Byte, Values(source)};
    const double sx = double(width) / source.GetWidth();
    const double sy = double(height) / source.GetHeight();
    // The order matters because the picture between the passes is already rounded. Going from 40x6
    // to 101x23, sx is about 2.5 and sy about 3.8, so columns come first. Equal scales start with
    // rows.
    if (sx >= sy) {
        sReferencePicture between = ReferencePass(picture, width, sx, filter, true);
        return ReferencePass(between, height, sy, filter, false);
    }
    sReferencePicture between = ReferencePass(picture, height, sy, filter, false);
    return ReferencePass(between, width, sx, filter, true);
}

class ImageResizeTest : public ::testing::Test
{
protected:
    std::shared_ptr<IImage> Picture(int width, int height, IImage::eFormat format, IImage::eDataType type,
                                    const std::vector<double>& components)
    {
        // CreateImage sets the size and a fill. Fewer components than the picture holds leave the
        // rest at that fill; more would write past its end.
        std::shared_ptr<IImage> picture = m_manager.CreateImage(width, height, format, type);
        for (size_t index = 0; index < components.size(); ++index) {
            if (type == IImage::Float)
                static_cast<float*>(picture->GetData())[index] = float(components[index]);
            else
                static_cast<uint8_t*>(picture->GetData())[index] = uint8_t(components[index]);
        }
        return picture;
    }

    // Floats range from -0.25 to 1.25, so values outside 0 to 1 take part too. The caller's
    // generator moves on with each call, and its fixed seed repeats the same pictures on every
    // run.
    std::shared_ptr<IImage> RandomPicture(int width, int height, IImage::eFormat format, IImage::eDataType type,
                                          std::mt19937& random)
    {
        std::vector<double> components(size_t(width) * height * ChannelCount(format));
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_real_distribution<float> value(-0.25f, 1.25f);
        for (double& component : components)
            component = type == IImage::Byte ? double(byte(random)) : double(value(random));
        return Picture(width, height, format, type, components);
    }

    // Asks for the source's own format and type, so no conversion mixes into the result.
    std::shared_ptr<IImage> Resize(std::shared_ptr<IImage> source, int width, int height, Filter filter)
    {
        return m_manager.ResizeImage(source, width, height, source->GetFormat(), source->GetDataType(), filter);
    }

    TestObjectsFactory m_factory;
    RecordingLog m_log;
    ImageManager m_manager{&m_factory, &m_log, false};
};

} // namespace

// Keeps the optimised passes to the letter of the plain one, bytes and floats alike.
TEST_F(ImageResizeTest, EveryFilterGivesExactlyWhatThePlainPassGives)
{
    struct sCase
    {
        const char* name;
        int sourceWidth;
        int sourceHeight;
        int width;
        int height;
        IImage::eFormat format;
        IImage::eDataType type;
    };
    // clang-format off
    const sCase cases[] = {
        {"Shrinking", 23, 17, 7, 5, IImage::RGBA, IImage::Byte},
        {"ShrinkingFloats", 23, 17, 9, 4, IImage::RGB, IImage::Float},
        {"Enlarging", 5, 4, 17, 11, IImage::RGBA, IImage::Float},
        {"EnlargingGray", 4, 3, 13, 10, IImage::Gray, IImage::Byte},
        {"ShrinkingWidthEnlargingHeight", 19, 4, 6, 15, IImage::RGB, IImage::Byte},
        {"EnlargingWidthShrinkingHeight", 3, 21, 10, 4, IImage::RGBA, IImage::Float},
        {"OnePixelSource", 1, 1, 5, 3, IImage::RGBA, IImage::Byte},
        {"OnePixelTarget", 11, 9, 1, 1, IImage::Gray, IImage::Float},
        {"OneRowIntoOneColumn", 8, 1, 1, 6, IImage::RGB, IImage::Byte},
        // Wider than one block of the rows pass and taller than one group of its rows, with a remainder in both.
        {"ShrinkingWide", 283, 45, 71, 11, IImage::RGBA, IImage::Byte},
        {"ShrinkingWideGray", 190, 23, 67, 9, IImage::Gray, IImage::Byte},
        {"EnlargingWideByColumnsFirst", 40, 6, 101, 23, IImage::RGB, IImage::Byte},
        {"ShrinkingWideFloats", 150, 31, 37, 7, IImage::RGBA, IImage::Float},
    };
    // clang-format on
    std::mt19937 random(106);
    for (const sCase& row : cases) {
        // One source serves all filters of a row, and the reference reads that same picture, so
        // the expected values do not depend on what the generator produced.
        const std::shared_ptr<IImage> source =
            RandomPicture(row.sourceWidth, row.sourceHeight, row.format, row.type, random);
        for (Filter filter : AllFilters) {
            SCOPED_TRACE(testing::Message() << row.name << " filter " << filter);
            const std::shared_ptr<IImage> resized = Resize(source, row.width, row.height, filter);
            // The size has to be right before the value lists can be compared position by
            // position.
            ASSERT_EQ(resized->GetWidth(), row.width);
            ASSERT_EQ(resized->GetHeight(), row.height);
            // Compared for equality without a tolerance, so even a different order of rounding in
            // the manager would show.
            const sReferencePicture expected = ReferenceResize(*source, row.width, row.height, filter);
            // Floats compare as stored: the reference holds each float widened to double.
            EXPECT_EQ(Values(*resized), expected.values);
        }
    }
}

TEST_F(ImageResizeTest, BoxHalvingAveragesPairsRoundingHalvesUp)
{
    // The pairs average to 10.5 and 127.5, which are stored as 11 and 128.
    const std::shared_ptr<IImage> row = Picture(4, 1, IImage::Gray, IImage::Byte, {10, 11, 0, 255});
    EXPECT_EQ(Values(*Resize(row, 2, 1, IImageManager::Box)), (std::vector<double>{11, 128}));
}

TEST_F(ImageResizeTest, PointEnlargementRepeatsPixels)
{
    std::mt19937 random(3);
    const std::shared_ptr<IImage> source = RandomPicture(2, 3, IImage::RGBA, IImage::Byte, random);
    const std::shared_ptr<IImage> enlarged = Resize(source, 6, 6, IImageManager::Point);
    for (int y = 0; y < 6; ++y) {
        // The scales are 3 across and 2 down, so each source pixel fills a block 3 wide and 2
        // high: x = 2 still reads column 0, x = 3 reads column 1.
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(enlarged->GetPixel(x, y), source->GetPixel(x / 3, y / 2)) << x << "," << y;
    }
}

TEST_F(ImageResizeTest, AUniformPictureStaysUniformUnderCutOffFilters)
{
    std::vector<double> components;
    for (int pixel = 0; pixel < 9 * 7; ++pixel)
        components.insert(components.end(), {200, 100, 50, 255});
    const std::shared_ptr<IImage> uniform = Picture(9, 7, IImage::RGBA, IImage::Byte, components);
    for (Filter filter : CutOffFilters) {
        // Each size shrinks one direction and enlarges the other, so 4x13 starts with the columns
        // and 20x3 with the rows.
        for (const QSize size : {QSize(4, 13), QSize(20, 3)}) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << " into " << size.width() << "x" << size.height());
            const std::shared_ptr<IImage> resized = Resize(uniform, size.width(), size.height(), filter);
            const std::vector<double> values = Values(*resized);
            // Walks pixel by pixel, four components at a time. The channels differ, so a value
            // taken from a neighbouring channel would show up.
            for (size_t index = 0; index < values.size(); index += 4)
                ASSERT_EQ(std::vector<double>(values.begin() + long(index), values.begin() + long(index) + 4),
                          (std::vector<double>{200, 100, 50, 255}));
        }
    }
}

TEST_F(ImageResizeTest, NegativeLobesClampBytesAndOvershootInFloats)
{
    // A hard edge between 0 and 1, where the negative lobes swing below the low side and above the
    // high side. The byte picture holds the same edge as 0 and 255.
    const std::vector<double> step = {0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<double> byteStep;
    for (double value : step)
        byteStep.push_back(value * 255.0);
    const std::shared_ptr<IImage> floats = Picture(8, 1, IImage::Gray, IImage::Float, step);
    const std::shared_ptr<IImage> bytes = Picture(8, 1, IImage::Gray, IImage::Byte, byteStep);
    for (Filter filter :
         {IImageManager::CatmullRom, IImageManager::Mitchell, IImageManager::Lanczos3, IImageManager::Sinc}) {
        SCOPED_TRACE(testing::Message() << "filter " << filter);
        const std::vector<double> floatValues = Values(*Resize(floats, 32, 1, filter));
        const std::vector<double> byteValues = Values(*Resize(bytes, 32, 1, filter));
        // First makes sure that this filter overshoots at all; without that the loop below would
        // check nothing.
        EXPECT_LT(*std::min_element(floatValues.begin(), floatValues.end()), 0.0);
        EXPECT_GT(*std::max_element(floatValues.begin(), floatValues.end()), 1.0);
        // Where the floats overshoot, the bytes sit at their bounds instead of wrapping.
        for (size_t index = 0; index < floatValues.size(); ++index) {
            if (floatValues[index] < 0.0) {
                EXPECT_EQ(byteValues[index], 0.0) << index;
            }
            if (floatValues[index] > 1.0) {
                EXPECT_EQ(byteValues[index], 255.0) << index;
            }
        }
    }
}

// A window that started one sample too far left would shift the picture under Hann, Hamming and Blackman.
TEST_F(ImageResizeTest, AtScaleOneThePassIsSymmetricAndInterpolatingKernelsKeepThePicture)
{
    // A single bright sample in the middle of nine, with four on each side, so that a shift to
    // either side becomes visible.
    const std::vector<double> spike = {0, 0, 0, 0, 255, 0, 0, 0, 0};
    const std::shared_ptr<IImage> source = Picture(9, 1, IImage::Gray, IImage::Byte, spike);
    // These kernels are 1 at distance 0 and 0 at the other whole distances within their windows,
    // so at scale one each pixel keeps its value. Hamming is absent because it still gives 0.08 at
    // distance 1.
    const Filter interpolating[] = {IImageManager::Point,      IImageManager::Box,      IImageManager::Triangle,
                                    IImageManager::Cubic,      IImageManager::Hann,     IImageManager::Blackman,
                                    IImageManager::CatmullRom, IImageManager::Lanczos3, IImageManager::Sinc};
    // One table is handed to every call, so each filter has to replace what the previous one left
    // in it.
    ImageManager::sContributionTable contributions;
    for (Filter filter : AllFilters) {
        SCOPED_TRACE(testing::Message() << "filter " << filter);
        const std::shared_ptr<IImage> target = m_manager.CreateImage(9, 1, IImage::Gray, IImage::Byte);
        // Calls the pass directly, because ResizeImage() does no resampling when the size stays
        // the same.
        ImageManager::ResampleRows(source.get(), target.get(), 1.0, filter, contributions);
        const std::vector<double> values = Values(*target);
        for (int offset = 1; offset <= 4; ++offset)
            EXPECT_EQ(values[size_t(4 - offset)], values[size_t(4 + offset)]) << offset;
        if (std::find(std::begin(interpolating), std::end(interpolating), filter) != std::end(interpolating)) {
            EXPECT_EQ(values, spike);
        }
    }
}

TEST_F(ImageResizeTest, TheOwnSizeOnlyConverts)
{
    std::mt19937 random(5);
    const std::shared_ptr<IImage> source = RandomPicture(5, 4, IImage::RGBA, IImage::Float, random);
    const std::shared_ptr<IImage> converted =
        m_manager.ResizeImage(source, 5, 4, IImage::RGB, IImage::Byte, IImageManager::Sinc);
    ASSERT_NE(converted, source);
    // Sinc leaves no trace: the result equals a plain conversion.
    EXPECT_EQ(Values(*converted), Values(*m_manager.ConvertImage(source, IImage::RGB, IImage::Byte)));

    // With size, format and type all unchanged the source itself comes back, not a copy, so
    // writing to the result would change the source.
    EXPECT_EQ(m_manager.ResizeImage(source, 5, 4, IImage::RGBA, IImage::Float, IImageManager::Sinc), source);
}

TEST_F(ImageResizeTest, TheResultTakesTheRequestedLayout)
{
    // Both pixels are equal, so enlarging cannot alter them and the expected numbers come from the
    // conversion alone.
    const std::shared_ptr<IImage> source = Picture(2, 1, IImage::RGB, IImage::Float, {1.5, 0.5, 0.0, 1.5, 0.5, 0.0});
    const std::shared_ptr<IImage> resized =
        m_manager.ResizeImage(source, 4, 2, IImage::RGBA, IImage::Byte, IImageManager::Triangle);
    EXPECT_EQ(resized->GetFormat(), IImage::RGBA);
    EXPECT_EQ(resized->GetDataType(), IImage::Byte);
    std::vector<double> expected;
    // 1.5 is clamped to 255, and 0.5 * 255 = 127.5 is cut to 127, whereas the resampling of bytes
    // would round it to 128. The alpha that RGB lacks becomes opaque.
    for (int pixel = 0; pixel < 4 * 2; ++pixel)
        expected.insert(expected.end(), {255, 127, 0, 255});
    EXPECT_EQ(Values(*resized), expected);
}

TEST_F(ImageResizeTest, SizesTypesAndFiltersThatCannotWorkAreRefusedBeforeAnyWork)
{
    const std::shared_ptr<IImage> source = m_manager.CreateImage(4, 4, IImage::RGBA, IImage::Byte);
    const QString resize = QStringLiteral("ImageManager::ResizeImage()");
    const QString refusal = QStringLiteral("Invalid parameter '%1' passed to method '%2':\n%3");
    struct sCase
    {
        const char* name;
        std::shared_ptr<IImage> source;
        int width;
        int height;
        IImage::eDataType type;
        // Kept as an int so that a row can hold 14, one past the last filter; the call below casts
        // it.
        int filter;
        QString text;
    };
    // Where two arguments are bad, the text shows which is checked first: -2x0 is blamed on the
    // width. The word type is refused in the name of ConvertImage(), and the oversized width fails
    // on the memory request, whose text lists width, height and channels.
    const sCase cases[] = {
        {"ZeroWidth", source, 0, 5, IImage::Byte, IImageManager::Box,
         refusal.arg("width", resize, "Invalid size: 0x5")},
        {"ZeroHeight", source, 5, 0, IImage::Byte, IImageManager::Box,
         refusal.arg("height", resize, "Invalid size: 5x0")},
        {"NegativeWidth", source, -2, 0, IImage::Byte, IImageManager::Box,
         refusal.arg("width", resize, "Invalid size: -2x0")},
        {"NoSource", nullptr, 5, 5, IImage::Byte, IImageManager::Box,
         refusal.arg("src", resize, "Source image is empty")},
        {"WordType", source, 8, 8, IImage::Word, IImageManager::Box,
         refusal.arg("type", "ImageManager::ConvertImage()", "Type 'word' is not yet supported")},
        {"UnknownFilter", source, 8, 8, IImage::Byte, 14, refusal.arg("filter", resize, "Unsupported filter: 14")},
        {"WiderThanAnyPicture", source, 70000, 1, IImage::Byte, IImageManager::Box,
         "Unable to allocate 70000x1x4 bytes of memory"},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            m_manager.ResizeImage(row.source, row.width, row.height, IImage::RGBA, row.type, Filter(row.filter));
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.GetErrorText(), row.text);
        }
    }
    // These refusals reach the caller as exceptions only, and nothing is written to the log.
    EXPECT_TRUE(m_log.Lines().isEmpty());
}
