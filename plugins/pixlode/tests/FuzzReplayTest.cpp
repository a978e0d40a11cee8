#include <gtest/gtest.h>

#include "PixlodeTestSupport.h"

#include "fuzz/DecoderFeeds.h"

#include <QDir>
#include <QFile>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char PIXLODE_TEST_DATA[];

namespace {
using FuzzReplayTest = PixlodeTest;

// Every input a fuzz run has failed on, kept so that the fault stays mended.
QFileInfoList KeptInputs()
{
    return QDir(QString::fromUtf8(PIXLODE_TEST_DATA) + QStringLiteral("/fuzz")).entryInfoList(QDir::Files, QDir::Name);
}
} // namespace

// Each input meets the calls of the fuzz run, here with the application's image manager and with no limit of a
// caller's: every decoder that takes it gives a picture within the caps or our exception, and nothing else leaves it.
TEST_F(FuzzReplayTest, KeptInputsGiveAPictureOrOurError)
{
    const QFileInfoList inputs = KeptInputs();
    if (inputs.isEmpty())
        GTEST_SKIP() << "no kept fuzz input";
    for (const QFileInfo& input : inputs) {
        SCOPED_TRACE(input.fileName().toStdString());
        QFile file(input.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        std::vector<DecoderFeeds::sOutcome> outcomes =
            DecoderFeeds::FeedRasterLoaders(data, &m_manager, IImageLoader::DecoderCapsOnly);
        for (const auto& feed : {DecoderFeeds::FeedPsd, DecoderFeeds::FeedPdf}) {
            const std::vector<DecoderFeeds::sOutcome> more = feed(data, &m_manager, IImageLoader::DecoderCapsOnly);
            outcomes.insert(outcomes.end(), more.begin(), more.end());
        }
        for (const DecoderFeeds::sOutcome& outcome : outcomes) {
            SCOPED_TRACE(outcome.decoderName);
            EXPECT_TRUE(DecoderFeeds::IsSound(outcome)) << outcome.width << "x" << outcome.height;
            if (outcome.threw) {
                EXPECT_FALSE(outcome.errorText.isEmpty());
            }
        }
    }
}

// Inputs of a few bytes whose headers claim the largest pictures the caps take: each is refused before its pixels
// are decoded, where FreeImage would first take gigabytes for the picture (and for JPEG and grey TIFF minutes to fill
// it from nothing). JPEG's are refused before FreeImage reads the header: its header-only decode already has libjpeg
// take the coefficients of a whole progressive picture.
TEST_F(FuzzReplayTest, InputsClaimingMorePixelsThanTheirBytesHoldAreRefusedBeforeDecoding)
{
    const struct
    {
        const char* fileName;
        const char* loaderKey;
        const char* error;
    } rows[] = {
        {"bmp-16384-square-without-pixels", "images.loading.bmp", nullptr},
        {"hdr-16384-square-header-only", "images.loading.hdr", nullptr},
        {"jpeg-16384-square-in-864-bytes", "images.loading.jpg", nullptr},
        {"jpeg-16384-square-behind-an-unknown-marker", "images.loading.jpg", nullptr},
        {"jpeg-progressive-20039-by-35152-in-536-bytes", "images.loading.jpg", "Image size 20039x35152 is too large"},
        {"png-rgba16-16384-square-cut-off", "images.loading.png", nullptr},
        {"tiff-grey-16384-square-one-short-strip", "images.loading.tiff", nullptr},
        {"tiff-grey-16384-square-strip-offset-past-the-end", "images.loading.tiff", nullptr},
        {"tiff-grey-16384-square-unknown-compression", "images.loading.tiff", nullptr},
        {"tiff-grey8-16384-square-fax4", "images.loading.tiff", nullptr},
        {"tiff-rgba-16384-square-one-short-strip", "images.loading.tiff", nullptr},
        {"tiff-rgba-16384-square-without-strip-offsets", "images.loading.tiff", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fileName);
        QFile file(QString::fromUtf8(PIXLODE_TEST_DATA) + QStringLiteral("/fuzz/") + row.fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        const PixelDecodingCounter decodings;
        try {
            Make<IImageLoader>(row.loaderKey)->Load(data, &m_manager);
            ADD_FAILURE() << "loaded";
        } catch (const ImageFormatException& error) {
            EXPECT_EQ(error.GetErrorText(),
                      QString::fromLatin1(row.error ? row.error : "FreeImage_LoadFromMemory failed"));
        }
        EXPECT_EQ(decodings.Count(), 0);
        if (QByteArray(row.loaderKey).endsWith(".jpg")) {
            EXPECT_EQ(decodings.HeaderCount(), 0);
        }
    }
}
