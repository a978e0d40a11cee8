#pragma once

#include "ProgramHarness.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// An X server of the checks' own, so a window's frame and pictures never depend on the display test.sh gives:
// xvfb-run on a fixed screen, which hands the command it runs the display and its authority file. One server
// serves a test suite (started in SetUpTestSuite, stopped in TearDownTestSuite); the program and the tools that
// drive it (xdotool, ImageMagick's import) run on it.
class XServer
{
public:
    static constexpr const char* ScreenArguments = "-screen 0 1600x900x24 -dpi 96";
    // Starting the server, and a tool's run, end after this.
    static constexpr int TimeoutMs = 60000;

    XServer() = default;
    ~XServer();

    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts the server unless it runs. False, with the reason in Error(), when xvfb-run, xdotool or import is
    // missing or no server came up: xvfb-run -a picks a free display number racily, so a suite started beside
    // another tries a few times.
    bool Start();
    // Stops the server and returns once it has ended, also when xvfb-run fails to end it; nothing when none runs.
    void Stop();
    bool IsRunning() const { return !m_display.isEmpty(); }
    // The X server's process while it runs; 0 otherwise.
    qint64 ServerProcessId() const { return m_iServerPid; }
    // Whether the process is an X server that has not ended: an ended one may wait to be reaped, and its number be
    // reused.
    static bool IsServerProcessRunning(qint64 pid);
    // Reads the process's state until it is no running X server; false when it still was after timeoutMs.
    static bool WaitUntilServerEnded(qint64 pid, int timeoutMs);
    QString Error() const { return m_error; }
    QString Display() const { return m_display; }

    // The environment with the server's DISPLAY and XAUTHORITY.
    QProcessEnvironment Environment(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) const;
    // A tool run on the server with the system's environment; killed after timeoutMs.
    sProgramRun RunTool(const QString& tool, const QStringList& arguments, int timeoutMs = TimeoutMs) const;

private:
    bool TryStart();
    // Ends xvfb-run and everything it started, the server included, however far its start got.
    void EndRunner();

    std::unique_ptr<QProcess> m_pRunner;
    qint64 m_iServerPid = 0;
    QString m_display;
    QString m_authority;
    QString m_error;
};
