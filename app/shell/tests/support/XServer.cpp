#include "XServer.h"

#include <QStandardPaths>

namespace {

// Enough for xvfb-run -a to find a free number when a few suites start at once.
constexpr int StartAttempts = 3;

} // namespace

XServer::~XServer()
{
    Stop();
}

bool XServer::Start()
{
    if (IsRunning())
        return true;
    for (const char* tool : {"xvfb-run", "xdotool", "import", "compare"}) {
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
    m_pRunner = std::make_unique<QProcess>();
    m_pRunner->start(QStringLiteral("xvfb-run"),
                     {QStringLiteral("-a"), QStringLiteral("-s"), QString::fromLatin1(ScreenArguments),
                      QStringLiteral("sh"), QStringLiteral("-c"),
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
        m_error.clear();
        return true;
    }
    m_pRunner->kill();
    m_pRunner->waitForFinished();
    m_error = QStringLiteral("xvfb-run started no server: %1")
                  .arg(QString::fromLocal8Bit(m_pRunner->readAllStandardError()).trimmed());
    m_pRunner.reset();
    return false;
}

void XServer::Stop()
{
    if (!m_pRunner)
        return;
    m_pRunner->closeWriteChannel();
    if (!m_pRunner->waitForFinished(TimeoutMs)) {
        m_pRunner->kill();
        m_pRunner->waitForFinished();
    }
    m_pRunner.reset();
    m_display.clear();
    m_authority.clear();
}

QProcessEnvironment XServer::Environment(QProcessEnvironment environment) const
{
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("XAUTHORITY"), m_authority);
#if defined(__SANITIZE_ADDRESS__)
    environment.insert(QStringLiteral("GALLIUM_DRIVER"), QStringLiteral("softpipe"));
    environment.insert(QStringLiteral("DRAW_USE_LLVM"), QStringLiteral("0"));
#endif
    return environment;
}

sProgramRun XServer::RunTool(const QString& tool, const QStringList& arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.start(tool, arguments);
    return ProgramHarness::Finish(process, timeoutMs);
}
