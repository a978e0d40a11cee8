/*
 * Follows a watching ImageManager from a changed file to the reloaded picture, with real files in
 * a temporary folder. A save makes the file watcher signal, the manager's quiet timer gathers the
 * changes, and the reload then puts new content into the picture objects that callers already
 * hold. Tests either save and let the event loop run, or call the manager's slots directly when
 * the watcher's timing does not matter. Loading a picture has to come before changing its file, as
 * loading is what puts the path under watch.
 */
#include "materials/ImageManager.h"

#include "PoolThreadResult.h"
#include "RecordingLog.h"
#include "TestImageCodecs.h"
#include "TestObjectsFactory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileSystemWatcher>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Bounds a failure only: the waits below end on a signal or a state.
constexpr int WaitMs = 60000;

// Encodes a picture of one colour in memory. The tests tell versions of a file apart by size
// alone, so each save uses other dimensions.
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

// Swallows the timer's events while it lives, so that the timer's period outlasts whatever the test does meanwhile,
// however slow the machine; the timer stays active and fires once the hold ends.
class TimerHold : public QObject
{
public:
    explicit TimerHold(QTimer* timer) : m_pTimer(timer) { m_pTimer->installEventFilter(this); }
    ~TimerHold() override { m_pTimer->removeEventFilter(this); }

protected:
    // Returning true keeps the event from the timer's own handler, so timeout() is not emitted. A
    // single-shot QTimer stops itself in that handler; without the event it stays active and gets
    // another one after the next interval.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Timer; }

private:
    // Not owned. The timer has to outlive the hold, whose destructor still uses it.
    QTimer* m_pTimer;
};

// Takes the first argument of each recorded emission, in order and with repeats, so the spied
// signal must carry its path there.
QStringList SeenPaths(const QSignalSpy& spy)
{
    QStringList paths;
    for (const QList<QVariant>& arguments : spy)
        paths.append(arguments.at(0).toString());
    return paths;
}

class ImageReloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a usable folder the test ends here, before a manager exists.
        ASSERT_TRUE(m_folder.isValid());
        m_pManager = std::make_unique<ImageManager>(&m_factory, &m_log, true);
        RegisterTestImageCodecs(*m_pManager);
    }

    // Written in place, so that the watch on the file survives.
    QString Write(const QString& name, const QByteArray& data)
    {
        const QString path = m_folder.filePath(name);
        // WriteOnly truncates the file that is there instead of replacing it with another. The
        // destructor flushes and closes it on return, so the full content is on disk by the time
        // the caller has the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // Looks the watcher up among the manager's children; the helpers below use the result without
    // a null check.
    QFileSystemWatcher* Watcher() const { return m_pManager->findChild<QFileSystemWatcher*>(); }
    QStringList Watched() const { return Watcher()->files(); }
    // The quiet period after a change.
    QTimer* QuietTimer() const { return m_pManager->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly); }

    // Saves in place and runs the event loop until the manager's watcher has told of the save.
    bool SaveSeen(const QString& name, const QByteArray& data)
    {
        // The spy exists before the write, so a notice that comes at once is still counted.
        QSignalSpy seen(Watcher(), &QFileSystemWatcher::fileChanged);
        const QString path = Write(name, data);
        // wait() ends on any emission, which may concern another watched file, so the path is
        // looked up again after each one. A timeout gives false.
        while (!SeenPaths(seen).contains(path)) {
            if (!seen.wait(WaitMs))
                return false;
        }
        return true;
    }

    // Every reload signal as "before <path>", "updated <width>x<height>", "after <path>".
    QStringList& RecordReloads()
    {
        // The lambdas append to m_events as the signals arrive, and the returned reference shows
        // later events too. A second call in one test would connect again and record each signal
        // twice.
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

TEST_F(ImageReloadTest, SavesWithinTheQuietPeriodGiveOneReloadOfTheLastOne)
{
    const QString path = Write("a.png", Png(3, 2));
    const std::shared_ptr<IImage> picture = m_pManager->GetImage(path, false);
    ASSERT_TRUE(picture);
    // Removes the message of the first load, which has the same text as the one counted after the
    // reload.
    m_log.Clear();
    QSignalSpy updated(m_pManager.get(), &IImageManager::imageUpdated);

    {
        // The watcher tells of each save before the next; the quiet period cannot end between them.
        const TimerHold quiet(QuietTimer());
        // Three different widths show which save was loaded: 6 can only come from the last one.
        for (const QByteArray& data : {Png(4, 2), Png(5, 2), Png(6, 4)})
            ASSERT_TRUE(SaveSeen("a.png", data));
    }

    ASSERT_TRUE(updated.wait(WaitMs));
    // Delivers queued calls that are still pending. If one of them started the quiet timer again,
    // the next check would find it active.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(QuietTimer()->isActive()) << "a second reload waits";
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(picture->GetWidth(), 6);
    EXPECT_EQ(picture->GetHeight(), 4);
    const QStringList lines = m_log.Lines();
    const int stopped = lines.indexOf("INFO File changed, stop watching: " + path);
    const int added = lines.indexOf("INFO Image loaded and added to the list: " + path);
    // The counts also back the order check below: indexOf() gives -1 for a missing line, which
    // would pass as coming first.
    EXPECT_EQ(lines.count("INFO File changed, stop watching: " + path), 1);
    EXPECT_EQ(lines.count("INFO Image loaded and added to the list: " + path), 1);
    EXPECT_LT(stopped, added);
    // The watch dropped at the change is back after the load, so the next save will be noticed
    // too.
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

    {
        // Both wait together, so the order is the manager's, not the clock's.
        const TimerHold quiet(QuietTimer());
        // b.png changes first although a.png was loaded first and sorts first, so neither loading
        // order nor name order could pass for the order of change.
        ASSERT_TRUE(SaveSeen("b.png", Png(7, 7)));
        ASSERT_TRUE(SaveSeen("a.png", Png(8, 4)));
    }
    // Tests the count before waiting, because both reloads may finish within one wait. A timeout
    // ends the loop, and the comparison below then shows what is missing.
    while (after.count() < 2 && after.wait(WaitMs)) {
    }

    EXPECT_EQ(events, (QStringList{"before " + second, "updated 7x7", "after " + second, "before " + first,
                                   "updated 8x4", "after " + first}));
    // The cache still hands out the same object: a reload exchanges its content, so pointers held
    // by callers stay valid.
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
    // Pausing twice and resuming once is enough to start reloading again, so pauses do not add up.
    m_pManager->PauseReloading(true);
    Write("a.png", Png(4, 4));
    // Emits the manager's signal by hand, twice for one path, so the test does not depend on when
    // the watcher speaks.
    emit m_pManager->fileChanged(first);
    emit m_pManager->fileChanged(first);
    QCoreApplication::sendPostedEvents(m_pManager.get());
    m_pManager->ReloadAllImages();
    EXPECT_EQ(updated.count(), 0);

    m_pManager->PauseReloading(false);
    // The resume reloads before it returns, as no event loop runs in between. The first path was
    // reported twice and also covered by ReloadAllImages(), the second only by the latter; each is
    // reloaded once, which makes two. Their order is left open.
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
    // The current folder belongs to the whole process, so it is changed for this one load and put
    // back at once. The picture is cached under the relative text "rel.png".
    QDir::setCurrent(m_folder.path());
    const std::shared_ptr<IImage> relative = m_pManager->GetImage("rel.png", false);
    QDir::setCurrent(before);
    const std::shared_ptr<IImage> resource =
        m_pManager->GetImage(":/qt-project.org/styles/commonstyle/images/file-16.png", false);
    const std::shared_ptr<IImage> library =
        m_pManager->GetImage("mivo:///Library/Environments/Basic/Missing.exr", false);
    QSignalSpy updated(m_pManager.get(), &IImageManager::imageUpdated);

    Write("rel.png", Png(9, 9));
    // The absolute path names the same file but is not the text of the cached entry, so nothing is
    // exchanged: the picture stays 3 wide although the file is now 9x9.
    m_pManager->reloadImage(absolute);

    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(relative->GetWidth(), 3);
    // Neither the resource nor the library path reaches the watcher, and the call with the
    // absolute path adds no watch either.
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
            // The handler blocks until a pool thread has loaded a picture through the same
            // manager. If the manager emitted this signal while holding a lock that GetImage()
            // needs, both threads would wait for each other forever.
            loadedMeanwhile = ResultOnPoolThread([&]() { return m_pManager->GetImage(other, false); });
        },
        Qt::DirectConnection);

    Write("a.png", Png(5, 5));
    // Runs the whole reload before returning, so the new width can be read without an event loop.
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

    // Drops the last owner. The cache does not keep a picture alive, and the clean-up happens
    // within this call, as the log is read right after it.
    picture.reset();

    EXPECT_EQ(m_log.Lines(), (QStringList{"INFO Image unloaded and removed from the list: " + broken,
                                          "INFO Image unloaded and removed from the list: " + path}));
    EXPECT_TRUE(Watched().isEmpty());
    // The system tells of changes in the order they happen: once the watcher has told of a later save of a
    // watched file, it would have told of this one.
    const QString later = Write("z.png", Png(2, 2));
    const std::shared_ptr<IImage> watched = m_pManager->GetImage(later, false);
    // Set up before a.png is written, so that a notice for it could not slip by unrecorded.
    QSignalSpy watcherSaw(Watcher(), &QFileSystemWatcher::fileChanged);
    Write("a.png", Png(4, 4));
    ASSERT_TRUE(SaveSeen("z.png", Png(3, 3)));
    EXPECT_FALSE(SeenPaths(watcherSaw).contains(path));
}
