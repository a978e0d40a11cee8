/*
 * Picks the OpenGL implementation Qt should use and tells Qt through the QT_OPENGL and
 * QT_ANGLE_PLATFORM environment variables. Run reads the native driver's strings with a
 * short-lived context, gives way to variables that are already set, and otherwise passes the
 * driver and the stored setting to Decide. There the checks run in a fixed order, each only while
 * the result is still GpuWorkaroundNone, so a valid manual setting beats all detection.
 * ApplyWorkaround then looks the result up in a table and sets the variables.
 */
#include "app/GPUBlacklist.h"

#include "OsDescription.h"

#include "ILog.h"
#include "ISettings.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace {

const char SettingName[] = "OpenGLDriver";

struct sDriverChoice
{
    // Must be lower case: CheckManualSetting lowers the stored value before it compares.
    const char* setting;
    eGpuWorkaround workaround;
    const char* description;
};

// Renaming a setting string here makes values users have already stored unsupported: they get the
// warning and the automatic checks.
const sDriverChoice DriverChoices[] = {
    {"system", GpuWorkaroundDesktop, "system OpenGL driver"},
    {"software", GpuWorkaroundSoftware, "software OpenGL driver"},
    {"angle-software", GpuWorkaroundAngleWarp, "software Direct3D emulation of OpenGL driver"},
    {"angle-d3d9", GpuWorkaroundAngleD3D9, "Direct3D 9 emulation of OpenGL driver"},
    {"angle-d3d11", GpuWorkaroundAngleD3D11, "Direct3D 11 emulation of OpenGL driver"},
};

struct sWorkaroundRow
{
    eGpuWorkaround workaround;
    const char* line;
    const char* qtOpenGL;        // nullptr: left as it is
    const char* qtAnglePlatform; // nullptr: left as it is
};

// One row per workaround, since ApplyWorkaround stops at the first match; a value without a row
// would change nothing and log nothing.
const sWorkaroundRow WorkaroundRows[] = {
    {GpuWorkaroundNone, "GPUBlacklist: No GPU workaround is required", nullptr, nullptr},
    {GpuWorkaroundDesktop, "GPUBlacklist: Applying GPU workaround: Desktop", "desktop", nullptr},
    {GpuWorkaroundSoftware, "GPUBlacklist: Applying GPU workaround: Software", "software", nullptr},
    {GpuWorkaroundAngleWarp, "GPUBlacklist: Applying GPU workaround: ANGLE + WARP", "angle", "warp"},
    {GpuWorkaroundAngleD3D9, "GPUBlacklist: Applying GPU workaround: ANGLE + D3D9", "angle", "d3d9"},
    {GpuWorkaroundAngleD3D11, "GPUBlacklist: Applying GPU workaround: ANGLE + D3D11", "angle", "d3d11"},
};

// An empty and an unsupported value both give GpuWorkaroundNone, which lets the automatic checks
// go on; only the unsupported one is logged. " Angle-D3D9 " becomes "angle-d3d9" and gives
// GpuWorkaroundAngleD3D9.
eGpuWorkaround CheckManualSetting(const QString& setting, ILog& log)
{
    const QString value = setting.toLower().trimmed();
    if (value.isEmpty())
        return GpuWorkaroundNone;
    for (const sDriverChoice& choice : DriverChoices) {
        if (value == QLatin1String(choice.setting)) {
            log.WriteInformation(
                QStringLiteral("GPUBlacklist: Manually configured to use %1").arg(QLatin1String(choice.description)));
            return choice.workaround;
        }
    }
    log.WriteWarning(QStringLiteral("GPUBlacklist: %1 is set to '%2', which is not supported. Ignored.")
                         .arg(QLatin1String(SettingName), value));
    return GpuWorkaroundNone;
}

// The generic driver Windows supplies when no vendor driver is installed.
eGpuWorkaround CheckNoDriver(const sOpenGLDriver& driver, ILog& log)
{
    // Two of the three signs must agree. Version "1.1.0" with renderer "GDI Generic" counts 2 and
    // is enough; a vendor containing "Microsoft" beside version "4.6" and another renderer counts
    // 1 and is not.
    const int signs = int(driver.version.startsWith(QLatin1String("1."))) +
                      int(driver.vendor.contains(QLatin1String("Microsoft"))) +
                      int(driver.renderer.contains(QLatin1String("GDI")));
    if (signs < 2)
        return GpuWorkaroundNone;
    log.WriteInformation(QStringLiteral(
        "GPUBlacklist: It looks like this Windows has no graphics drivers at all, switching to software rendering."));
    return GpuWorkaroundSoftware;
}

// Comes after CheckNoDriver, so it catches a 1.x driver that showed no second sign there. The dot
// in the prefix keeps a version such as "10.0" from matching.
eGpuWorkaround CheckOldOpenGL(const sOpenGLDriver& driver, ILog& log)
{
    if (!driver.version.startsWith(QLatin1String("1.")))
        return GpuWorkaroundNone;
    log.WriteInformation(QStringLiteral("GPUBlacklist: We need at least OpenGL 2.0, switching to software rendering."));
    return GpuWorkaroundSoftware;
}

