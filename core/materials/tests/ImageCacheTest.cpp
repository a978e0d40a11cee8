/*
 * Drives an ImageManager through requests for pictures by path and from memory, and compares the
 * returned pointers, the log lines and the watched files with the expected ones. The fixture lends
 * the managers its factory and log, and its temporary folder takes the files that Write makes,
 * mostly from pictures Encode has built. Two small decoders cover what ordinary codecs would not:
 * one re-enters the cache while loading, the other ignores the size limit. A picture is shared
 * just while somebody holds it, so the moment a test drops its pointers matters as much as what it
 * asks for. Work queued for a manager runs when a test sends the posted events itself.
 */
#include "materials/ImageManager.h"

#include "PoolThreadResult.h"
#include "RecordingLog.h"
#include "TestImageCodecs.h"
#include "TestObjectsFactory.h"

#include "ClassKeys.h"
#include "IImageLoader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shipped inside QtWidgets, so a real Qt resource is at hand without one of our own.
const QString QtResourcePicture = QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png");

// The format is the name QImage::save takes, independent of the file name the bytes get later, so
// a test can put JPEG data under a .png name. The default 3x2 is what tests of the decoded size
// compare with.
QByteArray Encode(const char* format, int width = 3, int height = 2)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 100, 50));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

// "NEST <path>" decodes as the cache's picture of the path: a decoder that reaches GetImage during a load.
class NestingLoader : public IImageLoader
{
public:
    bool CanLoad(const QByteArray& data) override { return data.startsWith("NEST "); }
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int) override
    {
        // Cuts the five characters of "NEST " and takes the rest as a path. The request re-enters
        // the manager while the outer load is still running, and passes false so that a failing
        // inner picture comes back null and not as a placeholder.
        return manager->GetImage(QString::fromUtf8(data.mid(5)), false);
    }
};

// "WIDE <width>" decodes as a grey row that wide, whatever limit the decoder is handed.
class LimitBlindLoader : public IImageLoader
{
public:
    bool CanLoad(const QByteArray& data) override { return data.startsWith("WIDE "); }
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int) override
    {
        // "WIDE 9" gives a 9x1 picture. The int parameter left unnamed above is the limit, so the
        // manager has to check the decoded size itself.
        return manager->CreateImage(data.mid(5).toInt(), 1, IImage::Gray, IImage::Byte);
    }
};

class ImageCacheTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // folder.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // The manager keeps working with the fixture's factory and log, so it must die first; as a
    // local of the test body it does. The codecs are registered here, so a test that needs another
    // decoder ahead of them builds its manager by hand.
    std::unique_ptr<ImageManager> MakeManager(bool monitoring)
    {
        auto manager = std::make_unique<ImageManager>(&m_factory, &m_log, monitoring);
        RegisterTestImageCodecs(*manager);
        return manager;
    }

    // The file's absolute path.
    QString Write(const QString& relativePath, const QByteArray& data)
    {
        const QString path = m_folder.filePath(relativePath);
        // QFile doesn't create folders, so "dir/a.png" needs "dir" made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // The ASSERT macros need a function returning void, hence EXPECT. The file is closed when
        // it goes out of scope, so its data is written out by the time the caller uses the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // Relies on the manager having a QFileSystemWatcher among its child objects, with monitoring
    // off as well.
    static QStringList Watched(ImageManager& manager) { return manager.findChild<QFileSystemWatcher*>()->files(); }

    QTemporaryDir m_folder;
    TestObjectsFactory m_factory;
    RecordingLog m_log;
};

// Restores the working folder, which relative paths depend on.
class CurrentFolder
{
public:
    // The old folder is read in the initialiser, before the body changes it. As a local of a test
    // body the object also leaves the temporary folder before the fixture removes it.
    explicit CurrentFolder(const QString& folder) : m_sPrevious(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~CurrentFolder() { QDir::setCurrent(m_sPrevious); }

private:
    QString m_sPrevious;
};

} // namespace

