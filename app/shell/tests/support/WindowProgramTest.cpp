#include "WindowProgramTest.h"

#include "WindowTools.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace {

// The processor time a process has used so far, in clock ticks; -1 when it cannot be read.
long long ProcessorTicks(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The command name in parentheses may hold spaces; the fields after it are counted from its end.
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

} // namespace

std::unique_ptr<XServer> WindowProgramTest::s_pServer;

void WindowProgramTest::SetUpTestSuite()
{
    s_pServer = std::make_unique<XServer>();
    s_pServer->Start();
}

void WindowProgramTest::TearDownTestSuite()
{
    s_pServer.reset();
}

void WindowProgramTest::SetUp()
{
    ASSERT_TRUE(s_pServer && s_pServer->IsRunning()) << (s_pServer ? s_pServer->Error().toStdString() : "");
    ASSERT_TRUE(m_harness.IsValid());
}

void WindowProgramTest::TearDown()
{
    if (m_program.state() == QProcess::NotRunning)
        return;
    m_program.kill();
    m_program.waitForFinished();
}

void WindowProgramTest::StartMivo(const QStringList& arguments)
{
    m_harness.Start(m_program, ProgramHarness::ProgramPath(QStringLiteral("Mivo")), arguments, Environment());
}

QString WindowProgramTest::FindProgramWindow(const QString& titlePattern) const
{
    return FindWindow(Server(), titlePattern, m_program.processId());
}

bool WindowProgramTest::WaitUntilProgramIdle()
{
    const QDeadlineTimer deadline(60000);
    long long before = ProcessorTicks(m_program.processId());
    while (before >= 0 && !deadline.hasExpired()) {
        // The spacing of the readings, not a wait for a state: a second without processor time counts as idle.
        QThread::msleep(1000);
        const long long after = ProcessorTicks(m_program.processId());
        if (after == before)
            return true;
        before = after;
    }
    return false;
}

std::string WindowProgramTest::ProgramErrors()
{
    m_programErrors += m_program.readAllStandardError();
    return m_programErrors.toStdString();
}