eGpuWorkaround CheckVirtualBox(const sOpenGLDriver& driver, bool isWindows7OrLater, ILog& log)
{
    const int signs = int(driver.version.contains(QLatin1String("Chromium"))) +
                      int(driver.renderer.contains(QLatin1String("Chromium"))) +
                      int(driver.vendor.contains(QLatin1String("Humper")));
    if (signs < 2)
        return GpuWorkaroundNone;
    log.WriteInformation(QStringLiteral("GPUBlacklist: We're most likely on Virtual Box, trying software rendering"));
    if (isWindows7OrLater) {
        log.WriteInformation(QStringLiteral("GPUBlacklist: this is Windows 7+, use software Direct3D driver"));
        return GpuWorkaroundAngleWarp;
    }
    log.WriteInformation(QStringLiteral("GPUBlacklist: this is %1 %2, software rendering is not supported here. "
                                        "Falling back to hardware OpenGL. Fingers crossed...")
                             .arg(GetOsName(), GetOsVersionDescription()));
    // Not the same as GpuWorkaroundNone: this sets QT_OPENGL to "desktop".
    return GpuWorkaroundDesktop;
}

// The context and its surface are gone when this returns, before Qt's own first context is made.
bool ProbeNativeOpenGL(sOpenGLDriver& driver, ILog& log)
{
    // Declared before the context, so it is destroyed after it.
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create()) {
        log.WriteError(QStringLiteral("GPUBlacklist: QOpenGLContext::create failed"));
        return false;
    }
    if (!context.makeCurrent(&surface)) {
        log.WriteError(QStringLiteral("GPUBlacklist: QOpenGLContext::makeCurrent failed"));
        return false;
    }
    // The strings can be read only while the context is current, hence before doneCurrent.
    driver = ReadOpenGLDriver(*context.functions());
    context.doneCurrent();

    log.WriteInformation(QStringLiteral("Hardware OpenGL specs:"));
    log.WriteInformation(QStringLiteral(" - Version: %1").arg(driver.version));
    log.WriteInformation(QStringLiteral(" - Vendor: %1").arg(driver.vendor));
    log.WriteInformation(QStringLiteral(" - Renderer: %1").arg(driver.renderer));
    return true;
}

} // namespace

void GPUBlacklist::Run(ISettings* settings, ILog* log)
{
    Q_ASSERT(settings && log);
    // Repeats the assertion's test because release builds compile the assertion out.
    if (!settings || !log || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Without a display there is no driver to probe and nothing will draw.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;

    sOpenGLDriver driver;
    // Probing comes before the environment test, so the driver's specs are logged even when the
    // variables overrule the choice. A failed probe ends here, and a manual setting is then not
    // applied either.
    if (!ProbeNativeOpenGL(driver, *log))
        return;
    if (IsOverriddenByEnvironment(*log))
        return;
    const QString setting = settings->GetValue(QLatin1String(SettingName), QString()).toString();
    // Version 6.1 is Windows 7.
    ApplyWorkaround(Decide(driver, setting, IsWindowsVersionOrGreater(6, 1, 0), *log), *log);
}

// With setting "system" and driver version "1.1.0" the result is GpuWorkaroundDesktop, as the
// driver checks are skipped. With no setting, the same driver gives GpuWorkaroundSoftware.
eGpuWorkaround GPUBlacklist::Decide(const sOpenGLDriver& driver, const QString& setting, bool isWindows7OrLater,
                                    ILog& log)
{
    eGpuWorkaround workaround = CheckManualSetting(setting, log);
    if (workaround == GpuWorkaroundNone)
        workaround = CheckNoDriver(driver, log);
    if (workaround == GpuWorkaroundNone)
        workaround = CheckOldOpenGL(driver, log);
    if (workaround == GpuWorkaroundNone)
        workaround = CheckVirtualBox(driver, isWindows7OrLater, log);
    return workaround;
}

void GPUBlacklist::ApplyWorkaround(eGpuWorkaround workaround, ILog& log)
{
    for (const sWorkaroundRow& row : WorkaroundRows) {
        if (row.workaround != workaround)
            continue;
        log.WriteInformation(QLatin1String(row.line));
        // A null column must be skipped, so that the variable keeps its state.
        if (row.qtOpenGL)
            qputenv("QT_OPENGL", row.qtOpenGL);
        if (row.qtAnglePlatform)
            qputenv("QT_ANGLE_PLATFORM", row.qtAnglePlatform);
        return;
    }
}

// One non-empty variable is enough to disable the whole choice, so a user's QT_ANGLE_PLATFORM is
// not combined with a QT_OPENGL set here. Unset and empty variables count alike.
bool GPUBlacklist::IsOverriddenByEnvironment(ILog& log)
{
    for (const char* name : {"QT_OPENGL", "QT_ANGLE_PLATFORM"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) {
            log.WriteWarning(
                QStringLiteral("GPUBlacklist detected that %1 variable is set to '%2', GPU blacklist will be disabled")
                    .arg(QLatin1String(name), value));
            return true;
        }
    }
    return false;
}
