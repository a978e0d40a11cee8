/*
 * Tests drawing PDF pages into RGBA pixels at three levels: FitWithin's size arithmetic,
 * PdfDocument's opening and rendering, and the PDF and Illustrator loaders, called directly or
 * through the manager. The input is mostly written by WritePdf, whose pages have a coloured left
 * half and a bare right half, so one picture shows both the drawing and the background. Expected
 * sizes follow from 300 dots per inch with 72 points to the inch, and from the limit of 8192
 * pixels on the longer side.
 */
#include "PdfFixtures.h"
#include "PixlodeTestSupport.h"

#include "pdf/PdfDocument.h"

#include "IImageLoader.h"

#include <QColor>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <thread>

using namespace PdfFixtures;

namespace {
using sColour = std::array<int, 4>;

const sColour Red = {255, 0, 0, 255};
const sColour White = {255, 255, 255, 255};
// All four channels are zero, so a pixel that is clear but keeps some colour counts as different.
const sColour Transparent = {0, 0, 0, 0};

// Pixels in the columns [left, right) of an RGBA Byte picture whose channels differ from the colour by more than
// the tolerance.
int CountOtherPixels(IImage& image, int left, int right, const sColour& colour, int tolerance = 0)
{
    const uchar* pixels = static_cast<const uchar*>(image.GetData());
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = left; x < right; ++x) {
            // Rows are taken to follow each other without padding: in a picture 417 wide, the
            // pixel at x 5, y 2 starts at byte (2 x 417 + 5) x 4 = 3356.
            const uchar* pixel = pixels + (qptrdiff(y) * image.GetWidth() + x) * 4;
            for (int channel = 0; channel < 4; ++channel) {
                // One channel out of tolerance is enough, and the break keeps the pixel from being
                // counted again.
                if (std::abs(pixel[channel] - colour[channel]) > tolerance) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

// Copies the pixels, so the result outlives the picture. It takes four bytes for each pixel, which
// only fits RGBA Byte pictures.
QByteArray PixelBytes(IImage& image)
{
    return QByteArray(static_cast<const char*>(image.GetData()), image.GetWidth() * image.GetHeight() * 4);
}

class PdfTest : public PixlodeTest
{
protected:
    // Asks one loader by its key, so the manager's own choice of decoder plays no part.
    std::shared_ptr<IImage> Load(const char* classKey, const QByteArray& data)
    {
        return Make<IImageLoader>(classKey)->Load(data, &m_manager);
    }
};
} // namespace

TEST(FitWithin, ScalesTheLongerSideDownToTheLimitKeepingTheShape)
{
    struct sRow
    {
        const char* name;
        int width, height;
        int fittedWidth, fittedHeight;
    };
    // The shorter side is cut to a whole number, not rounded: 9933 x 8192 / 14042 is 5794.8 and
    // gives 5794, and 12 x 8192 / 100000 is 0.98 and gives 0. With INT_MAX the product needs more
    // than 32 bits. Sizes already within the limit stay as they are.
    const sRow rows[] = {
        {"Portrait", 9933, 14042, 5794, 8192},
        {"Landscape", 14042, 9933, 8192, 5794},
        {"Square", 10000, 10000, 8192, 8192},
        {"AtTheLimit", 8192, 8192, 8192, 8192},
        {"Within", 8000, 100, 8000, 100},
        {"ThinSideRoundsDownToZero", 100000, 12, 8192, 0},
        {"HugeSidesDoNotOverflow", INT_MAX, INT_MAX / 2, 8192, 4095},
        {"Empty", 0, 0, 0, 0},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        int width = row.width, height = row.height;
        // Both sides are changed in place, hence the copies of the row's values.
        FitWithin(width, height, 8192);
        EXPECT_EQ(width, row.fittedWidth);
        EXPECT_EQ(height, row.fittedHeight);
    }
}

TEST_F(PdfTest, DocumentAnswersPagesAndSizesOnlyWhileOpen)
{
    // Two pages of different shape, so that mixing up the index or the sides would show.
    const QByteArray data = WritePdf({{{200, 100}, QColor()}, {{50, 300}}});
    PdfDocument document;
    EXPECT_EQ(document.GetPageCount(), 0);
    EXPECT_EQ(document.GetPageSize(0), QSizeF(0, 0));

    ASSERT_TRUE(document.Open(data, QString()));
    EXPECT_EQ(document.GetPageCount(), 2);
    EXPECT_EQ(document.GetPageSize(0), QSizeF(200, 100));
    EXPECT_EQ(document.GetPageSize(1), QSizeF(50, 300));
    EXPECT_EQ(document.GetPageSize(-1), QSizeF(0, 0));
    EXPECT_EQ(document.GetPageSize(2), QSizeF(0, 0));
    // Pages outside the document must be refused without touching the buffer, so every byte has to
    // keep its 7.
    std::vector<uchar> pixels(8 * 4 * 4, 7);
    EXPECT_FALSE(document.RenderPage(2, 8, 4, 8 * 4, pixels.data()));
    EXPECT_FALSE(document.RenderPage(-1, 8, 4, 8 * 4, pixels.data()));
    EXPECT_EQ(pixels, std::vector<uchar>(8 * 4 * 4, 7));

    // A failed open leaves nothing open, not the document before it.
    EXPECT_FALSE(document.Open(QByteArray("%PDF-1.4 no objects here"), QString()));
    EXPECT_EQ(document.GetPageCount(), 0);
    EXPECT_FALSE(document.RenderPage(0, 8, 4, 8 * 4, pixels.data()));

    // The same object can be opened again after a failed open, and Close brings back the answers
    // of a document never opened.
    ASSERT_TRUE(document.Open(WritePdf({{30, 40}}), QString()));
    EXPECT_EQ(document.GetPageCount(), 1);
    document.Close();
    EXPECT_EQ(document.GetPageCount(), 0);
    EXPECT_EQ(document.GetPageSize(0), QSizeF(0, 0));
}

// A page of 40 x 20 points drawn at 40 x 20 pixels with strided rows: the red half and the bare half over
// backgrounds of every kind the compositing tells apart.
TEST_F(PdfTest, PageIsDrawnSourceOverOntoTheBackground)
{
    struct sRow
    {
        const char* name;
        QColor leftHalf;
        sColour background;
        sColour expectedLeft;
    };
    // Colours are not premultiplied by alpha: half red on transparency keeps red at 255 with alpha
    // 128. On white, green becomes 255 x 127 / 255 = 127.
    const sRow rows[] = {
        {"OpaqueOnWhite", Qt::red, White, Red},
        {"OpaqueOnTransparent", Qt::red, Transparent, Red},
        {"OpaqueOnHalfBlue", Qt::red, {0, 0, 255, 128}, Red},
        {"HalfOnWhite", QColor(255, 0, 0, 128), White, {255, 127, 127, 255}},
        {"HalfOnTransparent", QColor(255, 0, 0, 128), Transparent, {255, 0, 0, 128}},
        // Alpha 128 + 128 x 127 / 255; the colours weighted 128 x 255 against 128 x 127.
        {"HalfOnHalfBlue", QColor(255, 0, 0, 128), {0, 0, 255, 128}, {170, 0, 85, 192}},
    };
    // A row is 160 bytes of pixels and 12 of padding. One pixel for each point puts the edge of
    // the red half exactly between columns 19 and 20, so no column is blended.
    constexpr int width = 40, height = 20, stride = width * 4 + 12;
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        PdfDocument document;
        ASSERT_TRUE(document.Open(WritePdf({{width, height}, row.leftHalf}), QString()));
        std::vector<uchar> pixels(stride * height, 0x5A);
        // Only the pixels get the background; the padding keeps 0x5A, so a write past the end of a
        // row can be seen.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width * 4; ++x)
                pixels[y * stride + x] = uchar(row.background[x % 4]);
        }
        ASSERT_TRUE(document.RenderPage(0, width, height, stride, pixels.data()));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The bare half must keep its background, half-transparent blue included, so the
                // page may not bring a white sheet of its own. A difference of 1 leaves room for
                // rounding.
                const sColour& expected = x < width / 2 ? row.expectedLeft : row.background;
                for (int channel = 0; channel < 4; ++channel)
                    ASSERT_NEAR(pixels[y * stride + x * 4 + channel], expected[channel], 1)
                        << "x " << x << " y " << y << " channel " << channel;
            }
            // The padding after a row is not the page's.
            for (int x = width * 4; x < stride; ++x)
                ASSERT_EQ(pixels[y * stride + x], 0x5A);
        }
    }
}

