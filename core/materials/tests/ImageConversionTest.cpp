/*
 * Checks how ImageManager converts pictures between formats and component types, and to and from
 * QImage. Expected results come from tables worked out by hand or from a slow reference, either
 * ConvertPixelByPixel or QImage's pixelColor followed by SetPixel, and the manager's faster routes
 * must agree with it exactly. The helpers at the top turn a picture's storage into a list of
 * floats and back, so that byte and float pictures can be written and compared alike. Large
 * conversions are cut into row chunks that pool threads share, so the cutting and a fully busy
 * pool are tested as well. Wrong input must throw and leave the log empty.
 */
#include "materials/ImageManager.h"

#include "LogCapture.h"
#include "RecordingLog.h"
#include "TestObjectsFactory.h"

#include "Exceptions.h"
#include "PoolTasks.h"

#include <QImage>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Compares unequal even to itself, so expected values that contain it go through SameComponents
// and not through EXPECT_EQ.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// The method comes first in the arguments but second in the text: the parameter name fills the
// first place marker.
QString RefusalText(const QString& method, const QString& parameter, const QString& text)
{
    return QStringLiteral("Invalid parameter '%1' passed to method '%2':\n%3").arg(parameter, method, text);
}

// Whatever is neither Gray nor RGB counts as four channels.
int ChannelCount(IImage::eFormat format)
{
    return format == IImage::Gray ? 1 : format == IImage::RGB ? 3 : 4;
}

// Each factor is widened before multiplying, so that the product of a large picture isn't computed
// in int.
size_t ComponentCount(IImage& picture)
{
    return size_t(picture.GetWidth()) * size_t(picture.GetHeight()) * size_t(ChannelCount(picture.GetFormat()));
}

// Holds for Byte and Float, the two types these tests create pictures with. A 4x2 RGBA float
// picture has 32 components and takes 128 bytes.
size_t ByteCount(IImage& picture)
{
    return ComponentCount(picture) * (picture.GetDataType() == IImage::Float ? sizeof(float) : 1);
}

// The stored components, bytes as their values.
std::vector<float> Components(IImage& picture)
{
    // A float holds 0 to 255 exactly, so bytes can be compared as floats without a tolerance.
    std::vector<float> values(ComponentCount(picture));
    for (size_t index = 0; index < values.size(); ++index) {
        values[index] = picture.GetDataType() == IImage::Float
                            ? static_cast<const float*>(picture.GetData())[index]
                            : float(static_cast<const uint8_t*>(picture.GetData())[index]);
    }
    return values;
}

// NaN matches NaN.
bool SameComponents(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Must come first: the loop indexes both lists by the length of one.
    if (actual.size() != expected.size())
        return false;
    for (size_t index = 0; index < actual.size(); ++index) {
        // Apart from NaN the match is exact, with no tolerance. Infinities match by sign, while
        // 0.0 and -0.0 count as the same; tests that must tell those apart compare the raw bytes.
        if (!(actual[index] == expected[index] || (std::isnan(actual[index]) && std::isnan(expected[index]))))
            return false;
    }
    return true;
}

class ImageConversionTest : public ::testing::Test
{
protected:
    // A picture holding the components as stored (bytes as their values).
    std::shared_ptr<IImage> Picture(int width, int height, IImage::eFormat format, IImage::eDataType type,
                                    const std::vector<float>& components)
    {
        std::shared_ptr<IImage> picture = m_manager.CreateImage(width, height, format, type);
        // The list has to hold width * height * channels values, 16 for a 2x2 RGBA picture,
        // because the loop writes as many as it is given. EXPECT is used since ASSERT doesn't work
        // in a function that returns a value.
        EXPECT_EQ(components.size(), ComponentCount(*picture));
        for (size_t index = 0; index < components.size(); ++index) {
            // For bytes the values must lie between 0 and 255: converting a float that uint8_t
            // can't hold is undefined.
            if (type == IImage::Float)
                static_cast<float*>(picture->GetData())[index] = components[index];
            else
                static_cast<uint8_t*>(picture->GetData())[index] = uint8_t(components[index]);
        }
        return picture;
    }

