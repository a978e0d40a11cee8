/*
 * Runs a probe process that crashes in a different way each time and checks what is left behind: a
 * report on standard error, a crash record and a copy of the log. Crash() sends the probe's output
 * to files and polls the error file, because the report comes from another process and may appear
 * after the probe has ended. The id in the report's text then leads the test to the record and the
 * log copy on disk. The last test crashes nothing and hands --crashdump straight to the program.
 */
#include "ProgramHarness.h"
#include "QtPrinters.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const int ReportTimeoutMs = 10000;

// An unreadable file gives the same empty result as an empty one, so polling can start before
// there is anything to read.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The probe crashes after the program's preparations; the copy its handler restarts writes the report to the
// standard error the crashed probe left it (a file, since no one reads a pipe after the crash).
class CrashReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizers own the crash signals and report integer division themselves";
#endif
        ASSERT_TRUE(m_harness.IsValid());
    }

    // Crashes the probe and waits for the restarted copy's report; the report's text, "" after the time-out.
    QString Crash(const QString& kind, sProgramRun& crashed)
    {
        QProcess process;
        // The files are named after the kind, so crashes sharing one work folder never read each
        // other's report.
        process.setStandardOutputFile(m_harness.WorkPath(kind + ".out"));
        process.setStandardErrorFile(m_harness.WorkPath(kind + ".err"));
        m_harness.Start(process, ProgramHarness::ProgramPath("MivoCrashProbe"), {kind},
                        m_harness.Environment(ChildHeadless));
        crashed = ProgramHarness::Finish(process);
        // The output went to a file rather than through the process object, so it is put into the
        // result here.
        crashed.standardOutput = QString::fromUtf8(ReadFile(m_harness.WorkPath(kind + ".out")));

        // The time starts once the probe has ended, so a slow crash does not shorten the wait for
        // the report.
        const QDeadlineTimer deadline(ReportTimeoutMs);
        while (!deadline.hasExpired()) {
            const QString errors = QString::fromUtf8(ReadFile(m_harness.WorkPath(kind + ".err")));
            const int start = errors.indexOf("Fatal Error: ");
            // Both the first and the last line must be there; a half-written report is read again
            // on the next round. Anything printed before the report is cut off.
            if (start >= 0 && errors.indexOf("Sorry about that.\n", start) >= 0)
                return errors.mid(start);
            QThread::msleep(20);
        }
        return QString();
    }

    ProgramHarness m_harness;
};

} // namespace

TEST_F(CrashReportTest, EveryCrashEndsInARecordAndAReport)
{
    // clang-format off
    const struct { const char* kind; int signalNumber; const char* signalName; const char* exception; } cases[] = {
        {"null-write", SIGSEGV, "SIGSEGV", nullptr},
        {"abort",      SIGABRT, "SIGABRT", nullptr},
        {"exception",  SIGABRT, "SIGABRT", "the probe's uncaught exception"},
        {"divide",     SIGFPE,  "SIGFPE",  nullptr},
        // The handler runs on the alternate signal stack every pool thread gets.
        {"pool-overflow", SIGSEGV, "SIGSEGV", nullptr},
    };
    // clang-format on
    const QString folder = m_harness.UserTempFolder();
    // The id is 36 hex digits and hyphens, the length of a UUID without braces; the capture leaves
    // out the suffix.
    const QRegularExpression dumpName(QStringLiteral("^([0-9a-f-]{36})\\.dmp$"));
    for (const auto& row : cases) {
        SCOPED_TRACE(row.kind);
        sProgramRun crashed;
        const QString report = Crash(row.kind, crashed);

        EXPECT_TRUE(crashed.crashed);
        // The probe must die of the signal itself, so a null write gives 11 on Linux, not an exit
        // code of the handler's choosing.
        EXPECT_EQ(crashed.exitCode, row.signalNumber);
        EXPECT_EQ(crashed.standardOutput, "second install: false " + folder + "\n");
        ASSERT_FALSE(report.isEmpty()) << ReadFile(m_harness.WorkPath(QString(row.kind) + ".err")).toStdString();

        const QStringList lines = report.split('\n');
        ASSERT_GE(lines.size(), 10);
        const QRegularExpressionMatch match = dumpName.match(lines[8]);
        ASSERT_TRUE(match.hasMatch()) << report.toStdString();
        const QString id = match.captured(1);
        EXPECT_EQ(report, "Fatal Error: Something went wrong and Mivo has crashed.\n\n"
                          "Please open the folder:\n\n" +
                              folder + "\n\nThen send the following files to support@mivo.example:\n\n" + id +
                              ".dmp\n" + id + "_log.txt\n\nSorry about that.\n");

        const QString record = QString::fromUtf8(ReadFile(folder + "/" + id + ".dmp"));
        EXPECT_TRUE(record.startsWith(QStringLiteral("Signal: %1 (%2)\n").arg(row.signalName).arg(row.signalNumber)))
            << record.toStdString();
        EXPECT_TRUE(record.contains("\nBacktrace:\n"));
        EXPECT_GT(record.section("\nBacktrace:\n", 1).count('\n'), 2);
        // An uncaught exception ends in SIGABRT just as abort does; the record's Exception line
        // tells the two apart.
        EXPECT_EQ(record.contains(QStringLiteral("\nException: %1\n").arg(row.exception)), row.exception != nullptr);
        const QByteArray log = ReadFile(folder + "/mivo_log.txt");
        // Checked first, since two missing files would compare as equal.
        EXPECT_FALSE(log.isEmpty());
        EXPECT_EQ(ReadFile(folder + "/" + id + "_log.txt"), log);

        // The report road ends with -1.
        const sProgramRun shown = m_harness.RunMivo({"--crashdump=" + folder + "/" + id + ".dmp"});
        // An exit status keeps only the low eight bits, so -1 arrives as 255.
        EXPECT_EQ(shown.exitCode, 255);
        EXPECT_FALSE(shown.crashed);
    }
}

TEST(CrashReport, CrashDumpWinsOverABatchMode)
{
    const ProgramHarness harness;
    // The test creates no such file: the report is expected from the path alone, with earlier.dmp
    // giving earlier_log.txt.
    const QString dump = harness.WorkPath("earlier.dmp");

    const sProgramRun run = harness.RunMivo({"--crashdump=" + dump, "--verify", "a.mivoScene"});

    EXPECT_EQ(run.exitCode, 255);
    EXPECT_TRUE(run.standardError.contains("Fatal Error: Something went wrong and Mivo has crashed.\n"))
        << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains("\nearlier.dmp\nearlier_log.txt\n"));
    EXPECT_FALSE(run.standardOutput.contains("Verifying scene"));
    EXPECT_FALSE(run.standardOutput.contains("Loading plugins"));
}