// The loaders' drawing onto one colour, in bands of rows on the thread pool and onto pixels holding anything: the
// same bytes as the drawing onto pixels filled with that colour, and the colour alone where the page cannot be drawn.
TEST_F(PdfTest, DrawingOverOneColourGivesWhatDrawingOntoItGives)
{
    // Taller than a band, so that several threads take part.
    constexpr int width = 40, height = 150;
    // One colour that blends with what lies under it and one that covers it completely.
    const QColor colours[] = {QColor(255, 0, 0, 128), QColor(30, 160, 90)};
    // White and transparent are the loaders' backgrounds; the others take the general path.
    const uchar backgrounds[][4] = {{255, 255, 255, 255}, {0, 0, 0, 0}, {10, 200, 30, 255}, {0, 0, 255, 128}};
    for (const QColor& colour : colours) {
        const QByteArray data = WritePdf({{width, height}, colour});
        for (const uchar* background : backgrounds) {
            SCOPED_TRACE(testing::Message()
                         << "alpha " << colour.alpha() << " over " << int(background[0]) << ", " << int(background[3]));
            PdfDocument document;
            ASSERT_TRUE(document.Open(data, QString()));
            std::vector<uchar> expected(size_t(width) * height * 4);
            for (size_t index = 0; index < expected.size(); ++index)
                expected[index] = background[index % 4];
            // Kept from before the drawing, to show that the page changed something and to serve
            // as the expected result when there is no page to draw.
            const std::vector<uchar> bare = expected;
            ASSERT_TRUE(document.RenderPage(0, width, height, width * 4, expected.data()));
            // Had RenderPage drawn nothing, the comparison below could pass without proving
            // anything.
            ASSERT_NE(expected, bare);
            // The buffer starts with junk that must not show through, as RenderPageOver has to set
            // every pixel itself.
            std::vector<uchar> pixels(expected.size(), 0x5A);
            EXPECT_TRUE(document.RenderPageOver(0, width, height, background, pixels.data()));
            EXPECT_EQ(pixels, expected);

            std::fill(pixels.begin(), pixels.end(), uchar(0x5A));
            // The document has only page 0. Unlike RenderPage, which leaves the buffer alone for a
            // missing page, this call returns false and still fills it with the background.
            EXPECT_FALSE(document.RenderPageOver(1, width, height, background, pixels.data()));
            EXPECT_EQ(pixels, bare);
        }
    }
}

