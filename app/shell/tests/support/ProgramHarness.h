#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class XServer;

// Runs the real program (and the probes built beside the test programs) as a child process, as a user would.
// Each harness is a fresh folder holding the children's HOME, XDG folders and TMPDIR, and "work", their current
// folder; children run with LC_ALL=C.UTF-8, a time-out and both streams captured. A child with a window runs on an
// X server of the checks' own (XServer), never on the display the tests were given.

enum eChildPlatform
{
    // A user's console: no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM; the program chooses for itself.
    ChildHeadless,
    // QT_QPA_PLATFORM=offscreen: boxes go to standard error.
    ChildOffscreen,
};

struct sProgramRun
{
    int exitCode = -1;
    // Died by a signal (exitCode then holds it) or was killed at the time-out.
    bool crashed = false;
    bool timedOut = false;
    QString standardOutput;
    QString standardError;

    QStringList OutputLines() const;
};

class ProgramHarness
{
public:
    static constexpr int DefaultTimeoutMs = 120000;

    ProgramHarness();

    bool IsValid() const { return m_root.isValid(); }
    QString Root() const { return m_root.path(); }
    // The children's current folder, where the tests put their files.
    QString Work() const;
    QString WorkPath(const QString& name) const;
    // "<TMPDIR>/mivo-<uid>", the children's folder of the log and the crash records.
    QString UserTempFolder() const;
    // The free port written as "mcpPort" into the children's settings.
    quint16 McpPort() const { return m_iMcpPort; }

    QProcessEnvironment Environment(eChildPlatform platform) const;
    // A headless child's environment on the server: its DISPLAY and XAUTHORITY (XServer::Environment).
    QProcessEnvironment Environment(const XServer& server) const;
    void Start(QProcess& process, const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment) const;
    sProgramRun Run(const QString& program, const QStringList& arguments, eChildPlatform platform = ChildHeadless,
                    int timeoutMs = DefaultTimeoutMs) const;
    sProgramRun RunMivo(const QStringList& arguments, eChildPlatform platform = ChildHeadless) const;

    // A program built beside the test programs.
    static QString ProgramPath(const QString& name);
    // Waits for a started process and collects its result.
    static sProgramRun Finish(QProcess& process, int timeoutMs = DefaultTimeoutMs);

private:
    QTemporaryDir m_root;
    quint16 m_iMcpPort = 0;
};
