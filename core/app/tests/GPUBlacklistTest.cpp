/*
 * Checks the three steps of the graphics workaround, namely choosing it, putting it into Qt's
 * driver variables and standing back when the user has set those variables, and then the whole run
 * on a platform without a display. The choice is tested as a table of driver strings, setting and
 * Windows flag against the workaround and the log lines. The tests after it touch the process
 * environment, so each takes a DriverVariablesGuard before it sets or checks a variable. Log lines
 * are compared in full, so a reworded message has to be changed here too.
 */
#include "app/GPUBlacklist.h"

#include "OsDescription.h"

#include "GpuCheckTestDoubles.h"
#include "QtPrinters.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// No automatic rule matches this driver, so in the rows that use it the setting alone decides the
// result.
const sOpenGLDriver CleanDriver = {"4.6.0 NVIDIA 531.61", "NVIDIA Corporation", "NVIDIA GeForce RTX 3060/PCIe/SSE2"};

// One call of Decide and what it must give. The lines are the whole log in order, so an empty list
// demands that nothing is logged.
struct DecideRow
{
    const char* name;
    sOpenGLDriver driver;
    QString setting;
    // Handed to Decide instead of being asked from the system, so both outcomes of the virtual
    // machine rule can be tested on one computer.
    bool isWindows7OrLater;
    eGpuWorkaround expected;
    QStringList lines;
};

} // namespace

// A known setting wins over the driver rules, and blanks around it and its letter case don't
// count. An unknown one is warned about and then the driver rules run: " Bogus" with the gdi
// driver logs notSupported, then noDriver, and gives the software workaround.
TEST(GPUBlacklist, DecideGivesTheWorkaroundAndSaysWhy)
{
    const QString manual = "INFO GPUBlacklist: Manually configured to use ";
    const QString noDriver = "INFO GPUBlacklist: It looks like this Windows has no graphics drivers at all, "
                             "switching to software rendering.";
    const QString oldOpenGL = "INFO GPUBlacklist: We need at least OpenGL 2.0, switching to software rendering.";
    const QString virtualBox = "INFO GPUBlacklist: We're most likely on Virtual Box, trying software rendering";
    // The setting is quoted trimmed and in lower case: the row with " Bogus" expects 'bogus' as
    // well.
    const QString notSupported =
        "WARNING GPUBlacklist: OpenGLDriver is set to 'bogus', which is not supported. Ignored.";
    // Version 1.1.0 is below 2.0 too, yet the rows expect noDriver alone, so this rule has to come
    // before the one for old OpenGL. Two signs are enough, as the 3.0 row shows, while the vendor
    // alone is not.
    const sOpenGLDriver gdi = {"1.1.0", "Microsoft Corporation", "GDI Generic"};
    // Carries all three signs: version, vendor and renderer. With the vendor changed to "Oracle"
    // the other two still match, but "Humper" alone doesn't.
    const sOpenGLDriver virtualBoxGuest = {"2.1 Chromium 1.9", "Humper", "Chromium"};

    // clang-format off
    const DecideRow rows[] = {
        {"automaticCleanDriver", CleanDriver, "", true, GpuWorkaroundNone, {}},
        {"blankSettingIsAutomatic", CleanDriver, "   ", true, GpuWorkaroundNone, {}},
        {"system", CleanDriver, "system", true, GpuWorkaroundDesktop, {manual + "system OpenGL driver"}},
        {"software", CleanDriver, "software", true, GpuWorkaroundSoftware, {manual + "software OpenGL driver"}},
        {"angleSoftware", CleanDriver, "angle-software", true, GpuWorkaroundAngleWarp,
         {manual + "software Direct3D emulation of OpenGL driver"}},
        {"angleD3D9InCapitalsWithBlanks", CleanDriver, " ANGLE-D3D9 ", true, GpuWorkaroundAngleD3D9,
         {manual + "Direct3D 9 emulation of OpenGL driver"}},
        {"angleD3D11", CleanDriver, "angle-d3d11", true, GpuWorkaroundAngleD3D11,
         {manual + "Direct3D 11 emulation of OpenGL driver"}},
        {"manualWinsOverDriverRules", gdi, "system", true, GpuWorkaroundDesktop, {manual + "system OpenGL driver"}},
        {"unknownSettingIgnored", CleanDriver, "bogus", true, GpuWorkaroundNone, {notSupported}},
        {"unknownSettingThenAutomatic", gdi, " Bogus", true, GpuWorkaroundSoftware, {notSupported, noDriver}},
        {"noDriverAllThree", gdi, "", true, GpuWorkaroundSoftware, {noDriver}},
        {"noDriverVendorAndRenderer", {"3.0", "Microsoft Corporation", "GDI Generic"}, "", true,
         GpuWorkaroundSoftware, {noDriver}},
        {"noDriverOneSignOnly", {"4.5", "Microsoft Corporation", "Basic Render"}, "", true, GpuWorkaroundNone, {}},
        {"oldOpenGL", {"1.4.0", "Intel", "Intel 945G"}, "", true, GpuWorkaroundSoftware, {oldOpenGL}},
        {"textTestsAreCaseSensitive", {"4.5", "microsoft", "gdi"}, "", true, GpuWorkaroundNone, {}},
        {"virtualBoxOnWindows7", virtualBoxGuest, "", true, GpuWorkaroundAngleWarp,
         {virtualBox, "INFO GPUBlacklist: this is Windows 7+, use software Direct3D driver"}},
        {"virtualBoxTwoSigns", {"2.1 Chromium 1.9", "Oracle", "Chromium"}, "", true, GpuWorkaroundAngleWarp,
         {virtualBox, "INFO GPUBlacklist: this is Windows 7+, use software Direct3D driver"}},
        {"virtualBoxBeforeWindows7", virtualBoxGuest, "", false, GpuWorkaroundDesktop,
         {virtualBox, "INFO GPUBlacklist: this is Linux " + GetOsVersionDescription() +
                          ", software rendering is not supported here. Falling back to hardware OpenGL. "
                          "Fingers crossed..."}},
        {"virtualBoxOneSignOnly", {"4.5", "Humper", "Other"}, "", true, GpuWorkaroundNone, {}},
    };
    // clang-format on
    for (const DecideRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new log for each row, so lines from an earlier row can't be counted in this one.
        RecordingLog log;
        EXPECT_EQ(GPUBlacklist::Decide(row.driver, row.setting, row.isWindows7OrLater, log), row.expected);
        EXPECT_EQ(log.Lines(), row.lines);
    }
}

