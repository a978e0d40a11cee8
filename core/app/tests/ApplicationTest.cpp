/*
 * Tests the application object in two ways. Start-up, message routing, the fatal abort and the
 * teardown run in child processes, which the tests judge by exit code, output streams and log
 * file. The remaining tests work on the application instance that already exists in this process.
 * Where they need services they call Init, which replaces the former ones, so pointers taken
 * earlier must not be followed afterwards. The picture tests add a small loader of their own and
 * finish with one more Init to get rid of it.
 */
#include "app/Application.h"

#include "ChildProcess.h"
#include "QtPrinters.h"

#include "ClassKeys.h"
#include "IImage.h"
#include "IImageLoader.h"
#include "IImageManager.h"
#include "IModelLoadersRegistry.h"
#include "IModelSaversRegistry.h"
#include "ISettings.h"
#include "UserTempFolder.h"

#include "OsDescription.h"
#include "scene/parameters/SceneInternalModification.h"

#include <QFile>
#include <QMetaType>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

namespace {

bool IsNativeSceneFormat(const sModelFormatInfo& info, const QString& id)
{
    return info.id == id && info.description == "Mivo Scene Files" && info.extensions == QStringList{"mivoScene"};
}

// The start-up sequence of the program with the console log, then the teardown.
MIVO_CHILD_PROCESS(LifeCycle)
{
    // Each failed check sets a bit of its own, so the exit code tells them apart: 6 means that
    // both the loaders and the savers were wrong.
    int status = 0;
    {
        Application application(argc, argv);
        // No log exists yet. The parent checks that this text shows up in neither stream.
        qWarning("before init");
        if (!Application::CheckHardware().isEmpty())
            status |= 1;
        application.Init(LoggingModeConsole);
        application.StartPlugins();

        // Plug-ins register first, so the native format closes both lists.
        const auto& loaders = application.GetModelLoadersRegistry()->GetLoaders();
        const auto& savers = application.GetModelSaversRegistry()->GetSavers(IModelSaversRegistry::SceneFormats);
        // The test for an empty list has to come first, since last() must not be called on one.
        if (loaders.isEmpty() || !IsNativeSceneFormat(loaders.last(), "models.loading.mivoScene"))
            status |= 2;
        if (savers.isEmpty() || !IsNativeSceneFormat(savers.last(), "models.saving.mivoScene"))
            status |= 4;
        // Marks the time between start-up and teardown; the parent expects it after "Plugins
        // loaded" and before "Application closed".
        qWarning("serving");
        std::fflush(stdout);
    }
    // The application and its log are gone by now, and the parent expects this text in neither
    // stream.
    qWarning("after the destructor");
    return status;
}

// Every kind of Qt message once, into the log file.
MIVO_CHILD_PROCESS(MessageKinds)
{
    Application application(argc, argv);
    application.Init(LoggingModeFile);
    qDebug("debug line");
    qInfo("info line");
    qWarning("warning line");
    qCritical("critical line");
    // A row's own argument arrives at index 3. Without it the process goes on, returns 0 and
    // closes the application in the normal way.
    if (argc > 3 && QByteArray(argv[3]) == "fatal")
        qFatal("fatal line");
    return 0;
}

// A file that can't be opened gives an empty list, which the caller's size check then reports.
// Skipping empty parts drops the piece behind the last line break.
QStringList LogFileLines(const QString& tempFolder)
{
    QFile file(tempFolder + "/mivo-" + QString::number(getuid()) + "/mivo_log.txt");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Drops the "HH:mm:ss " time of each line.
QStringList WithoutTime(const QStringList& lines)
{
    QStringList result;
    static const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d ");
    // The loop variable is a copy because remove changes the string it is called on.
    for (QString line : lines)
        result.append(line.remove(time));
    return result;
}

} // namespace

TEST(Application, StartsServesAndStopsInOrder)
{
    const sChildResult result = RunChildProcess("LifeCycle");
    ASSERT_FALSE(result.crashed) << result.standardError.toStdString();
    EXPECT_EQ(result.exitCode, 0) << "1 hardware, 2 loaders, 4 savers";

    QStringList lines = result.standardOutput.split('\n', Qt::SkipEmptyParts);
    // Plug-ins beside the program may announce themselves between these two lines.
    const int loading = lines.indexOf("Loading plugins");
    const int loaded = lines.indexOf("Plugins loaded");
    ASSERT_TRUE(loading >= 0 && loaded > loading) << result.standardOutput.toStdString();
    for (int index = loaded - 1; index > loading; --index) {
        EXPECT_TRUE(lines[index].startsWith("Loading '")) << lines[index].toStdString();
        lines.removeAt(index);
    }

    // Four lines come from Init and four from the steps after it; one more would be a message that
    // should not have been logged.
    ASSERT_EQ(lines.size(), 8) << result.standardOutput.toStdString();
    EXPECT_EQ(lines[0], "Mivo 3.0.0, running on Linux " + GetOsVersionDescription());
    EXPECT_TRUE(lines[1].startsWith("Data location: "));
    EXPECT_TRUE(lines[2].startsWith("Desktop location: "));
    EXPECT_TRUE(lines[3].startsWith("Temp location: "));
    EXPECT_EQ(lines.mid(4), (QStringList{"Loading plugins", "Plugins loaded", "serving", "Application closed"}));
    EXPECT_FALSE(result.standardOutput.contains("before init"));
    EXPECT_FALSE(result.standardOutput.contains("after the destructor"));
    EXPECT_FALSE(result.standardError.contains("before init")) << "messages before Init are dropped";
    EXPECT_FALSE(result.standardError.contains("after the destructor"));
}

TEST(Application, MessagesReachTheLogByKindAndFatalAborts)
{
    struct Row
    {
        const char* name;
        QStringList arguments;
        bool crashes;
        QStringList expected;
    };
    // A debug message is logged as information. The list goes from there straight to the warning,
    // so the qInfo line of the child must leave no trace in the file.
    const QStringList kinds{"[INFO]: debug line", "[WARNING]: warning line", "[ERROR]: critical line"};
    const Row rows[] = {
        {"everyKind", {}, false, kinds + QStringList{"[INFO]: Application closed"}},
        {"fatal", {"fatal"}, true, kinds + QStringList{"[ERROR]: fatal line"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temp;
        QProcessEnvironment environment;
        // Sends the child's log to a folder of this row, the one LogFileLines is given below.
        environment.insert("TMPDIR", temp.path());
        const sChildResult result = RunChildProcess("MessageKinds", environment, row.arguments);
        EXPECT_EQ(result.crashed, row.crashes) << result.standardError.toStdString();

        const QStringList lines = WithoutTime(LogFileLines(temp.path()));
        // The version and folder lines of Init come first.
        ASSERT_GE(lines.size(), row.expected.size());
        // Compares the end of the file alone. In the fatal row the last line is the fatal one: the
        // abort skips the destructor, so "Application closed" must not follow.
        EXPECT_EQ(lines.mid(lines.size() - row.expected.size()), row.expected);
    }
}

TEST(Application, InitAgainReplacesEveryService)
{
    auto* application = qobject_cast<Application*>(QCoreApplication::instance());
    ASSERT_TRUE(application);
    application->Init(LoggingModeNowhere);
    // The spies watch the old objects themselves, so the test sees them deleted and not merely
    // swapped for others.
    QSignalSpy imageManagerGone(application->GetImageManager(), &QObject::destroyed);
    QSignalSpy settingsGone(application->GetSettings(), &QObject::destroyed);

    application->Init(LoggingModeNowhere);
    // A count of one right after Init means the deletion happened within the call and wasn't left
    // to an event loop.
    EXPECT_EQ(imageManagerGone.count(), 1);
    EXPECT_EQ(settingsGone.count(), 1);
    EXPECT_TRUE(application->GetLog() && application->GetMainFactory() && application->GetModelLoadersRegistry() &&
                application->GetModelSaversRegistry() && application->GetImageManager() && application->GetSettings());
}

// The image manager writes to the log and makes decoders through the factory: both must outlive it, also
// when Init replaces the services.
TEST(Application, TheLogAndTheFactoryOutliveTheImageManager)
{
    auto* application = qobject_cast<Application*>(QCoreApplication::instance());
    ASSERT_TRUE(application);
    application->Init(LoggingModeNowhere);
    ILog* log = application->GetLog();
    IObjectsFactory* factory = application->GetMainFactory();
    ILog* logWhileGoing = nullptr;
    IObjectsFactory* factoryWhileGoing = nullptr;
    // The signal comes out of the manager's destructor, so the lambda sees which log and factory
    // the application holds at that very moment. Had Init replaced them first, the getters would
    // no longer give the old pointers.
    QObject::connect(application->GetImageManager(), &QObject::destroyed, [&] {
        logWhileGoing = application->GetLog();
        factoryWhileGoing = application->GetMainFactory();
    });

    application->Init(LoggingModeNowhere);
    // Compares addresses and follows none of them, as the old objects may be gone after Init.
    EXPECT_EQ(logWhileGoing, log);
    EXPECT_EQ(factoryWhileGoing, factory);
}

TEST(Application, AnswersItsContextAndRegistersTheSignalTypes)
{
    QCoreApplication* application = QCoreApplication::instance();
    // The result is an untyped pointer and has to be the address of the interface part, which may
    // differ from that of the whole object. Hence the cast to the interface before comparing.
    EXPECT_EQ(application->qt_metacast("com.mivo3.IApplicationContext"),
              static_cast<IApplicationContext*>(qobject_cast<Application*>(application)));
    EXPECT_EQ(application->qt_metacast("IApplicationContext"),
              application->qt_metacast("com.mivo3.IApplicationContext"));
    // A name that isn't registered gives 0. Qt needs the registration to carry such arguments
    // through queued signals.
    EXPECT_GT(QMetaType::type("eSceneInternalModification"), 0);
    EXPECT_GT(QMetaType::type("eLogType"), 0);
}

namespace {

// "RAW1", then width and height as two bytes each: a gray picture of that size.
class RawPictureLoader : public IImageLoader
{
public:
    // Four bytes of mark and two for each side make eight; the size is checked here, so Load can
    // index up to byte 7 without a check of its own.
    bool CanLoad(const QByteArray& data) override { return data.size() == 8 && data.startsWith("RAW1"); }
    std::shared_ptr<IImage> Load(const QByteArray& data, IImageManager* manager, int) override
    {
        // The high byte comes first. The cast to uchar keeps bytes above 127 positive: 1000 is
        // 0x03E8, and 0xE8 in a signed char would be -24.
        const auto side = [&data](int at) { return (uchar(data[at]) << 8) | uchar(data[at + 1]); };
        return manager->CreateImage(side(4), side(6), IImage::Gray, IImage::Byte);
    }
};

// The counterpart of the loader's reading: a width of 1000 is written as the bytes 3 and 232.
QByteArray RawPicture(int width, int height)
{
    QByteArray data("RAW1");
    for (int side : {width, height}) {
        data.append(char(side >> 8));
        data.append(char(side & 0xFF));
    }
    return data;
}

// Fresh services whose image manager reads the raw pictures.
Application* ApplicationReadingRawPictures()
{
    auto* application = qobject_cast<Application*>(QCoreApplication::instance());
    // Must come before the registration, since Init makes a new image manager that doesn't know
    // the loader.
    application->Init(LoggingModeNowhere);
    // Ties the key to the class; the next line hands the image manager just the key.
    RegisterClassKey<RawPictureLoader>("images.loading.testRaw");
    application->GetImageManager()->RegisterLoader("images.loading.testRaw", {"image/x-raw", "Raw", {"raw"}});
    return application;
}

} // namespace

TEST(Application, PicturesOfferedAsMaterialsGiveThumbnailsOfAtMost512)
{
    Application* application = ApplicationReadingRawPictures();

    struct sRow
    {
        const char* name;
        int width;
        int height;
        // The longer side is brought down to 512 and the ratio kept: 1000 x 250 is scaled by 0.512
        // to 512 x 128. A picture of 300 x 200 fits already and isn't enlarged.
        QSize thumbnail;
    };
    // clang-format off
    const sRow rows[] = {
        {"Wide", 1000, 250, {512, 128}},
        {"Tall", 250, 1000, {128, 512}},
        {"Small", 300, 200, {300, 200}},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const IApplicationContext::sMaterialInformation information =
            application->LoadMaterialInformation(RawPicture(row.width, row.height));
        EXPECT_EQ(information.thumbnail.size(), row.thumbnail);
        EXPECT_TRUE(information.name.isEmpty());
        EXPECT_TRUE(information.guid.isEmpty());
    }
    // Data that is neither a material nor a picture gives an empty answer and no exception.
    const IApplicationContext::sMaterialInformation neither = application->LoadMaterialInformation("neither");
    EXPECT_TRUE(neither.thumbnail.isNull());
    EXPECT_TRUE(neither.name.isEmpty());
    // Drops the image manager with the test loader, so later tests start without it.
    application->Init(LoggingModeNowhere);
}

TEST(Application, MaterialFilesAreReadBeforePicturesAndKeepTheirThumbnailsWhole)
{
    Application* application = ApplicationReadingRawPictures();
    const QByteArray material = "<material name=\"Slate\" guid=\"{00000000-0000-0000-0000-000000000005}\">"
                                "<thumbnail>" +
                                RawPicture(1000, 250).toBase64() + "</thumbnail></material>";
    const IApplicationContext::sMaterialInformation information = application->LoadMaterialInformation(material);
    EXPECT_EQ(information.name, "Slate");
    EXPECT_EQ(information.guid, "{00000000-0000-0000-0000-000000000005}");
    // The same picture came out as 512 x 128 when it was offered bare; inside a material it keeps
    // its size.
    EXPECT_EQ(information.thumbnail.size(), QSize(1000, 250));

    // Another document is no material, and no picture either.
    const IApplicationContext::sMaterialInformation layer = application->LoadMaterialInformation("<layer name=\"A\"/>");
    EXPECT_TRUE(layer.name.isEmpty());
    EXPECT_TRUE(layer.thumbnail.isNull());
    application->Init(LoggingModeNowhere);
}
