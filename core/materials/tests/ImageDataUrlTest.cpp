/*
 * Writes pictures to a temporary folder and checks what ImageManager::GetImageDataUrl makes of
 * them: a PNG data URL, or an empty string when there is no picture to decode. The fixture ties
 * the manager to a recording log, so a test can compare the logged lines as well as the result. A
 * returned URL is taken apart again, from prefix to base64 to decoded picture, and its size and
 * colour are compared with the expected ones.
 */
#include "materials/ImageManager.h"

#include "RecordingLog.h"
#include "TestImageCodecs.h"
#include "TestObjectsFactory.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString DataUrlPrefix = QStringLiteral("data:image/png;base64,");

class ImageDataUrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        RegisterTestImageCodecs(m_manager);
    }

    QString WritePng(int width, int height)
    {
        const QString path = m_folder.filePath(QStringLiteral("%1x%2.png").arg(width).arg(height));
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(QColor(40, 90, 160, 200));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Members are destroyed in reverse order, so the manager goes before the log and factory it
    // holds pointers to, and the folder goes last.
    QTemporaryDir m_folder;
    TestObjectsFactory m_factory;
    RecordingLog m_log;
    ImageManager m_manager{&m_factory, &m_log, false};
};

} // namespace

TEST_F(ImageDataUrlTest, PicturesAreScaledIntoTheSizeRangeAndEncodedAsPng)
{
    struct sCase
    {
        QSize file;
        // Proportions are kept: 1200x600 shrinks by three to the limit of 400, 50x20 doubles to
        // reach 100, and 300x150 already lies in the range. 1200x2 would become 400x0.67 and comes
        // out one pixel high, not zero.
        QSize encoded;
    };
    // Three times the largest side is as far past it as the rule needs; a larger picture only costs its decoding.
    // clang-format off
    const sCase cases[] = {
        {{1200, 600}, {400, 200}},
        {{50, 20}, {100, 40}},
        {{300, 150}, {300, 150}},
        {{1200, 2}, {400, 1}},
    };
    // clang-format on
    for (const sCase& row : cases) {
        SCOPED_TRACE(testing::Message() << row.file.width() << "x" << row.file.height());
        const QString url = m_manager.GetImageDataUrl(WritePng(row.file.width(), row.file.height()), 400, 100);
        ASSERT_TRUE(url.startsWith(DataUrlPrefix));
        const QByteArray base64 = url.mid(DataUrlPrefix.size()).toLatin1();
        // The standard alphabet, padded.
        EXPECT_EQ(base64.size() % 4, 0);
        EXPECT_FALSE(base64.contains('-') || base64.contains('_'));
        const QByteArray::FromBase64Result png =
            QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_TRUE(png);
        const QImage decoded = QImage::fromData(*png, "PNG");
        EXPECT_EQ(decoded.size(), row.encoded);
        // The source has one uniform, partly transparent colour, so scaling must not change it and
        // a lost alpha channel would show here.
        EXPECT_EQ(decoded.pixelColor(0, 0), QColor(40, 90, 160, 200));
    }
}

TEST_F(ImageDataUrlTest, AMissingFileGivesNothingAndIsNotLogged)
{
    EXPECT_EQ(m_manager.GetImageDataUrl(m_folder.filePath("missing.png"), 400, 100), QString());
    EXPECT_EQ(m_manager.GetImageDataUrl(QString(), 400, 100), QString());
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(ImageDataUrlTest, AFileThatDoesNotDecodeGivesNothingWithTheCachesWarningOnly)
{
    const QString path = m_folder.filePath("broken.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing flushes the text to disk before the manager reads the file.
    file.close();

    EXPECT_EQ(m_manager.GetImageDataUrl(path, 400, 100), QString());
    EXPECT_EQ(m_log.Lines(), (QStringList{"INFO Loading image: " + path,
                                          "WARNING Error loading image '" + path +
                                              "': The format is unknown, can't find a parser for it."}));
}