// Only the ANGLE workarounds set the second variable, and GpuWorkaroundNone sets neither but still
// logs a line. The test looks at the variables, not at the driver Qt would load because of them.
TEST(GPUBlacklist, ApplyWorkaroundSetsExactlyItsRow)
{
    const struct
    {
        eGpuWorkaround workaround;
        QString line;
        // "unset" is the text State gives for a variable that doesn't exist, so these columns also
        // catch a variable set without need.
        QString qtOpenGL;
        QString qtAnglePlatform;
    } rows[] = {
        {GpuWorkaroundNone, "GPUBlacklist: No GPU workaround is required", "unset", "unset"},
        {GpuWorkaroundDesktop, "GPUBlacklist: Applying GPU workaround: Desktop", "desktop", "unset"},
        {GpuWorkaroundSoftware, "GPUBlacklist: Applying GPU workaround: Software", "software", "unset"},
        {GpuWorkaroundAngleWarp, "GPUBlacklist: Applying GPU workaround: ANGLE + WARP", "angle", "warp"},
        {GpuWorkaroundAngleD3D9, "GPUBlacklist: Applying GPU workaround: ANGLE + D3D9", "angle", "d3d9"},
        {GpuWorkaroundAngleD3D11, "GPUBlacklist: Applying GPU workaround: ANGLE + D3D11", "angle", "d3d11"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        // Unsets both variables at the start of each pass and restores them at its end. Without
        // it, "angle" from one row could pass for the result of the next.
        DriverVariablesGuard guard;
        RecordingLog log;
        GPUBlacklist::ApplyWorkaround(row.workaround, log);
        EXPECT_EQ(log.Lines(), QStringList{"INFO " + row.line});
        EXPECT_EQ(DriverVariablesGuard::State("QT_OPENGL"), row.qtOpenGL);
        EXPECT_EQ(DriverVariablesGuard::State("QT_ANGLE_PLATFORM"), row.qtAnglePlatform);
    }
}

// One variable with a value is enough to switch the check off. When both have one, a single
// warning is logged and it names QT_OPENGL.
TEST(GPUBlacklist, VariablesSetByTheUserDisableTheCheck)
{
    const struct
    {
        const char* name;
        QByteArray qtOpenGL;
        QByteArray qtAnglePlatform;
        QStringList lines;
        // clang-format off
    } rows[] = {
        {"neither", "", "", {}},
        {"qtOpenGL", "angle", "", {"WARNING GPUBlacklist detected that QT_OPENGL variable is set to 'angle', GPU "
                                   "blacklist will be disabled"}},
        {"anglePlatform", "", "d3d9", {"WARNING GPUBlacklist detected that QT_ANGLE_PLATFORM variable is set to "
                                       "'d3d9', GPU blacklist will be disabled"}},
        {"bothReportsQtOpenGL", "desktop", "warp", {"WARNING GPUBlacklist detected that QT_OPENGL variable is set to "
                                                    "'desktop', GPU blacklist will be disabled"}},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        DriverVariablesGuard guard;
        // An empty value leaves a variable set but empty on Unix and removes it on Windows. The
        // "neither" row expects no override in both cases.
        qputenv("QT_OPENGL", row.qtOpenGL);
        qputenv("QT_ANGLE_PLATFORM", row.qtAnglePlatform);
        RecordingLog log;
        // The expected lines double as the expected answer: the result must be true exactly when
        // the row has a warning.
        EXPECT_EQ(GPUBlacklist::IsOverriddenByEnvironment(log), !row.lines.isEmpty());
        EXPECT_EQ(log.Lines(), row.lines);
        // The check may only read the variables. For a variable that doesn't exist qgetenv gives
        // an empty array, so the empty values compare equal on Windows too.
        EXPECT_EQ(qgetenv("QT_OPENGL"), row.qtOpenGL);
        EXPECT_EQ(qgetenv("QT_ANGLE_PLATFORM"), row.qtAnglePlatform);
    }
}

TEST(GPUBlacklist, RunWithoutADisplayDoesNothing)
{
    // The test needs the offscreen platform. On another one the expectations below would not
    // describe this case, so it stops here.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    DriverVariablesGuard guard;
    MapSettings settings;
    // Decide turns this setting into the software workaround, which would leave a log line and a
    // value in QT_OPENGL if Run went on that far.
    settings.values["OpenGLDriver"] = "software";
    RecordingLog log;
    GPUBlacklist::Run(&settings, &log);
    EXPECT_TRUE(log.Lines().isEmpty());
    EXPECT_EQ(DriverVariablesGuard::State("QT_OPENGL"), "unset");
}