    // Random content; floats reach outside [0, 1] and hold NaN, infinities and zero alpha now and then.
    std::shared_ptr<IImage> RandomPicture(int width, int height, IImage::eFormat format, IImage::eDataType type,
                                          std::mt19937& random)
    {
        std::vector<float> components(size_t(width) * size_t(height) * size_t(ChannelCount(format)));
        std::uniform_int_distribution<int> byte(0, 255);
        std::uniform_real_distribution<float> value(-0.5f, 1.5f);
        const float specials[] = {NaN, Infinity, -Infinity, 0.0f, -0.0f, 1.0f};
        // A float component takes one of these when a draw from 0 to 255 falls below 16, about one
        // time in sixteen; otherwise it lies between -0.5 and 1.5. A special value can land in the
        // alpha channel, which brings the zero and NaN alphas that Divide must handle.
        for (float& component : components) {
            if (type == IImage::Byte)
                component = float(byte(random));
            else if (byte(random) < 16)
                component = specials[size_t(byte(random)) % 6];
            else
                component = value(random);
        }
        return Picture(width, height, format, type, components);
    }

    TestObjectsFactory m_factory;
    RecordingLog m_log;
    // Declared last, so it is built after the factory and the log it points to and destroyed
    // before them.
    ImageManager m_manager{&m_factory, &m_log, false};
};

// The conversion of one pixel as the pictures' own routines do it, with alpha processing applied between them.
void ConvertPixelByPixel(IImage& destination, const IImage& source, IImageManager::eAlphaProcessing alpha)
{
    // Floats going into bytes are clamped here just when there is no alpha processing. It has to
    // happen before SetPixel, because a Gray target mixes the channels: red 2.0 cut to 1.0 first
    // gives 76, while mixing first would give about twice that.
    const bool clamp = source.GetDataType() == IImage::Float && destination.GetDataType() == IImage::Byte;
    for (int y = 0; y < source.GetHeight(); ++y) {
        for (int x = 0; x < source.GetWidth(); ++x) {
            glm::vec4 colour = source.GetPixel(x, y);
            // An alpha of zero or NaN can't undo a premultiplication, so such a pixel goes on
            // unchanged.
            if (alpha == IImageManager::Divide && colour.a != 0.0f && !std::isnan(colour.a)) {
                // Multiplies by the reciprocal where three divisions would do: the two can round
                // differently in the last bit, and the results are compared byte by byte.
                const float inverse = 1.0f / colour.a;
                colour = glm::vec4(colour.r * inverse, colour.g * inverse, colour.b * inverse, colour.a);
            } else if (alpha == IImageManager::Multiply) {
                // Alpha scales the colour but stays as it is: four times 0.5 becomes 0.25, 0.25,
                // 0.25 and 0.5.
                colour = glm::vec4(colour.r * colour.a, colour.g * colour.a, colour.b * colour.a, colour.a);
            } else if (alpha == IImageManager::None && clamp) {
                // NaN fails both comparisons and is passed on as it is, which leaves its
                // conversion to SetPixel.
                for (int channel = 0; channel < 4; ++channel)
                    colour[channel] = colour[channel] <= 0.0f ? 0.0f : colour[channel] >= 1.0f ? 1.0f : colour[channel];
            }
            destination.SetPixel(x, y, colour);
        }
    }
}

} // namespace

