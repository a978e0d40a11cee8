#include "ProgramHarness.h"
#include "QtPrinters.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace {

const int WaitMs = 60000;

// A running instance, which a second start of the program finds in the harness's temporary folder.
class ForwardingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_harness.IsValid());
        QDir(m_harness.Work()).mkpath("sub");
        for (const char* name : {"a.mivoScene", "sub/b.mivoScene", "c.mivoScene", "Sc\u00e8ne \u2713.mivoScene"})
            QFile(m_harness.WorkPath(QString::fromUtf8(name))).open(QIODevice::WriteOnly);
    }
    void TearDown() override
    {
        if (m_primary.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_primary.processId()), SIGCONT);
        m_primary.kill();
        m_primary.waitForFinished();
    }

    void StartTestPrimary(const QStringList& arguments = {})
    {
        m_harness.Start(m_primary, ProgramHarness::ProgramPath("MivoTestPrimary"), arguments,
                        m_harness.Environment(ChildOffscreen));
        ASSERT_EQ(ReadReceived(1), QStringList{"listening"}) << m_primary.readAllStandardError().toStdString();
        m_received.clear();
    }

    // The primary's lines until there are count of them or the time is up.
    QStringList ReadReceived(int count)
    {
        const QDeadlineTimer deadline(WaitMs);
        while (m_received.size() < count && !deadline.hasExpired()) {
            if (!m_primary.canReadLine() && !m_primary.waitForReadyRead(100))
                continue;
            while (m_primary.canReadLine())
                m_received.append(QString::fromUtf8(m_primary.readLine()).chopped(1));
        }
        return m_received;
    }

    ProgramHarness m_harness;
    QProcess m_primary;
    QStringList m_received;
};

} // namespace

TEST_F(ForwardingTest, FilesGoToTheRunningInstanceAsAbsolutePathsInOrder)
{
    StartTestPrimary();

    const sProgramRun run = m_harness.RunMivo({"a.mivoScene", "sub/b.mivoScene"}, ChildOffscreen);
    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    EXPECT_EQ(ReadReceived(2), QStringList({m_harness.WorkPath("a.mivoScene"), m_harness.WorkPath("sub/b.mivoScene")}));

    // A start without files sends nothing: the next message is the next start's.
    EXPECT_EQ(m_harness.RunMivo({}, ChildOffscreen).exitCode, 1);
    EXPECT_EQ(m_harness.RunMivo({"c.mivoScene"}, ChildOffscreen).exitCode, 1);
    EXPECT_EQ(ReadReceived(3).mid(2), QStringList{m_harness.WorkPath("c.mivoScene")});
}

TEST_F(ForwardingTest, AFileNameBeyondAsciiArrivesAsItIs)
{
    StartTestPrimary();
    const QString name = QString::fromUtf8("Sc\u00e8ne \u2713.mivoScene");

    EXPECT_EQ(m_harness.RunMivo({name}, ChildOffscreen).exitCode, 1);
    EXPECT_EQ(ReadReceived(1), QStringList{m_harness.WorkPath(name)});
}

// The instance's GUI thread stays on the first file until the test lets it go: the start has every file acknowledged
// meanwhile and returns, and the instance takes the rest in order afterwards.
TEST_F(ForwardingTest, TheStartReturnsWhileTheInstanceIsBusyWithItsFiles)
{
    StartTestPrimary({"--busy"});

    const sProgramRun run = m_harness.RunMivo({"a.mivoScene", "sub/b.mivoScene", "c.mivoScene"}, ChildOffscreen);

    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    EXPECT_EQ(ReadReceived(1), QStringList{m_harness.WorkPath("a.mivoScene")});
    m_primary.write("\n\n\n");
    EXPECT_EQ(ReadReceived(3), QStringList({m_harness.WorkPath("a.mivoScene"), m_harness.WorkPath("sub/b.mivoScene"),
                                            m_harness.WorkPath("c.mivoScene")}));
}

// Options take the program's own start rather than the launcher's hand-over; the files go the same way.
TEST_F(ForwardingTest, AStartWithOptionsForwardsThroughTheProgram)
{
    StartTestPrimary();

    const sProgramRun run = m_harness.RunMivo({"--base-scene=a.mivoScene", "c.mivoScene"}, ChildOffscreen);

    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    EXPECT_EQ(ReadReceived(1), QStringList{m_harness.WorkPath("c.mivoScene")});
}

TEST_F(ForwardingTest, AMissingFileIsReportedAndStillForwarded)
{
    StartTestPrimary();

    const sProgramRun run = m_harness.RunMivo({"missing.mivoScene"}, ChildOffscreen);

    EXPECT_EQ(run.exitCode, 1);
    // Starts with it: a sanitizer build adds its summary.
    EXPECT_TRUE(
        run.standardError.startsWith("Mivo: Unable to find file\n\n" + m_harness.WorkPath("missing.mivoScene") + "\n"))
        << run.standardError.toStdString();
    EXPECT_EQ(ReadReceived(1), QStringList{m_harness.WorkPath("missing.mivoScene")});
}

// The one case that takes the whole 5 s: the instance listens but does not answer.
TEST_F(ForwardingTest, AnInstanceThatDoesNotAnswerEndsTheStartWithCode2)
{
    StartTestPrimary();
    ASSERT_EQ(::kill(pid_t(m_primary.processId()), SIGSTOP), 0);

    QElapsedTimer elapsed;
    elapsed.start();
    const sProgramRun run = m_harness.RunMivo({"a.mivoScene"}, ChildOffscreen);

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_GE(elapsed.elapsed(), 4500);
    EXPECT_TRUE(run.standardError.contains(
        "Mivo: Another instance of Mivo is running but not responding.\n\nPlease close it first.\n"))
        << run.standardError.toStdString();
}
