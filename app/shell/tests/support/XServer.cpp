#include "XServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>

namespace {

// Enough for xvfb-run -a to find a free number when a few suites start at once.
constexpr int StartAttempts = 3;
// The spacing of the readings of a process's state.
constexpr int ProcessPollMs = 20;

// The server's process as its lock file names it; 0 when unknown.
qint64 ServerProcessOf(const QString& display)
{
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(display.mid(1)));
    return lock.open(QIODevice::ReadOnly) ? lock.readAll().trimmed().toLongLong() : 0;
}

} // namespace

bool XServer::IsServerProcessRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.contains("(Xvfb)") && line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

bool XServer::WaitUntilServerEnded(qint64 pid, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (IsServerProcessRunning(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(ProcessPollMs);
    }
    return true;
}

XServer::~XServer()
{
    Stop();
}

bool XServer::Start()
{
    if (IsRunning())
        return true;
    for (const char* tool : {"setsid", "xvfb-run", "xdotool", "import", "compare"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            m_error = QStringLiteral("%1 is missing: run tools/setup.sh").arg(QString::fromLatin1(tool));
            return false;
        }
    }
    for (int attempt = 0; attempt < StartAttempts; ++attempt) {
        if (TryStart())
            return true;
    }
    return false;
}

// The command run on the server prints its display and authority file, then holds the server until its standard
// input closes.
bool XServer::TryStart()
{
    // A session of its own, so xvfb-run and its server can be ended together whatever state they are in. A check
    // killed at its time-out closes the command's input, and xvfb-run then ends the server.
    m_pRunner = std::make_unique<QProcess>();
    m_pRunner->start(QStringLiteral("setsid"),
                     {QStringLiteral("xvfb-run"), QStringLiteral("-a"), QStringLiteral("-s"),
                      QString::fromLatin1(ScreenArguments), QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("echo \"$DISPLAY $XAUTHORITY\"; read line")});
    // The line comes once the server accepts clients; a failed start ends xvfb-run instead.
    if (m_pRunner->waitForStarted(TimeoutMs)) {
        while (!m_pRunner->canReadLine() && m_pRunner->waitForReadyRead(TimeoutMs)) {
        }
    }
    const QStringList fields = QString::fromUtf8(m_pRunner->readLine()).trimmed().split(QLatin1Char(' '));
    if (fields.size() == 2 && !fields[0].isEmpty()) {
        m_display = fields[0];
        m_authority = fields[1];
        m_iServerPid = ServerProcessOf(m_display);
        m_error.clear();
        return true;
    }
    EndRunner();
    m_error = QStringLiteral("xvfb-run started no server: %1")
                  .arg(QString::fromLocal8Bit(m_pRunner->readAllStandardError()).trimmed());
    m_pRunner.reset();
    return false;
}

void XServer::EndRunner()
{
    const qint64 session = m_pRunner->processId();
    // The command ends, and xvfb-run signals its server without waiting for it.
    m_pRunner->closeWriteChannel();
    if (!m_pRunner->waitForFinished(TimeoutMs) && session > 0) {
        ::kill(-pid_t(session), SIGKILL);
        m_pRunner->waitForFinished();
    }
    // A server xvfb-run failed to signal is ended here, and one that does not end is killed.
    if (IsServerProcessRunning(m_iServerPid)) {
        ::kill(pid_t(m_iServerPid), SIGTERM);
        if (!WaitUntilServerEnded(m_iServerPid, TimeoutMs)) {
            ::kill(pid_t(m_iServerPid), SIGKILL);
            WaitUntilServerEnded(m_iServerPid, TimeoutMs);
        }
    }
    m_iServerPid = 0;
}

void XServer::Stop()
{
    if (!m_pRunner)
        return;
    EndRunner();
    m_pRunner.reset();
    m_display.clear();
    m_authority.clear();
}

QProcessEnvironment XServer::Environment(QProcessEnvironment environment) const
{
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("XAUTHORITY"), m_authority);
    return environment;
}

sProgramRun XServer::RunTool(const QString& tool, const QStringList& arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.start(tool, arguments);
    return ProgramHarness::Finish(process, timeoutMs);
}