TEST(ImageConversionRows, AreCutIntoAtMostFiftyChunks)
{
    // The rows fit a step of rowCount / 50 rounded up. For 101 rows that is 3: 33 full chunks
    // cover 99 rows and the 34th gets the last 2. For 4096 it is 82: 49 chunks cover 4018 and the
    // 50th gets 78.
    struct sCase
    {
        int rowCount;
        size_t chunkCount;
        int step;
        int lastChunkRows;
    };
    // clang-format off
    const sCase cases[] = {
        {10, 10, 1, 1},
        {120, 40, 3, 3},
        {101, 34, 3, 2},
        {50, 50, 1, 1},
        {1, 1, 1, 1},
        {4096, 50, 82, 78},
    };
    // clang-format on
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.rowCount);
        const std::vector<ImageManager::sRowChunk> chunks = ImageManager::CutRows(row.rowCount);
        ASSERT_EQ(chunks.size(), row.chunkCount);
        int next = 0;
        for (const ImageManager::sRowChunk& chunk : chunks) {
            // The last row of a chunk is exclusive, so each chunk starts at the number where the
            // one before ended. Together with the final check this proves that no row is left out
            // or converted twice.
            EXPECT_EQ(chunk.first, next);
            // The last chunk is recognised by its address, which works because the loop takes the
            // elements by reference.
            EXPECT_EQ(chunk.last - chunk.first, &chunk == &chunks.back() ? row.lastChunkRows : row.step);
            next = chunk.last;
        }
        EXPECT_EQ(next, row.rowCount);
    }
    // No rows means no chunks, not a single empty one.
    EXPECT_TRUE(ImageManager::CutRows(0).empty());
}

