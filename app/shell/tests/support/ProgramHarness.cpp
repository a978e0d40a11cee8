/*
 * Builds an isolated folder and environment for child programs, starts them and gathers their
 * results. The constructor writes the settings the children read, the Environment overloads point
 * them at that folder, and Run chains Start and Finish. Finish is static, so a process started
 * without a harness can be collected in the same way.
 */
#include "ProgramHarness.h"

#include "FreePort.h"
#include "TestEnvironment.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <unistd.h>

QStringList sProgramRun::OutputLines() const
{
    // Splitting "a\nb\n" gives "a", "b" and an empty tail, which is dropped. Blank lines inside
    // the output stay, and empty output gives no lines.
    QStringList lines = standardOutput.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

ProgramHarness::ProgramHarness() : m_root(QDir::tempPath() + "/mivo-program-XXXXXX")
{
    if (!m_root.isValid())
        return;
    QDir(m_root.path()).mkpath(QStringLiteral("work"));
    // No program run asks the maker's service: nothing listens there, and the update check's own test points the
    // program at its scripted server.
    QSettings settings(m_root.filePath(QStringLiteral("config/VeySoftware/Mivo.conf")), QSettings::IniFormat);
    // Both values are on disk once settings is destroyed at the constructor's end, before a child
    // can be started.
    settings.setValue(QStringLiteral("UpdateChecker/Server"), QStringLiteral("http://127.0.0.1:9/"));
    // Each program run's MCP server listens on a port of its own.
    m_iMcpPort = FreeLoopbackPort();
    settings.setValue(QStringLiteral("mcpPort"), m_iMcpPort);
}

QString ProgramHarness::Work() const
{
    return m_root.filePath(QStringLiteral("work"));
}

QString ProgramHarness::WorkPath(const QString& name) const
{
    return QDir(Work()).filePath(name);
}

QString ProgramHarness::UserTempFolder() const
{
    return m_root.filePath(QStringLiteral("tmp/mivo-%1").arg(::getuid()));
}

QProcessEnvironment ProgramHarness::Environment(eChildPlatform platform) const
{
    // Inherited variables stay unless they are replaced or removed below.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& variable : UserFolderVariables(m_root.path()))
        environment.insert(QString::fromLatin1(variable.first), variable.second);
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // test.sh runs the tests on Xvfb, and the test main picks a platform for itself.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // Comes after the removal, which would otherwise take this value away too.
    if (platform == ChildOffscreen)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

QProcessEnvironment ProgramHarness::Environment(const XServer& server) const
{
    return server.Environment(Environment(ChildHeadless));
}

void ProgramHarness::Start(QProcess& process, const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment) const
{
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(Work());
    process.start(program, arguments);
    // A failed start is not reported here; Finish then marks the run as timed out, and so as
    // crashed.
    process.waitForStarted();
}

sProgramRun ProgramHarness::Run(const QString& program, const QStringList& arguments, eChildPlatform platform,
                                int timeoutMs) const
{
    QProcess process;
    Start(process, program, arguments, Environment(platform));
    return Finish(process, timeoutMs);
}

sProgramRun ProgramHarness::RunMivo(const QStringList& arguments, eChildPlatform platform) const
{
    return Run(ProgramPath(QStringLiteral("Mivo")), arguments, platform);
}

QString ProgramHarness::ProgramPath(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

sProgramRun ProgramHarness::Finish(QProcess& process, int timeoutMs)
{
    sProgramRun run;
    if (!process.waitForFinished(timeoutMs)) {
        run.timedOut = true;
        process.kill();
        // Waits for the killed child to end, so that its exit state and remaining output can be
        // read below.
        process.waitForFinished();
    }
    // The time-out is tested on its own because a process that never started still reports a
    // normal exit.
    run.crashed = run.timedOut || process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    run.standardError = QString::fromUtf8(process.readAllStandardError());
    return run;
}