TEST_F(ImageCacheTest, OneFileGivesOnePictureWhileItIsHeld)
{
    const auto manager = MakeManager(false);
    const QString path = Write("a.png", Encode("PNG"));

    std::shared_ptr<IImage> first = manager->GetImage(path, false);
    std::shared_ptr<IImage> second = manager->GetImage(path, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    // One line for two requests: the second was served without loading.
    EXPECT_EQ(m_log.Lines(), QStringList{"INFO Loading image: " + path});

    // Both pointers have to go, as either one alone would keep the picture alive. The cache's own
    // reference must not count, so the next request loads the file a second time.
    first.reset();
    second.reset();
    EXPECT_TRUE(manager->GetImage(path, false));
    EXPECT_EQ(m_log.Count("INFO Loading image: " + path), 2);
}

TEST_F(ImageCacheTest, BackslashesShareTheEntryOfSlashesButRelativeAndAbsolutePathsDoNot)
{
    const auto manager = MakeManager(false);
    const QString absolute = Write("dir/a.png", Encode("PNG"));
    const CurrentFolder current(m_folder.path());

    const std::shared_ptr<IImage> slashes = manager->GetImage("dir/a.png", false);
    // Same key as the request before once the backslash is turned into a slash, hence no log line
    // of its own below.
    const std::shared_ptr<IImage> backslashes = manager->GetImage("dir\\a.png", false);
    const std::shared_ptr<IImage> full = manager->GetImage(absolute, false);
    ASSERT_TRUE(slashes);
    EXPECT_EQ(backslashes, slashes);
    ASSERT_TRUE(full);
    // Both paths lead to the same file, yet the key is the path as given, so there are two
    // pictures and two loads.
    EXPECT_NE(full, slashes);
    EXPECT_EQ(m_log.Lines(), (QStringList{"INFO Loading image: dir/a.png", "INFO Loading image: " + absolute}));
}

TEST_F(ImageCacheTest, ContentPicksTheDecoderWhenTheSuffixDoesNot)
{
    const auto manager = MakeManager(false);
    // The test decoders give RGBA for PNG and RGB for JPEG, which tells who decoded.
    struct sCase
    {
        const char* name;
        const char* fileName;
        const char* content;
        IImage::eFormat format;
    };
    const sCase cases[] = {
        {"JpegInAPngFile", "jpeg.png", "JPG", IImage::RGB},
        {"PngInAJpegFile", "png.JPEG", "PNG", IImage::RGBA},
        {"PngWithoutSuffix", "png", "PNG", IImage::RGBA},
        {"PngInAnUnknownSuffix", "png.bin", "PNG", IImage::RGBA},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<IImage> picture = manager->GetImage(Write(row.fileName, Encode(row.content)), false);
        ASSERT_TRUE(picture);
        // The suffix alone would send jpeg.png to the PNG decoder and give RGBA; RGB shows that
        // the content decided.
        EXPECT_EQ(picture->GetFormat(), row.format);
        EXPECT_EQ(picture->GetWidth(), 3);
    }
}

TEST_F(ImageCacheTest, FailuresAreWarnedAndGiveAPlaceholderOnlyWhenAskedFor)
{
    const auto manager = MakeManager(false);
    struct sCase
    {
        const char* name;
        const char* fileName;
        QByteArray content; // no file when null
        QString error;      // "<path>" stands for the file's path
    };
    // The last row holds the eight bytes of the PNG signature and four of junk. It is named .jpg,
    // so the expected PNG error also shows that the signature chose the decoder.
    const sCase cases[] = {
        {"MissingFile", "missing.png", QByteArray(), "Can't open the file\nFile: <path>"},
        {"NoDecoderTakesIt", "text.png", "just some text", "The format is unknown, can't find a parser for it."},
        {"EmptyFile", "empty.jpg", QByteArray(""), "The format is unknown, can't find a parser for it."},
        // A decoder that recognises its signature and then fails ends the load with its own text.
        {"DamagedPng", "damaged.jpg", QByteArray("\x89PNG\r\n\x1a\nrest", 12), "Damaged PNG data"},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Tests for null and not for empty: the EmptyFile row has an empty array that isn't null,
        // so its file does get written.
        const QString path = row.content.isNull() ? m_folder.filePath(row.fileName) : Write(row.fileName, row.content);
        // Both values go in through a single arg call, so a percent sign in the path can't be
        // taken for a place marker.
        const QString warning =
            QString("WARNING Error loading image '%1': %2").arg(path, QString(row.error).replace("<path>", path));
        // The rows share one log, and the exact comparison below must see the lines of this row
        // alone.
        m_log.Clear();

        EXPECT_EQ(manager->GetImage(path, false), nullptr);
        EXPECT_EQ(m_log.Lines(), (QStringList{"INFO Loading image: " + path, warning}));

        // The failed entry holds nothing, so the next request loads again.
        const std::shared_ptr<IImage> placeholder = manager->GetImage(path, true);
        ASSERT_TRUE(placeholder);
        EXPECT_EQ(placeholder->GetWidth(), 1);
        EXPECT_EQ(placeholder->GetHeight(), 1);
        EXPECT_EQ(placeholder->GetFormat(), IImage::RGBA);
        EXPECT_EQ(placeholder->GetDataType(), IImage::Byte);
        EXPECT_EQ(placeholder->GetPixel(0, 0), glm::vec4(1.0f));
        // One warning from the request that returned null and one from the request that got the
        // placeholder.
        EXPECT_EQ(m_log.Count(warning), 2);
    }
}

TEST_F(ImageCacheTest, LoadImageFromMemoryLogsAnErrorAndCachesNothing)
{
    const auto manager = MakeManager(true);
    EXPECT_EQ(manager->LoadImageFromMemory(QByteArray(), false), nullptr);
    // Bytes in memory have no path to name, and the failure is an ERROR here where GetImage gives
    // a WARNING.
    EXPECT_EQ(
        m_log.Lines(),
        QStringList{"ERROR Unable to load image from memory: The format is unknown, can't find a parser for it."});
    const std::shared_ptr<IImage> placeholder = manager->LoadImageFromMemory("junk", true);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->GetPixel(0, 0), glm::vec4(1.0f));

    m_log.Clear();
    const QByteArray png = Encode("PNG");
    const std::shared_ptr<IImage> first = manager->LoadImageFromMemory(png, false);
    const std::shared_ptr<IImage> second = manager->LoadImageFromMemory(png, false);
    ASSERT_TRUE(first);
    // Without a path there is no key, so equal bytes are decoded into two separate pictures.
    EXPECT_NE(first, second);
    EXPECT_TRUE(m_log.Lines().isEmpty());
    // Monitoring is on for this manager, so the empty list is due to the pictures having no file.
    EXPECT_TRUE(Watched(*manager).isEmpty());
}