TEST_F(ImageConversionTest, SizesThatDifferAreRefusedBeforeAnythingIsWritten)
{
    const std::shared_ptr<IImage> source = m_manager.CreateImage(4, 2, IImage::RGBA, IImage::Float);
    const std::shared_ptr<IImage> target = m_manager.CreateImage(2, 2, IImage::RGBA, IImage::Byte);
    // A new picture is filled with white. The source is zeroed so that even one converted pixel
    // would show up as 0 among the 255s of the target.
    std::memset(source->GetData(), 0, ByteCount(*source));
    try {
        m_manager.ConvertImage(target.get(), source.get(), IImageManager::None);
        ADD_FAILURE() << "no exception";
    } catch (const InvalidParameterException& error) {
        EXPECT_EQ(error.GetErrorText(), "Invalid parameter 'src' passed to method 'ImageManager::ConvertImage()':\n"
                                        "Invalid source image size: 4x2 (must be 2x2)");
    }
    // 2 * 2 pixels of 4 channels make the 16 components, still at their initial value.
    EXPECT_EQ(Components(*target), std::vector<float>(16, 255.0f));
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(ImageConversionTest, PixelsConvertAsTheirRoutinesAndTheAlphaProcessingSay)
{
    struct sCase
    {
        const char* name;
        IImage::eFormat sourceFormat;
        IImage::eDataType sourceType;
        std::vector<float> source;
        IImage::eFormat targetFormat;
        IImage::eDataType targetType;
        IImageManager::eAlphaProcessing alpha;
        // The components as the target stores them. Into bytes 1.5 is cut to 255, 0.2 becomes 51
        // and -0.3 becomes 0; into floats 1.5 and -0.3 stay as they are.
        std::vector<float> expected;
    };
    // clang-format off
    const sCase cases[] = {
        {"FloatIntoBytesClampsEveryChannel", IImage::RGBA, IImage::Float, {1.5f, 0.2f, -0.3f, 2.0f},
         IImage::RGBA, IImage::Byte, IImageManager::None, {255, 51, 0, 255}},
        {"FloatIntoGrayBytesClipsBeforeLuminance", IImage::RGB, IImage::Float, {2.0f, 0.0f, 0.0f},
         IImage::Gray, IImage::Byte, IImageManager::None, {76}},
        {"DivideUndoesPremultiplication", IImage::RGBA, IImage::Float, {0.5f, 0.5f, 0.5f, 0.5f},
         IImage::RGBA, IImage::Float, IImageManager::Divide, {1.0f, 1.0f, 1.0f, 0.5f}},
        {"MultiplyPremultiplies", IImage::RGBA, IImage::Float, {0.5f, 0.5f, 0.5f, 0.5f},
         IImage::RGBA, IImage::Float, IImageManager::Multiply, {0.25f, 0.25f, 0.25f, 0.5f}},
        {"DivideByZeroAlphaKeepsTheColour", IImage::RGBA, IImage::Float, {0.3f, 0.6f, 0.9f, 0.0f},
         IImage::RGBA, IImage::Float, IImageManager::Divide, {0.3f, 0.6f, 0.9f, 0.0f}},
        {"DivideByNaNAlphaKeepsTheColour", IImage::RGBA, IImage::Float, {0.3f, 0.6f, 0.9f, NaN},
         IImage::RGBA, IImage::Float, IImageManager::Divide, {0.3f, 0.6f, 0.9f, NaN}},
        {"FloatIntoFloatIsNotClamped", IImage::RGBA, IImage::Float, {1.5f, -0.3f, 0.2f, 2.0f},
         IImage::RGBA, IImage::Float, IImageManager::None, {1.5f, -0.3f, 0.2f, 2.0f}},
        {"GrayBytesSpreadIntoRGBA", IImage::Gray, IImage::Byte, {200},
         IImage::RGBA, IImage::Byte, IImageManager::None, {200, 200, 200, 255}},
    };
    // clang-format on
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<IImage> source = Picture(1, 1, row.sourceFormat, row.sourceType, row.source);
        const std::shared_ptr<IImage> target = m_manager.CreateImage(1, 1, row.targetFormat, row.targetType);
        m_manager.ConvertImage(target.get(), source.get(), row.alpha);
        // Compares exactly, and by SameComponents because one row expects NaN to be kept in alpha.
        EXPECT_TRUE(SameComponents(Components(*target), row.expected)) << testing::PrintToString(Components(*target));
    }
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

// The fast paths and the chunking store exactly what the pictures' routines store, pixel by pixel.
TEST_F(ImageConversionTest, EveryLayoutPairConvertsAsThePixelRoutinesDo)
{
    const IImage::eFormat formats[] = {IImage::Gray, IImage::RGB, IImage::RGBA};
    const IImage::eDataType types[] = {IImage::Byte, IImage::Float};
    const IImageManager::eAlphaProcessing alphas[] = {IImageManager::None, IImageManager::Divide,
                                                      IImageManager::Multiply};
    // A fixed seed gives the same pictures on each run with the same library, so a failure can be
    // repeated.
    std::mt19937 random(23);
    for (IImage::eFormat sourceFormat : formats) {
        for (IImage::eDataType sourceType : types) {
            // 101 rows make 34 chunks, the last one shorter.
            const std::shared_ptr<IImage> source = RandomPicture(7, 101, sourceFormat, sourceType, random);
            for (IImage::eFormat targetFormat : formats) {
                for (IImage::eDataType targetType : types) {
                    // Each of the 6 source pictures goes through 18 conversions, 6 target layouts
                    // by 3 kinds of alpha processing, which makes 108 in all.
                    for (IImageManager::eAlphaProcessing alpha : alphas) {
                        SCOPED_TRACE(testing::Message() << "from " << sourceFormat << "/" << sourceType << " into "
                                                        << targetFormat << "/" << targetType << " alpha " << alpha);
                        const std::shared_ptr<IImage> converted =
                            m_manager.CreateImage(7, 101, targetFormat, targetType);
                        const std::shared_ptr<IImage> expected =
                            m_manager.CreateImage(7, 101, targetFormat, targetType);
                        m_manager.ConvertImage(converted.get(), source.get(), alpha);
                        ConvertPixelByPixel(*expected, *source, alpha);
                        // Stricter than SameComponents: the sign of a zero and the bits of a NaN
                        // have to agree too.
                        EXPECT_EQ(std::memcmp(converted->GetData(), expected->GetData(), ByteCount(*expected)), 0);
                    }
                }
            }
        }
    }
}

TEST_F(ImageConversionTest, ConvertingToTheOwnLayoutGivesTheSameObject)
{
    const std::shared_ptr<IImage> picture = m_manager.CreateImage(3, 2, IImage::RGB, IImage::Float);
    // No copy is made when the layout already fits, so whoever writes to the result also changes
    // the picture passed in.
    EXPECT_EQ(m_manager.ConvertImage(picture, IImage::RGB, IImage::Float), picture);

    const std::shared_ptr<IImage> converted = m_manager.ConvertImage(picture, IImage::RGBA, IImage::Byte);
    ASSERT_NE(converted, picture);
    EXPECT_EQ(converted->GetWidth(), 3);
    EXPECT_EQ(converted->GetHeight(), 2);
    EXPECT_EQ(converted->GetFormat(), IImage::RGBA);
    EXPECT_EQ(converted->GetDataType(), IImage::Byte);
    // The new picture starts as 1.0 in its three channels, which becomes 255, and the added alpha
    // is opaque: 3 * 2 * 4 = 24 components.
    EXPECT_EQ(Components(*converted), std::vector<float>(24, 255.0f));
}

TEST_F(ImageConversionTest, ConvertingToAnUnsupportedTypeIsRefusedBeforeAnythingIsMade)
{
    const std::shared_ptr<IImage> picture = m_manager.CreateImage(3, 2, IImage::RGB, IImage::Byte);
    struct sCase
    {
        std::shared_ptr<IImage> image;
        IImage::eDataType type;
        const char* parameter;
        const char* text;
    };
    // Each row has a single thing wrong, so the parameter named in the error doesn't depend on the
    // order of the checks. The 7 is cast from a number to get a type outside those the manager
    // knows by name.
    const sCase cases[] = {
        {picture, IImage::Word, "type", "Type 'word' is not yet supported"},
        {picture, IImage::eDataType(7), "type", "Unsupported type: 7"},
        {nullptr, IImage::Byte, "src", "Source image is empty"},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.text);
        try {
            m_manager.ConvertImage(row.image, IImage::RGB, row.type);
            ADD_FAILURE() << "no exception";
        } catch (const InvalidParameterException& error) {
            EXPECT_EQ(error.GetErrorText(), RefusalText("ImageManager::ConvertImage()", row.parameter, row.text));
        }
    }
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

// Pool threads convert too (loads, savers): with every thread of the pool busy converting, each one must do its own
// chunks instead of waiting for a free thread.
TEST_F(ImageConversionTest, ConversionsOnEveryThreadOfASaturatedPoolAllFinish)
{
    // Helpers of earlier conversions may still be winding down.
    WaitForPoolTasks();
    // One task for each thread the pool may run, which leaves no thread free to help with the
    // chunks.
    const int threadCount = QThreadPool::globalInstance()->maxThreadCount();
    std::vector<std::shared_ptr<IImage>> sources;
    std::vector<std::shared_ptr<IImage>> targets;
    for (int index = 0; index < threadCount; ++index) {
        // 4096 rows are cut into 50 chunks, so each conversion has plenty to share out.
        sources.push_back(m_manager.CreateImage(1, 4096, IImage::RGBA, IImage::Float));
        // Zeros differ from the white that a new target starts with, so a chunk that was never
        // converted would show as 255.
        std::memset(sources.back()->GetData(), 0, ByteCount(*sources.back()));
        targets.push_back(m_manager.CreateImage(1, 4096, IImage::RGBA, IImage::Byte));
    }

    std::atomic<int> started{0};
    for (int index = 0; index < threadCount; ++index) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference, so the vectors are filled completely before the first task starts
        // and must outlive the last one.
        StartPoolTask([&, index]() {
            // Nobody converts before every thread of the pool holds a task.
            ++started;
            // Ends once all the tasks run at the same time, so the pool must really provide
            // threadCount threads. This is also why leftovers of earlier tests are waited for
            // first.
            while (started.load() < threadCount)
                QThread::yieldCurrentThread();
            m_manager.ConvertImage(targets[size_t(index)].get(), sources[size_t(index)].get(), IImageManager::None);
        });
    }
    // Has to come before the targets are read, and before the counter and the vectors that the
    // tasks refer to go out of scope.
    WaitForPoolTasks();

    for (const std::shared_ptr<IImage>& target : targets)
        EXPECT_EQ(Components(*target), std::vector<float>(4 * 4096, 0.0f));
}

