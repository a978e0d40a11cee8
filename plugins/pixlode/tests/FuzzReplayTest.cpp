#include <gtest/gtest.h>

#include "PixlodeTestSupport.h"

#include "fuzz/DecoderFeeds.h"

#include <QDir>
#include <QFile>

namespace {
using FuzzReplayTest = PixlodeTest;

// Every input a fuzz run has failed on, kept so that the fault stays mended.
QFileInfoList KeptInputs()
{
    return QDir(QStringLiteral(PIXLODE_TEST_DATA "/fuzz")).entryInfoList(QDir::Files, QDir::Name);
}
} // namespace

// Each input meets the calls of the fuzz run, here with the application's image manager: every decoder that takes
// it gives a picture within the caps or our exception, and nothing else leaves it.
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
        std::vector<DecoderFeeds::sOutcome> outcomes = DecoderFeeds::FeedRasterLoaders(data, &m_manager);
        for (const auto& feed : {DecoderFeeds::FeedPsd, DecoderFeeds::FeedPdf}) {
            const std::vector<DecoderFeeds::sOutcome> more = feed(data, &m_manager);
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
