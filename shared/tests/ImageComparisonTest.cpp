/*
 * Tests the picture comparison that other tests rely on. MatchesBaseline() takes a picture, the
 * path of a stored baseline and an output folder, and returns a gtest result whose message is
 * checked along with its verdict. The cases cover the tolerance, a wrong size and a missing
 * baseline, and also which pictures are left in the output folder for a person to look at.
 */
#include "ImageComparison.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// 200 pixels: one may differ, two may not.
QImage Gradient(int width = 20, int height = 10)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    // Red reaches at most 10 * 19 = 190, which leaves room for the shifts below: the pixel at (3,
    // 3) goes from 30 to 130.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(10 * x, 20 * y, 128, 255));
    }
    return image;
}

// Adds delta to the red channel of one pixel.
void Shift(QImage& image, int x, int y, int delta)
{
    // The sum must stay within 0 to 255, the range QColor accepts.
    QColor colour = image.pixelColor(x, y);
    colour.setRed(colour.red() + delta);
    image.setPixelColor(x, y, colour);
}

class ImageComparisonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Only the path is set here. Each test saves the baseline itself, or leaves it out to see
        // what happens without one.
        m_baseline = m_folder.filePath(QStringLiteral("picture.png"));
        m_output = m_folder.filePath(QStringLiteral("out"));
    }

    bool InOutput(const char* fileName) const { return QFileInfo::exists(QDir(m_output).filePath(fileName)); }

    QTemporaryDir m_folder;
    QString m_baseline;
    QString m_output;
};

} // namespace

TEST_F(ImageComparisonTest, ComparesAgainstTheBaselineWithinTheTolerance)
{
    struct sRow
    {
        const char* name;
        std::function<QImage()> actual;
        bool matches;
        const char* message;
    };
    const sRow rows[] = {
        {"identical", [] { return Gradient(); }, true, "0 of 200 pixels differ"},
        {"every pixel off by 8, one by 100",
         [] {
             QImage image = Gradient();
             for (int y = 0; y < image.height(); ++y) {
                 for (int x = 0; x < image.width(); ++x)
                     Shift(image, x, y, 8);
             }
             // Comes on top of the 8 already added, so this pixel is off by 100 and is the only
             // one beyond the tolerance. The other 199 sit exactly at 8 and still match.
             Shift(image, 3, 3, 92);
             return image;
         },
         true, "1 of 200 pixels differ"},
        {"two pixels off by 9",
         [] {
             QImage image = Gradient();
             Shift(image, 0, 0, 9);
             Shift(image, 5, 5, 9);
             return image;
         },
         false, "2 of 200 pixels differ by more than 8/255"},
        {"other size", [] { return Gradient(20, 11); }, false, "the picture is 20x11, the baseline"},
    };
    // PNG is lossless, so the unchanged gradient compares with no differing pixel.
    ASSERT_TRUE(Gradient().save(m_baseline));
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row left. Otherwise its pictures would make the file checks of
        // a matching row fail.
        QDir(m_output).removeRecursively();

        const ::testing::AssertionResult result = MatchesBaseline(row.actual(), m_baseline, m_output);

        EXPECT_EQ(bool(result), row.matches) << result.message();
        EXPECT_NE(std::string(result.message()).find(row.message), std::string::npos) << result.message();
        EXPECT_EQ(InOutput("picture-actual.png"), !row.matches);
        // Pictures of different sizes can't be compared pixel by pixel, so that row leaves the
        // actual picture but no diff.
        EXPECT_EQ(InOutput("picture-diff.png"), !row.matches && row.actual().size() == Gradient().size());
    }
}

TEST_F(ImageComparisonTest, TheDiffPictureMarksTheDifferingPixelsRed)
{
    QImage actual = Gradient();
    Shift(actual, 0, 0, 9);
    Shift(actual, 5, 5, 9);
    ASSERT_TRUE(Gradient().save(m_baseline));

    ASSERT_FALSE(MatchesBaseline(actual, m_baseline, m_output));

    const QImage kept(QDir(m_output).filePath(QStringLiteral("picture-actual.png")));
    // The PNG reader picks the pixel format itself, and QImage's comparison takes the format into
    // account, so the picture is converted back first.
    EXPECT_EQ(kept.convertToFormat(QImage::Format_RGBA8888), actual);
    const QImage diff(QDir(m_output).filePath(QStringLiteral("picture-diff.png")));
    ASSERT_EQ(diff.size(), actual.size());
    EXPECT_EQ(diff.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(diff.pixelColor(5, 5), QColor(Qt::red));
    // A pixel that did not change must keep another colour, which rules out a diff painted red all
    // over.
    EXPECT_NE(diff.pixelColor(1, 0), QColor(Qt::red));
}

TEST_F(ImageComparisonTest, AMissingBaselineSavesTheCandidateAndFails)
{
    const ::testing::AssertionResult result = MatchesBaseline(Gradient(), m_baseline, m_output);

    EXPECT_FALSE(result);
    // The candidate carries the baseline's own file name, so accepting it is a plain copy into the
    // baseline's place.
    const QString candidate = QDir(m_output).filePath(QStringLiteral("picture.png"));
    const std::string message = result.message();
    EXPECT_NE(message.find("no baseline " + m_baseline.toStdString()), std::string::npos) << message;
    EXPECT_NE(message.find("the candidate is " + candidate.toStdString()), std::string::npos) << message;
    EXPECT_EQ(QImage(candidate).convertToFormat(QImage::Format_RGBA8888), Gradient());
    EXPECT_FALSE(QFileInfo::exists(m_baseline)) << "the source tree is left to a person";
}
