#include "RunMivo.h"

#include "BatchMode.h"
#include "CommandLine.h"
#include "CrashHandler.h"
#include "CrashReport.h"
#include "GuiApplication.h"
#include "MainWindow.h"
#include "MsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <cstdio>
#include <vector>

namespace {

const char SupportAddress[] = "support@mivo.example";
constexpr int ForwardTimeoutMs = 5000;

constexpr int ExitCrashReport = -1;
constexpr int ExitForwarded = 1;
constexpr int ExitNotForwarded = 2;
constexpr int ExitHardware = 3;
constexpr int ExitNoOpenGL = 1;

// The platform a run asks for through its arguments, or null for Qt's own choice. A batch run needs no display,
// and a crash in a headless run must still end in a report, not in Qt's abort for want of a display. The choice
// goes through the arguments, never the environment, so that a copy restarted after a crash makes its own, and a
// batch run started on a desktop still shows its boxes.
const char* ChosenPlatform(int argc, char** argv)
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    const QVariantMap options = CommandLine(arguments).GetOptions();
    if (options.contains(QStringLiteral("crashdump"))) {
        const bool headless = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && headless ? "offscreen" : nullptr;
    }
    // Writing the player script shows and draws nothing, whatever the environment names: the minimal platform has
    // no font database, while the offscreen one reads the whole font configuration when it ends.
    if (IsPlayerScriptExport(options))
        return "minimal";
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return nullptr;
    return IsBatchMode(options) ? "offscreen" : nullptr;
}

int ShowNotResponding()
{
    ShowErrorMessage(QStringLiteral("Another instance of Mivo is running but not responding."),
                     QStringLiteral("Please close it first."), nullptr);
    return ExitNotForwarded;
}

// Hands every file to the running instance; stops at the first it does not take.
int ForwardFiles(GuiApplication& application, const QStringList& files)
{
    for (const QString& file : files) {
        if (!application.sendMessage(file, ForwardTimeoutMs))
            return ShowNotResponding();
    }
    return ExitForwarded;
}

// The arguments the application object is made with: the user's, after the platform option when the run chooses
// one. Qt takes "-platform offscreen" out again, so arguments() is what the user typed.
class ApplicationArguments
{
public:
    ApplicationArguments(int argc, char** argv) : m_arguments(argv, argv + argc)
    {
        const char* platform = argc > 0 ? ChosenPlatform(argc, argv) : nullptr;
        m_platformName = QByteArray(platform);
        if (platform)
            m_arguments.insert(m_arguments.begin() + 1, {m_platformOption, m_platformName.data()});
        m_iCount = int(m_arguments.size());
        m_arguments.push_back(nullptr);
    }
    // The values point into the object.
    ApplicationArguments(const ApplicationArguments&) = delete;
    ApplicationArguments& operator=(const ApplicationArguments&) = delete;

    int& Count() { return m_iCount; }
    char** Values() { return m_arguments.data(); }

private:
    char m_platformOption[10] = "-platform";
    QByteArray m_platformName;
    std::vector<char*> m_arguments;
    int m_iCount = 0;
};

void SetApplicationAttributes()
{
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QSurfaceFormat format;
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
}

// The views draw through OpenGL inside Qt Quick, which aborts the process when it cannot make a context: asked
// first with a context of our own, current on an offscreen surface as the views' will be.
bool CanMakeOpenGLContext()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return false;
    context.doneCurrent();
    return true;
}

int RunEditor(GuiApplication& application, const QString& baseScene, const QStringList& files)
{
    application.Init(LoggingModeFile);
    // After Init, whose driver probe may choose another OpenGL driver.
    if (!CanMakeOpenGLContext()) {
        ShowErrorMessage(QString(),
                         QStringLiteral("Mivo cannot start because no OpenGL context can be made on this display."),
                         nullptr);
        return ExitNoOpenGL;
    }
    application.StartPlugins();
    MainWindow window(&application);
    application.SetMainWindow(&window);
    window.show();
    window.SetBaseScenePath(baseScene);
    for (const QString& file : files)
        window.OpenFile(file);
    return application.exec();
}

} // namespace

int RunMivo(int& argc, char** argv, std::function<QString()> checkHardware)
{
    SetApplicationAttributes();
    ApplicationArguments arguments(argc, argv);
    GuiApplication application(arguments.Count(), arguments.Values());

    const CommandLine commandLine(QCoreApplication::arguments());
    const QVariantMap& options = commandLine.GetOptions();
    if (options.contains(QStringLiteral("crashdump"))) {
        ShowCrashReport(options.value(QStringLiteral("crashdump")).toString(), QStringLiteral("Mivo"),
                        QStringLiteral("mivo_log.txt"), QLatin1String(SupportAddress));
        return ExitCrashReport;
    }
    InstallCrashHandler(QStringLiteral("mivo"));

    const QString baseScene = ToNativeAbsolutePath(options.value(QStringLiteral("base-scene")).toString());
    QStringList files;
    for (const QString& argument : commandLine.GetPlainArguments())
        files.append(ToNativeAbsolutePath(argument));
    const QString hardwareError = checkHardware ? checkHardware() : QString();

    if (IsBatchMode(options)) {
        AttachParentConsole();
        if (!hardwareError.isEmpty()) {
            std::printf("Mivo can't start because of error: %s\n", hardwareError.toUtf8().constData());
            std::fflush(stdout);
            return ExitHardware;
        }
        application.Init(LoggingModeConsole);
        // The player script is carried in the program: writing it reads no picture and no document, so it needs
        // neither the plug-in's formats nor the native scene format.
        if (!IsPlayerScriptExport(options))
            application.StartPlugins();
        return RunBatchMode(options, files, baseScene);
    }
    if (!hardwareError.isEmpty()) {
        ShowErrorMessage(QStringLiteral("Mivo Cannot Start"),
                         QStringLiteral("Hardware check failed with error: %1").arg(hardwareError), nullptr);
        return ExitHardware;
    }

    ReportMissingFiles(files);
    if (application.isRunning())
        return ForwardFiles(application, files);
    return RunEditor(application, baseScene, files);
}

int ReportNotResponding(int& argc, char** argv)
{
    SetApplicationAttributes();
    ApplicationArguments arguments(argc, argv);
    GuiApplication application(arguments.Count(), arguments.Values());
    return ShowNotResponding();
}

QString ToNativeAbsolutePath(const QString& path)
{
    if (path.isEmpty())
        return {};
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

void ReportMissingFiles(const QStringList& files)
{
    QStringList missing;
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            missing.append(file);
    }
    if (missing.isEmpty())
        return;
    ShowErrorMessage(missing.size() == 1 ? QStringLiteral("Unable to find file")
                                         : QStringLiteral("Unable to find files"),
                     missing.join(QLatin1Char('\n')), nullptr);
}