TEST_F(PdfTest, PageSizesBecomePixelsAt300DpiWithTheLongerSideAtMost8192)
{
    struct sRow
    {
        const char* name;
        QSizeF points;
        int width, height;
    };
    // 612 points x 300 / 72 are 2550 pixels, and 100 points are 416.7, rounded to 417. The order
    // matters for A0: rounding first gives 9933 x 14042, which fits as 5794 x 8192, while scaling
    // the points directly would give 5795.
    const sRow rows[] = {
        {"Letter", {612, 792}, 2550, 3300},
        {"A0", {2384, 3370}, 5794, 8192},
        {"A0Landscape", {3370, 2384}, 8192, 5794},
        {"Small", {100, 100}, 417, 417},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<IImage> image = Load("images.loading.pdf", WritePdf({row.points, QColor()}));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), row.width);
        EXPECT_EQ(image->GetHeight(), row.height);
        EXPECT_EQ(image->GetFormat(), IImage::RGBA);
        EXPECT_EQ(image->GetDataType(), IImage::Byte);
    }
}

TEST_F(PdfTest, LeftHalfIsRedAndTheRestShowsEachLoadersBackground)
{
    struct sRow
    {
        const char* classKey;
        sColour background;
        char backgroundByte;
    };
    // Each background has the same value in all four channels, so one repeated byte describes a
    // whole empty picture.
    const sRow rows[] = {{"images.loading.pdf", White, '\xFF'}, {"images.loading.ai", Transparent, '\0'}};
    // Letter: the half is exactly 1275 pixels wide; the columns beside the edge may be blended.
    const QByteArray redHalf = WritePdf({{612, 792}});
    const QByteArray emptyPage = WritePdf({{100, 100}, QColor()});
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.classKey);
        const std::shared_ptr<IImage> image = Load(row.classKey, redHalf);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetWidth(), 2550);
        // The edge lies between columns 1274 and 1275. Both are left out and every other column
        // must match exactly.
        EXPECT_EQ(CountOtherPixels(*image, 0, 1274, Red), 0);
        EXPECT_EQ(CountOtherPixels(*image, 1276, 2550, row.background), 0);

        const std::shared_ptr<IImage> empty = Load(row.classKey, emptyPage);
        ASSERT_TRUE(empty);
        EXPECT_EQ(PixelBytes(*empty), QByteArray(417 * 417 * 4, row.backgroundByte));
    }
}

