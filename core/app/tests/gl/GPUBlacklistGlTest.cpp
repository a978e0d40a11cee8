/*
 * Runs the GPU check against the OpenGL driver of a real display and compares its log lines with
 * the state in which it leaves QT_OPENGL and QT_ANGLE_PLATFORM. The platform is settled during
 * static initialisation, before main makes the application object, and a case skips itself when
 * that ended on offscreen. A case makes the variables guard first, fills in-memory settings, runs
 * the check once and then reads the log by index.
 */
#include "app/GPUBlacklist.h"

#include "../GpuCheckTestDoubles.h"
#include "QtPrinters.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// Runs before the common test main, which picks the offscreen platform only when none is chosen: with a
// display (Xvfb) the probe draws through X, without one the platform falls back to offscreen and the cases
// skip.
const bool PlatformChosen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    // The value itself carries nothing; initialising the constant is what makes the lambda run
    // ahead of main.
    return true;
}();

bool HasDisplay()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

// The value after the prefix, when the line has it.
QString ValueOf(const QString& line, const QString& prefix)
{
    // A missing prefix and a prefix with nothing after it both give an empty string, so one
    // isEmpty() check catches either.
    return line.startsWith(prefix) ? line.mid(prefix.size()) : QString();
}

} // namespace

TEST(GPUBlacklistGl, RunLogsTheDriverThenTheUsersChoice)
{
    if (!HasDisplay())
        GTEST_SKIP() << "needs a display";
    DriverVariablesGuard guard;
    MapSettings settings;
    // The spaces and the capital are deliberate: the value must still be taken as the system
    // driver.
    settings.values["OpenGLDriver"] = " System ";
    RecordingLog log;

    GPUBlacklist::Run(&settings, &log);

    // One heading, three driver lines and two lines about the choice; the assertion must stop the
    // case here because the indexes below rely on it.
    ASSERT_EQ(log.Lines().size(), 6) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(log.Lines()[0], "INFO Hardware OpenGL specs:");
    EXPECT_FALSE(ValueOf(log.Lines()[1], "INFO  - Version: ").isEmpty()) << log.Lines()[1].toStdString();
    EXPECT_FALSE(ValueOf(log.Lines()[2], "INFO  - Vendor: ").isEmpty()) << log.Lines()[2].toStdString();
    EXPECT_FALSE(ValueOf(log.Lines()[3], "INFO  - Renderer: ").isEmpty()) << log.Lines()[3].toStdString();
    EXPECT_EQ(log.Lines()[4], "INFO GPUBlacklist: Manually configured to use system OpenGL driver");
    EXPECT_EQ(log.Lines()[5], "INFO GPUBlacklist: Applying GPU workaround: Desktop");
    EXPECT_EQ(DriverVariablesGuard::State("QT_OPENGL"), "desktop");
    EXPECT_EQ(DriverVariablesGuard::State("QT_ANGLE_PLATFORM"), "unset");
}

// Xvfb's Mesa driver is a clean one.
TEST(GPUBlacklistGl, RunOnACleanDriverSetsNothing)
{
    if (!HasDisplay())
        GTEST_SKIP() << "needs a display";
    DriverVariablesGuard guard;
    MapSettings settings;
    RecordingLog log;

    GPUBlacklist::Run(&settings, &log);

    ASSERT_EQ(log.Lines().size(), 5) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(log.Lines()[4], "INFO GPUBlacklist: No GPU workaround is required");
    EXPECT_EQ(DriverVariablesGuard::State("QT_OPENGL"), "unset");
    EXPECT_EQ(DriverVariablesGuard::State("QT_ANGLE_PLATFORM"), "unset");
}

TEST(GPUBlacklistGl, QtOpenGLSetBeforeStartStopsTheCheckAfterTheProbe)
{
    if (!HasDisplay())
        GTEST_SKIP() << "needs a display";
    DriverVariablesGuard guard;
    qputenv("QT_OPENGL", "angle");
    MapSettings settings;
    // This choice must lose to the variable set above: QT_OPENGL keeps "angle" and no line about a
    // manual choice is logged.
    settings.values["OpenGLDriver"] = "software";
    RecordingLog log;

    GPUBlacklist::Run(&settings, &log);

    ASSERT_EQ(log.Lines().size(), 5) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(log.Lines()[0], "INFO Hardware OpenGL specs:");
    EXPECT_EQ(log.Lines()[4], "WARNING GPUBlacklist detected that QT_OPENGL variable is set to 'angle', GPU "
                              "blacklist will be disabled");
    EXPECT_EQ(DriverVariablesGuard::State("QT_OPENGL"), "angle");
    EXPECT_EQ(DriverVariablesGuard::State("QT_ANGLE_PLATFORM"), "unset");
}
