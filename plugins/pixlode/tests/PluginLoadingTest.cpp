/*
 * Runs the real application in child processes and judges it by what it prints on the console. A
 * child entry starts the plug-ins, prints a summary line behind the log and returns 0. The
 * matching test starts it by name, checks that it ended well, and then finds its place in the
 * output by the log's own marker lines, so the wording of those lines is part of what is tested.
 */
#include "app/Application.h"

#include "ChildProcess.h"

#include "ICoreInstance.h"
#include "IImage.h"
#include "IImageManager.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>

namespace {
// The program's start-up with the console log; prints the registered formats after the log.
MIVO_CHILD_PROCESS(StartWithPixlode)
{
    Application application(argc, argv);
    application.Init(LoggingModeConsole);
    application.StartPlugins();
    QStringList loaders, savers;
    for (const sImageLoaderInfo& info : application.GetImageManager()->GetLoaderInfos())
        loaders.append(info.description);
    for (const sImageSaverInfo& info : application.GetImageManager()->GetSaverInfos())
        savers.append(info.extension);
    std::printf("loaders: %s\nsavers: %s\n", qPrintable(loaders.join(", ")), qPrintable(savers.join(", ")));
    std::fflush(stdout);
    return 0;
}
// A new document with the library's default environment, which is an EXR file beside the program; prints the
// decoded picture after the log.
MIVO_CHILD_PROCESS(NewDocumentWithPixlode)
{
    Application application(argc, argv);
    application.Init(LoggingModeConsole);
    application.StartPlugins();
    std::unique_ptr<ICoreInstance> instance(application.CreateCoreInstance());
    const QString path = application.GetFullResourcePath("mivo:///Library/Environments/Basic/Environment 02.exr");
    const std::shared_ptr<IImage> picture = application.GetImageManager()->GetImage(path, false);
    // A null picture prints as 0x0, so a failed load reaches the parent as text instead of
    // crashing the child.
    std::printf("environment: %dx%d %s\n", picture ? picture->GetWidth() : 0, picture ? picture->GetHeight() : 0,
                picture && picture->GetDataType() == IImage::Float ? "float" : "not float");
    std::fflush(stdout);
    return 0;
}
} // namespace

TEST(PixlodePlugin, LoadsBesideTheProgramQuietlyAndRegistersItsFormats)
{
    const sChildResult result = RunChildProcess("StartWithPixlode");
    ASSERT_FALSE(result.crashed) << result.standardError.toStdString();
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();

    const QStringList lines = result.standardOutput.split('\n', Qt::SkipEmptyParts);
    const int loading = lines.indexOf("Loading plugins");
    const int loaded = lines.indexOf("Plugins loaded");
    // indexOf gives -1 for a missing line, so this asks that both markers are there and in order.
    ASSERT_TRUE(loading >= 0 && loaded > loading) << result.standardOutput.toStdString();
    // Nothing logged by the loading or the activation: no warning, no error.
    EXPECT_EQ(lines.mid(loading + 1, loaded - loading - 1), QStringList{"Loading 'Pixlode.plugin'"});
    ASSERT_GT(lines.size(), loaded + 1);
    // The summary must come straight after the marker: a line logged in between fails here.
    EXPECT_TRUE(lines[loaded + 1].startsWith("loaders: ")) << result.standardOutput.toStdString();
    // The list is searched for the whole line, so an added, missing or reordered format fails, not
    // only a renamed one.
    EXPECT_TRUE(lines.contains("loaders: BMP files, PNG files, JPG files, TIFF files, PDF files, "
                               "Adobe Illustrator files, PSD files, HDR files, EXR files"))
        << result.standardOutput.toStdString();
    EXPECT_TRUE(lines.contains("savers: bmp, png, jpg, tiff, hdr, exr")) << result.standardOutput.toStdString();
}

TEST(PixlodePlugin, DecodesTheDefaultEnvironmentOfANewDocument)
{
    const sChildResult result = RunChildProcess("NewDocumentWithPixlode");
    ASSERT_FALSE(result.crashed) << result.standardError.toStdString();
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    const QStringList lines = result.standardOutput.split('\n', Qt::SkipEmptyParts);
    const int loaded = lines.indexOf("Plugins loaded");
    ASSERT_GE(loaded, 0) << result.standardOutput.toStdString();
    // The new document's environment loads with nothing in the log but the loading itself.
    const int printed = lines.indexOf(QRegularExpression("^environment: .*"));
    // Fails for a missing summary too, as printed is then -1 while loaded is at least 0.
    ASSERT_GT(printed, loaded) << result.standardOutput.toStdString();
    // Only image loads may be logged between the two lines.
    for (int index = loaded + 1; index < printed; ++index)
        EXPECT_TRUE(lines[index].startsWith("Loading image: ")) << lines[index].toStdString();
    EXPECT_TRUE(lines[printed].endsWith(" float")) << lines[printed].toStdString();
    EXPECT_FALSE(lines[printed].startsWith("environment: 0x0")) << lines[printed].toStdString();
}