TEST_F(PdfTest, OnlyTheFirstPageIsDrawn)
{
    // The first page is empty and the second has a red half and another size, so drawing the wrong
    // page would change both the width and the pixels.
    const std::shared_ptr<IImage> image = Load("images.loading.pdf", WritePdf({{{100, 100}, QColor()}, {{200, 50}}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 417);
    EXPECT_EQ(PixelBytes(*image), QByteArray(417 * 417 * 4, '\xFF'));
}

TEST_F(PdfTest, DamagedFileGivesNoPictureAndTheManagerGoesOnToItsOtherDecoders)
{
    const QByteArray valid = WritePdf({{100, 100}});
    struct sRow
    {
        const char* name;
        QByteArray data;
    };
    // Each row still begins with the PDF signature. That is enough for CanLoad, so the failure has
    // to come from Load, as a null picture and not as an exception.
    const sRow rows[] = {
        {"Garbage", QByteArray("%PDF-1.4\n") + QByteArray(2000, '\x9C')},
        {"SignatureOnly", "%PDF"},
        {"FirstTenthOnly", valid.left(valid.size() / 10)},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* classKey : {"images.loading.pdf", "images.loading.ai"}) {
            ASSERT_TRUE(Make<IImageLoader>(classKey)->CanLoad(row.data));
            EXPECT_EQ(Load(classKey, row.data), nullptr) << classKey;
        }
        // An exception from either decoder would have ended the load with its own text.
        m_log.Clear();
        EXPECT_EQ(m_manager.LoadImageFromMemory(row.data, false), nullptr);
        EXPECT_EQ(
            m_log.Lines(),
            QStringList{"ERROR Unable to load image from memory: The format is unknown, can't find a parser for it."});
    }
}

// QPdfWriter's media box, rewritten in place with the same length so that the cross-reference table stays valid.
TEST_F(PdfTest, PageSizesFromTheFileAreCappedOrRefused)
{
    // PdfWithMediaBox finds the box by this exact text. If Qt wrote it differently, nothing would
    // be replaced and the rows would test a plain Letter page.
    ASSERT_EQ(WritePdf({{612, 792}}).count("[0 0 612.000000 792.000000]"), 1);
    struct sRow
    {
        const char* name;
        QByteArray box;
        int width, height; // 0 for no picture
    };
    // 0.1 points are 0.42 pixels, which round to none, so there is no picture. The huge width
    // comes to about 4.17 billion pixels, and at 8192 wide the height is 8192 / 100 = 81.9, cut to
    // 81.
    const sRow rows[] = {
        {"TooThinForAPixel", "[0 0 0.1 792]", 0, 0},
        // Pixels beyond int's range, a hundred times wider than high.
        {"HugeAndWide", "[0 0 999999999.9 9999999.9]", 8192, 81},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<IImage> image = Load("images.loading.pdf", PdfWithMediaBox(row.box));
        if (row.width == 0) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetWidth(), row.width);
        EXPECT_EQ(image->GetHeight(), row.height);
    }
}

