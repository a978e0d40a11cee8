/*
 * Checks how MatchesBaselineFile judges a capture against a baseline picture and which files it
 * leaves behind. Both tests draw small synthetic pictures, save them as PNGs in a temporary folder
 * and call it on the two paths. They then inspect the result, its message and the files on disk,
 * so a verdict with the wrong side effects fails too.
 */
#include "QtPrinters.h"
#include "ScreenshotCheck.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// 20,000 pixels: at most 100 may differ.
const QSize BaselineSize(200, 100);

QImage Baseline()
{
    // The one-pixel line falls one row every two columns, so x = 199 lands on y = 99, the last
    // row.
    QImage image(BaselineSize, QImage::Format_RGB32);
    image.fill(qRgb(40, 60, 90));
    for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, x / 2, qRgb(200, 120, 40));
    return image;
}

// The first count pixels of the top rows in white.
QImage WithWhitePixels(int count)
{
    QImage image = Baseline();
    // Pixel i goes to row 10 + i / 200, so counts of 100 and 101 both stay within row 10.
    for (int i = 0; i < count; ++i)
        image.setPixel(i % image.width(), 10 + i / image.width(), qRgb(255, 255, 255));
    return image;
}

} // namespace

TEST(ScreenshotCheck, ComparesWithinTheFuzzAndTheShareOfDifferingPixels)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("compare").isEmpty()) << "needs ImageMagick (tools/setup.sh)";
    struct sCase
    {
        const char* name;
        // Called once to save the capture and, for a failing case, again for its size, since the
        // file itself may be gone by then.
        std::function<QImage()> capture;
        bool matches;
    };
    const sCase cases[] = {
        {"Same", Baseline, true},
        {"EveryChannelOffByFiveWithinTheFuzz",
         [] {
             QImage image(BaselineSize, QImage::Format_RGB32);
             image.fill(qRgb(45, 65, 95));
             for (int x = 0; x < image.width(); ++x)
                 image.setPixel(x, x / 2, qRgb(205, 125, 45));
             return image;
         },
         true},
        {"HalfAPercentOfThePixelsOff", [] { return WithWhitePixels(100); }, true},
        {"OnePixelMore", [] { return WithWhitePixels(101); }, false},
        {"OneRowTaller", [] { return Baseline().copy(0, 0, BaselineSize.width(), BaselineSize.height() + 1); }, false},
    };
    for (const sCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A new folder for each case keeps one case's leftover capture or difference out of the
        // next one's existence checks.
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString baseline = folder.filePath("baselines/picture.png");
        const QString capture = folder.filePath("output/picture.png");
        ASSERT_TRUE(QDir().mkpath(folder.filePath("baselines")) && QDir().mkpath(folder.filePath("output")));
        ASSERT_TRUE(Baseline().save(baseline));
        ASSERT_TRUE(test.capture().save(capture));

        const ::testing::AssertionResult result = MatchesBaselineFile(capture, baseline);

        EXPECT_EQ(bool(result), test.matches) << result.message();
        // A failure keeps the capture, and the difference when the sizes agree.
        EXPECT_EQ(QFile::exists(capture), !test.matches);
        EXPECT_EQ(QFile::exists(folder.filePath("output/picture-diff.png")),
                  !test.matches && test.capture().size() == BaselineSize);
        if (!test.matches) {
            EXPECT_NE(std::string(result.message()).find(capture.toStdString()), std::string::npos) << result.message();
        }
    }
}

TEST(ScreenshotCheck, AMissingBaselineFailsAndBecomesTheCandidate)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString baseline = folder.filePath("baselines/picture.png");
    const QString capture = folder.filePath("picture.png");
    ASSERT_TRUE(Baseline().save(capture));

    const ::testing::AssertionResult result = MatchesBaselineFile(capture, baseline);

    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(baseline.toStdString()), std::string::npos) << result.message();
    // QImage equality also compares the pixel format, which a PNG need not keep, hence the
    // conversion. An unwritten baseline would load as a null image and fail here.
    EXPECT_EQ(QImage(baseline).convertToFormat(QImage::Format_RGB32), Baseline());
}
