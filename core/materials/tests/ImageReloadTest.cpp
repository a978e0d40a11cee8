#include "materials/ImageManager.h"

#include "PoolThreadResult.h"
#include "RecordingLog.h"
#include "TestImageCodecs.h"
#include "TestObjectsFactory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray Png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

class ImageReloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_pManager = std::make_unique<ImageManager>(&m_factory, &m_log, true);
        RegisterTestImageCodecs(*m_pManager);
    }

    // Written in place, so that the watch on the file survives.
    QString Write(const QString& name, const QByteArray& data)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    QStringList Watched() const { return m_pManager->findChild<QFileSystemWatcher*>()->files(); }

    // Every reload signal as "before <path>", "updated <width>x<height>", "after <path>".
    QStringList& RecordReloads()
    {
        QObject::connect(m_pManager.get(), &IImageManager::beforeImageUpdate, m_pManager.get(),
                         [this](const QString& path) { m_events.append("before " + path); });
        QObject::connect(m_pManager.get(), &IImageManager::imageUpdated, m_pManager.get(), [this](const IImage* image) {
            m_events.append(QStringLiteral("updated %1x%2").arg(image->GetWidth()).arg(image->GetHeight()));
        });
        QObject::connect(m_pManager.get(), &IImageManager::afterImageUpdate, m_pManager.get(),
                         [this](const QString& path) { m_events.append("after " + path); });
        return m_events;
    }

    QTemporaryDir m_folder;
    TestObjectsFactory m_factory;
    RecordingLog m_log;
    std::unique_ptr<ImageManager> m_pManager;
    QStringList m_events;
};

} // namespace

TEST_F(ImageReloadTest, SavesWithinTheQuietPeriodGiveOneReloadAfterTheLastOne)
{
    const QString path = Write("a.png", Png(3, 2));
    const std::shared_ptr<IImage> picture = m_pManager->GetImage(path, false);
    ASSERT_TRUE(picture);
    m_log.Clear();
    QSignalSpy updated(m_pManager.get(), &IImageManager::imageUpdated);

    Write("a.png", Png(4, 2));
    QTest::qWait(150);
    Write("a.png", Png(5, 2));
    QTest::qWait(150);
    Write("a.png", Png(6, 4));
    QElapsedTimer sinceLastSave;
    sinceLastSave.start();

    ASSERT_TRUE(updated.wait(5000));
    // The single-shot timer may fire a little early, never a whole step of the saves early.
    EXPECT_GE(sinceLastSave.elapsed(), 900);
    QTest::qWait(100);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(picture->GetWidth(), 6);
    EXPECT_EQ(picture->GetHeight(), 4);
    const QStringList lines = m_log.Lines();
    const int stopped = lines.indexOf("INFO File changed, stop watching: " + path);
    const int added = lines.indexOf("INFO Image loaded and added to the list: " + path);
    EXPECT_EQ(lines.count("INFO File changed, stop watching: " + path), 1);
    EXPECT_EQ(lines.count("INFO Image loaded and added to the list: " + path), 1);
    EXPECT_LT(stopped, added);
    EXPECT_EQ(Watched(), QStringList{path});
}

TEST_F(ImageReloadTest, FilesReloadInTheOrderOfTheirFirstChangeIntoTheSameObjects)
{
    const QString first = Write("a.png", Png(3, 2));
    const QString second = Write("b.png", Png(3, 2));
    const std::shared_ptr<IImage> firstPicture = m_pManager->GetImage(first, false);
    const std::shared_ptr<IImage> secondPicture = m_pManager->GetImage(second, false);
    const IImage* firstObject = firstPicture.get();
    QStringList& events = RecordReloads();
    QSignalSpy after(m_pManager.get(), &IImageManager::afterImageUpdate);

    Write("b.png", Png(7, 7));
    QTest::qWait(100);
    Write("a.png", Png(8, 4));
    while (after.count() < 2 && after.wait(5000)) {
    }

    EXPECT_EQ(events, (QStringList{"before " + second, "updated 7x7", "after " + second, "before " + first,
                                   "updated 8x4", "after " + first}));
    EXPECT_EQ(m_pManager->GetImage(first, false).get(), firstObject);
    EXPECT_EQ(firstPicture->GetWidth(), 8);
}