TEST_F(PdfTest, FourThreadsLoadingAtOnceGetThePicturesOfOneThread)
{
    // Each job has its own loader and its own places for results, so the threads need no lock to
    // store what they load.
    struct sJob
    {
        const char* classKey;
        QByteArray data;
        QByteArray expected = {};
        std::unique_ptr<IImageLoader> loader = {};
        QByteArray loaded[3] = {};
    };
    // Sizes, colours and loaders differ, so a picture that ended up with the wrong thread would
    // not match.
    sJob jobs[] = {
        {"images.loading.pdf", WritePdf({{120, 90}})},
        {"images.loading.ai", WritePdf({{90, 120}, QColor(0, 128, 255, 100)})},
        {"images.loading.pdf", WritePdf({{100, 100}, QColor(0, 200, 0, 30)})},
        {"images.loading.ai", WritePdf({{150, 60}, Qt::blue})},
    };
    // The expected pixels are made here, one job after another, before any thread starts.
    for (sJob& job : jobs) {
        job.loader = Make<IImageLoader>(job.classKey);
        const std::shared_ptr<IImage> image = job.loader->Load(job.data, &m_manager);
        ASSERT_TRUE(image);
        job.expected = PixelBytes(*image);
    }

    // A starting gate: each thread counts itself in and waits until the count is zero, so that the
    // loads overlap instead of running one by one as the threads are created.
    std::atomic<int> waiting{int(std::size(jobs))};
    std::vector<std::thread> threads;
    for (sJob& job : jobs) {
        threads.emplace_back([&job, &waiting, this]() {
            --waiting;
            while (waiting > 0)
                std::this_thread::yield();
            for (QByteArray& loaded : job.loaded) {
                // A failed load leaves the entry empty, and the comparison after the joins reports
                // it on the main thread.
                if (const std::shared_ptr<IImage> image = job.loader->Load(job.data, &m_manager))
                    loaded = PixelBytes(*image);
            }
        });
    }
    // The results may be read only after every thread has ended.
    for (std::thread& thread : threads)
        thread.join();
    for (const sJob& job : jobs) {
        for (const QByteArray& loaded : job.loaded)
            EXPECT_TRUE(loaded == job.expected) << job.classKey;
    }
}

TEST_F(PdfTest, ManagerDrawsIllustratorFilesOnTransparencyAndTheRestOnWhite)
{
    const QByteArray data = WritePdf({{100, 100}});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Both files hold the same bytes, so only the name can account for a different background.
    for (const char* name : {"art.ai", "art.pdf"}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(data), data.size());
    }
    struct sRow
    {
        const char* name;
        std::shared_ptr<IImage> image;
        sColour background;
    };
    // Data loaded from memory comes without a file name and is expected on white, like the .pdf
    // file.
    const sRow rows[] = {
        {"art.ai", m_manager.GetImage(folder.filePath("art.ai"), false), Transparent},
        {"art.pdf", m_manager.GetImage(folder.filePath("art.pdf"), false), White},
        {"Memory", m_manager.LoadImageFromMemory(data, false), White},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.image);
        ASSERT_EQ(row.image->GetWidth(), 417);
        // Half of 417 is 208.5, so the edge runs through column 208. Columns 207 to 209 are left
        // out.
        EXPECT_EQ(CountOtherPixels(*row.image, 0, 207, Red), 0);
        EXPECT_EQ(CountOtherPixels(*row.image, 210, 417, row.background), 0);
    }
}