TEST_F(ImageConversionTest, ANullQImageIsRefused)
{
    try {
        m_manager.CreateImageFromQImage(QImage(), IImage::RGBA, IImage::Byte);
        ADD_FAILURE() << "no exception";
    } catch (const InvalidParameterException& error) {
        EXPECT_EQ(error.GetErrorText(), RefusalText("ImageManager::CreateImageFromQImage()", "image", "Image is null"));
    }
    // The refusal reaches the caller as an exception and isn't logged in addition.
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(ImageConversionTest, QImageColoursAreReadWithStraightAlpha)
{
    // This format keeps a pixel as one word with alpha on top, so the channels have to be put into
    // RGBA order on the way.
    QImage red(1, 1, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    EXPECT_EQ(Components(*m_manager.CreateImageFromQImage(red, IImage::RGBA, IImage::Byte)),
              (std::vector<float>{255, 0, 0, 255}));

    // Has no alpha channel, so the alpha must come out as 1.0. Green 51 is 51 / 255 = 0.2.
    QImage opaque(2, 1, QImage::Format_RGB888);
    opaque.fill(QColor(0, 51, 255));
    EXPECT_EQ(Components(*m_manager.CreateImageFromQImage(opaque, IImage::RGBA, IImage::Float)),
              (std::vector<float>{0.0f, 0.2f, 1.0f, 1.0f, 0.0f, 0.2f, 1.0f, 1.0f}));

    // Premultiplied storage still reads back unpremultiplied.
    QImage translucent(1, 1, QImage::Format_ARGB32_Premultiplied);
    // Stored as red 51 and alpha 51, because 255 * 51 / 255 = 51. Reading has to divide by alpha
    // again to get the 255 expected below.
    translucent.fill(QColor(255, 0, 0, 51));
    EXPECT_EQ(Components(*m_manager.CreateImageFromQImage(translucent, IImage::RGBA, IImage::Byte)),
              (std::vector<float>{255, 0, 0, 51}));
}

TEST_F(ImageConversionTest, QImagesKeepTheTopRowFirst)
{
    // The upper row is opaque red and the lower one half transparent blue, so a picture turned
    // upside down would fail the pixel checks.
    const std::shared_ptr<IImage> picture =
        Picture(2, 2, IImage::RGBA, IImage::Byte, {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 128, 0, 0, 255, 128});
    const QImage image = m_manager.ConvertToQImage(picture);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(1, 0), qRgba(255, 0, 0, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgba(0, 0, 255, 128));

    // Going back must undo the conversion exactly, the half transparent pixels included.
    const std::shared_ptr<IImage> back = m_manager.CreateImageFromQImage(image, IImage::RGBA, IImage::Byte);
    EXPECT_EQ(Components(*back), Components(*picture));
}

TEST_F(ImageConversionTest, EveryByteValueSurvivesTheWayThroughAQImage)
{
    // Every value in every channel, fully transparent pixels included.
    std::vector<float> components;
    // Alpha is (x + y) % 256, so each row runs through all 256 alphas. Where it is 0 the colour
    // must still come back, which a detour through premultiplied storage would lose.
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            for (int value : {x, y, 255 - x, (x + y) % 256})
                components.push_back(float(value));
        }
    }
    const std::shared_ptr<IImage> picture = Picture(256, 256, IImage::RGBA, IImage::Byte, components);
    const std::shared_ptr<IImage> back =
        m_manager.CreateImageFromQImage(m_manager.ConvertToQImage(picture), IImage::RGBA, IImage::Byte);
    // Compares all 256 * 256 * 4 bytes at once.
    EXPECT_EQ(std::memcmp(back->GetData(), picture->GetData(), ByteCount(*picture)), 0);
}