TEST_F(ImageCacheTest, APictureBeyondTheCallersLimitIsTheCallersToReport)
{
    const auto manager = MakeManager(false);
    RegisterClassKey<LimitBlindLoader>("test.loading.wide");
    manager->RegisterLoader("test.loading.wide", {"image/x-wide", "Wide rows", {"wide"}});
    // One row high, so that the width alone decides: 9 breaks a limit of 8, and 8 still fits.
    const auto png = [](int width) { return Encode("PNG", width, 1); };
    const struct
    {
        const char* name;
        QByteArray data;
        int maxSide;
        const char* refusal; // null when the picture loads
        // Counts what QtTestImageLoader decodes. The first row expects 0 because the size in the
        // header is enough to refuse it; the WIDE rows expect 0 because LimitBlindLoader does
        // their decoding.
        int decodedCount;
    } rows[] = {
        {"refused by its header", png(9), 8, "Image size 9x1 is too large", 0},
        {"at the limit", png(8), 8, nullptr, 1},
        {"without a limit of the caller's", png(9), IImageLoader::DecoderCapsOnly, nullptr, 1},
        {"refused once decoded by a decoder blind to limits", "WIDE 9", 8, "Image size 9x1 is too large", 0},
        {"decoded at the limit by a decoder blind to limits", "WIDE 8", 8, nullptr, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The count is shared by the whole class and keeps growing, so each row looks at the
        // difference.
        const int decodedBefore = QtTestImageLoader::GetDecodeCount();
        QString refusal;
        std::shared_ptr<IImage> picture;
        try {
            // A placeholder is asked for in each row, yet a picture over the limit must throw and
            // leave the pointer null.
            picture = manager->LoadImageFromMemory(row.data, true, row.maxSide);
        } catch (const ImageTooLargeException& error) {
            refusal = error.GetErrorText();
        }
        EXPECT_EQ(refusal, row.refusal ? QString(row.refusal) : QString());
        EXPECT_EQ(picture == nullptr, row.refusal != nullptr) << "no placeholder for a refusal";
        EXPECT_EQ(QtTestImageLoader::GetDecodeCount() - decodedBefore, row.decodedCount);
        EXPECT_TRUE(m_log.Lines().isEmpty()) << m_log.Lines().join('\n').toStdString();
    }
}

TEST_F(ImageCacheTest, QtResourcesAreNeitherLoggedNorWatched)
{
    const auto manager = MakeManager(true);
    std::shared_ptr<IImage> picture = manager->GetImage(QtResourcePicture, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 16);
    EXPECT_EQ(picture, manager->GetImage(QtResourcePicture, false));
    // Dropped before the log is read, so that an unload message would be noticed too.
    picture.reset();
    EXPECT_TRUE(m_log.Lines().isEmpty());
    EXPECT_TRUE(Watched(*manager).isEmpty());
}

TEST_F(ImageCacheTest, MonitoringWatchesALoadedFileUntilItsPictureDies)
{
    const auto manager = MakeManager(true);
    const QString path = Write("a.png", Encode("PNG"));
    const QString missing = m_folder.filePath("missing.png");

    std::shared_ptr<IImage> picture = manager->GetImage(path, false);
    // A failed load is watched too, so that fixing the file reloads it; the watcher itself refuses a missing file.
    EXPECT_EQ(manager->GetImage(missing, false), nullptr);
    EXPECT_EQ(m_log.Count("INFO Image loaded and added to the list: " + path), 1);
    EXPECT_EQ(m_log.Count("INFO Image loaded and added to the list: " + missing), 1);
    // Both paths were logged as added, but just the existing file made it into the watcher.
    EXPECT_EQ(Watched(*manager), QStringList{path});

    m_log.Clear();
    // Dropping the last pointer on the manager's own thread logs the unload and ends the watching
    // at once, with no events to run.
    picture.reset();
    EXPECT_EQ(m_log.Lines(), QStringList{"INFO Image unloaded and removed from the list: " + path});
    EXPECT_TRUE(Watched(*manager).isEmpty());
}

TEST_F(ImageCacheTest, ALoadOnAPoolThreadHandsTheWatchingToTheManagersThread)
{
    const auto manager = MakeManager(true);
    const QString path = Write("a.png", Encode("PNG"));

    std::shared_ptr<IImage> picture = ResultOnPoolThread([&] { return manager->GetImage(path, false); });
    ASSERT_TRUE(picture);
    // No event loop runs here, so what the pool thread queued for the manager is delivered by
    // hand. Without this the watcher would not yet know the file.
    QCoreApplication::sendPostedEvents(manager.get());

    EXPECT_EQ(m_log.Lines(),
              (QStringList{"INFO Loading image: " + path, "INFO Image loaded and added to the list: " + path}));
    EXPECT_EQ(Watched(*manager), QStringList{path});
    picture.reset();
    EXPECT_TRUE(Watched(*manager).isEmpty());
}

TEST_F(ImageCacheTest, WithMonitoringOffNothingIsWatchedAndADeadEntryWaitsForItsKey)
{
    const auto manager = MakeManager(false);
    const QString path = Write("a.png", Encode("PNG"));

    std::shared_ptr<IImage> picture = manager->GetImage(path, false);
    picture.reset();
    // Gives a queued unload its chance to run, so that the missing log line isn't just a matter of
    // timing.
    QCoreApplication::sendPostedEvents(manager.get());
    EXPECT_EQ(m_log.Lines(), QStringList{"INFO Loading image: " + path});
    EXPECT_TRUE(Watched(*manager).isEmpty());

    // The dead entry must not answer for its key: the file is loaded anew.
    EXPECT_TRUE(manager->GetImage(path, false));
    EXPECT_EQ(m_log.Lines(), (QStringList{"INFO Loading image: " + path, "INFO Loading image: " + path}));
}

TEST_F(ImageCacheTest, TheFileChangedSignalWatchesTheFileAgainOnceEventsRun)
{
    for (bool monitoring : {true, false}) {
        SCOPED_TRACE(monitoring ? "Monitoring" : "NotMonitoring");
        // Both rounds use the fixture's log, so the lines of the first must not count in the
        // second.
        m_log.Clear();
        const auto manager = MakeManager(monitoring);
        const QString path = Write("a.png", Encode("PNG"));

        // Emitted by hand, so the test doesn't depend on when the system reports a change. No
        // picture was requested before: the signal alone makes a monitoring manager load and watch
        // the file.
        emit manager->fileChanged(path);
        EXPECT_TRUE(m_log.Lines().isEmpty()) << "connected queued";
        QCoreApplication::sendPostedEvents(manager.get());
        EXPECT_EQ(m_log.Count("INFO Image loaded and added to the list: " + path), monitoring ? 1 : 0);
        EXPECT_EQ(Watched(*manager).size(), monitoring ? 1 : 0);
    }
}

TEST_F(ImageCacheTest, ADecoderMayAskTheCacheForAnotherPictureWhileLoading)
{
    const auto manager = MakeManager(false);
    RegisterClassKey<NestingLoader>("test.loading.nest");
    manager->RegisterLoader("test.loading.nest", {"image/x-nest", "Nest files", {"nest"}});
    const QString inner = Write("inner.png", Encode("PNG"));
    const QString outer = Write("outer.nest", "NEST " + inner.toUtf8());

    // Returning at all is part of the check: a cache that held an exclusive lock while decoding
    // would get stuck on the nested request.
    const std::shared_ptr<IImage> picture = manager->GetImage(outer, false);
    ASSERT_TRUE(picture);
    // The outer request hands on the very object cached under the inner path, still alive because
    // the test holds it.
    EXPECT_EQ(picture, manager->GetImage(inner, false));
}

TEST_F(ImageCacheTest, AKeyThatMakesNoDecoderIsSkipped)
{
    // Built without MakeManager because the key that yields no decoder has to be registered for
    // PNG ahead of the working codecs.
    auto manager = std::make_unique<ImageManager>(&m_factory, &m_log, false);
    RegisterClassKey<PngTestSaver>("images.saving.png");
    manager->RegisterLoader("images.saving.png", {"image/png", "PNG files", {"png"}});
    RegisterTestImageCodecs(*manager);

    const std::shared_ptr<IImage> picture = manager->GetImage(Write("a.png", Encode("PNG")), false);
    ASSERT_TRUE(picture);
    // RGBA is the mark of the PNG test decoder, so the search went past the first key and reached
    // the right one.
    EXPECT_EQ(picture->GetFormat(), IImage::RGBA);
}