TEST_F(ImageReloadTest, APauseHoldsReloadsBackAndTheResumeRunsEachPathOnce)
{
    const QString first = Write("a.png", Png(3, 2));
    const QString second = Write("b.png", Png(3, 2));
    const std::shared_ptr<IImage> firstPicture = m_pManager->GetImage(first, false);
    const std::shared_ptr<IImage> secondPicture = m_pManager->GetImage(second, false);
    QSignalSpy updated(m_pManager.get(), &IImageManager::imageUpdated);

    m_pManager->PauseReloading(true);
    m_pManager->PauseReloading(true);
    Write("a.png", Png(4, 4));
    emit m_pManager->fileChanged(first);
    emit m_pManager->fileChanged(first);
    QCoreApplication::sendPostedEvents(m_pManager.get());
    m_pManager->ReloadAllImages();
    EXPECT_EQ(updated.count(), 0);

    m_pManager->PauseReloading(false);
    ASSERT_EQ(updated.count(), 2);
    QList<const IImage*> reloaded{updated[0][0].value<const IImage*>(), updated[1][0].value<const IImage*>()};
    EXPECT_TRUE(reloaded.contains(firstPicture.get()));
    EXPECT_TRUE(reloaded.contains(secondPicture.get()));
    EXPECT_EQ(firstPicture->GetWidth(), 4);

    m_pManager->ReloadAllImages();
    EXPECT_EQ(updated.count(), 4) << "resumed, not paused";
}

TEST_F(ImageReloadTest, OnlyTheEntryOfTheReloadedPathIsExchanged)
{
    const QString absolute = Write("rel.png", Png(3, 2));
    const QString before = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    const std::shared_ptr<IImage> relative = m_pManager->GetImage("rel.png", false);
    QDir::setCurrent(before);
    const std::shared_ptr<IImage> resource =
        m_pManager->GetImage(":/qt-project.org/styles/commonstyle/images/file-16.png", false);
    const std::shared_ptr<IImage> library =
        m_pManager->GetImage("mivo:///Library/Environments/Basic/Missing.exr", false);
    QSignalSpy updated(m_pManager.get(), &IImageManager::imageUpdated);

    Write("rel.png", Png(9, 9));
    m_pManager->reloadImage(absolute);

    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(relative->GetWidth(), 3);
    EXPECT_EQ(Watched(), QStringList{"rel.png"});
}

TEST_F(ImageReloadTest, AHandlerMayWaitForALoadOnAnotherThreadBeforeTheExchange)
{
    const QString path = Write("a.png", Png(3, 2));
    const QString other = Write("b.png", Png(2, 2));
    const std::shared_ptr<IImage> picture = m_pManager->GetImage(path, false);
    std::shared_ptr<IImage> loadedMeanwhile;
    // As a document does whose load worker holds the document's lock and asks the cache for a picture.
    QObject::connect(
        m_pManager.get(), &IImageManager::beforeImageUpdate, m_pManager.get(),
        [&](const QString&) {
            loadedMeanwhile = ResultOnPoolThread([&]() { return m_pManager->GetImage(other, false); });
        },
        Qt::DirectConnection);

    Write("a.png", Png(5, 5));
    m_pManager->reloadImage(path);

    EXPECT_TRUE(loadedMeanwhile);
    EXPECT_EQ(picture->GetWidth(), 5);
}

TEST_F(ImageReloadTest, ThePictureDeathTakesEveryDeadEntryAndItsWatch)
{
    // Sorts before "a.png" and fails to decode: cached null, dead from the start, but watched.
    const QString broken = Write("0broken.png", "not a picture");
    const QString path = Write("a.png", Png(3, 2));
    EXPECT_EQ(m_pManager->GetImage(broken, false), nullptr);
    std::shared_ptr<IImage> picture = m_pManager->GetImage(path, false);
    ASSERT_EQ(Watched().size(), 2);
    m_log.Clear();

    picture.reset();

    EXPECT_EQ(m_log.Lines(), (QStringList{"INFO Image unloaded and removed from the list: " + broken,
                                          "INFO Image unloaded and removed from the list: " + path}));
    EXPECT_TRUE(Watched().isEmpty());
    QSignalSpy watcherSaw(m_pManager->findChild<QFileSystemWatcher*>(), &QFileSystemWatcher::fileChanged);
    Write("a.png", Png(4, 4));
    EXPECT_FALSE(watcherSaw.wait(300));
}