// Whatever way the bytes take, they must be what the pixel route stores: pixelColor, then the picture's truncating
// store. Row a holds alpha a and, in red, every stored value (premultiplied ones above their alpha too).
TEST_F(ImageConversionTest, QImagesOfEightBitChannelsStoreWhatThePixelRouteStores)
{
    QImage argb(256, 256, QImage::Format_ARGB32);
    QImage rgba(256, 256, QImage::Format_RGBA8888);
    for (int alpha = 0; alpha < 256; ++alpha) {
        // ARGB32 is a 32-bit word per pixel, while RGBA8888 is four bytes in a fixed order. The
        // same colour is therefore written once through qRgba and once byte by byte.
        auto* words = reinterpret_cast<QRgb*>(argb.scanLine(alpha));
        uchar* bytes = rgba.scanLine(alpha);
        for (int value = 0; value < 256; ++value) {
            // Red runs up and green runs down. Blue wraps around at 256, and since 7 is odd it
            // still takes each value once per row.
            const uchar components[4] = {uchar(value), uchar(255 - value), uchar(value * 7), uchar(alpha)};
            words[value] = qRgba(components[0], components[1], components[2], components[3]);
            std::memcpy(bytes + value * 4, components, 4);
        }
    }
    // The premultiplied forms hold the same bytes, reinterpreted.
    QImage argbPremultiplied = argb;
    // The copy shares its pixels with argb until this call, which detaches it, so argb keeps its
    // own format. The bytes aren't recalculated, which is how colours larger than their alpha
    // arise.
    argbPremultiplied.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    QImage rgbaPremultiplied = rgba;
    rgbaPremultiplied.reinterpretAsFormat(QImage::Format_RGBA8888_Premultiplied);
    // Four formats with alpha, straight and premultiplied, and three without, which must read as
    // opaque.
    const QImage images[] = {argb,
                             rgba,
                             argbPremultiplied,
                             rgbaPremultiplied,
                             argb.convertToFormat(QImage::Format_RGB32),
                             argb.convertToFormat(QImage::Format_RGBX8888),
                             argb.convertToFormat(QImage::Format_RGB888)};
    for (const QImage& image : images) {
        SCOPED_TRACE(int(image.format()));
        const std::shared_ptr<IImage> route = m_manager.CreateImage(256, 256, IImage::RGBA, IImage::Byte);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                const QColor colour = image.pixelColor(x, y);
                // The slow route that serves as the reference: Qt works out the straight colour
                // and SetPixel stores it, rounding just as it does for other float colours.
                route->SetPixel(x, y,
                                glm::vec4(float(colour.redF()), float(colour.greenF()), float(colour.blueF()),
                                          float(colour.alphaF())));
            }
        }
        const std::shared_ptr<IImage> picture = m_manager.CreateImageFromQImage(image, IImage::RGBA, IImage::Byte);
        const auto* expected = static_cast<const uint8_t*>(route->GetData());
        const auto* actual = static_cast<const uint8_t*>(picture->GetData());
        int differences = 0;
        for (size_t index = 0; index < ByteCount(*picture); ++index) {
            // Mismatches are counted, but just the first is described, as one mistake could spoil
            // thousands of bytes. A row takes 256 * 4 = 1024 bytes, so index 5130 is alpha 5,
            // value 2, channel 2, which is blue.
            if (actual[index] != expected[index] && differences++ == 0)
                ADD_FAILURE() << "first at alpha " << index / 1024 << ", value " << index / 4 % 256 << ", channel "
                              << index % 4 << ": " << int(actual[index]) << " for " << int(expected[index]);
        }
        EXPECT_EQ(differences, 0);
    }
}

TEST_F(ImageConversionTest, FloatColoursOutsideTheUnitRangeAreClampedIntoAQImage)
{
    std::vector<float> components;
    // One component below the range, two above it and a NaN. They must become 0, 255, 0 and 255,
    // so NaN counts as 0.
    for (int pixel = 0; pixel < 8 * 8; ++pixel)
        components.insert(components.end(), {-0.5f, 2.0f, NaN, 2.0f});
    const std::shared_ptr<IImage> picture = Picture(8, 8, IImage::RGBA, IImage::Float, components);

    // Created right before the conversion, so that a message given out while the colours are
    // converted fails the test.
    LogCapture messages;
    const QImage image = m_manager.ConvertToQImage(picture);
    EXPECT_TRUE(messages.Captured().isEmpty()) << messages.Captured().join('\n').toStdString();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(image.pixel(x, y), qRgba(0, 255, 0, 255)) << x << "," << y;
    }
}
