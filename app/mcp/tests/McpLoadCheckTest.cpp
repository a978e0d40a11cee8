/*
 * Load test that starts the host program as a child process, reads the port from its first output
 * line and points wrk at it. The host's open sockets are counted through /proc before and after
 * the load, so a connection that stays open shows up as a difference. The test is skipped where
 * wrk is not installed.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// Paths of the clone, which the build writes (mivo_path_definitions).
extern const char MIVO_MCP_HOST[];
extern const char MIVO_MCP_WRK_SCRIPT[];

namespace {

// Descriptors appear in /proc as links such as "socket:[123]", whose targets do not exist as
// files; QDir::System is what makes Qt list such broken links. Qt may put the folder's path before
// the target, hence contains() and not a prefix test.
int SocketCount(qint64 pid)
{
    int count = 0;
    const QDir folder(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& entry : folder.entryInfoList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        if (entry.symLinkTarget().contains(QLatin1String("socket:")))
            ++count;
    }
    return count;
}

} // namespace

// wrk against the host program for two seconds: every reply 2xx, no socket error, no connection left behind.
TEST(McpLoadCheck, ManyClientsAreAllAnsweredAndLeaveNothingOpen)
{
    const QString wrk = QStandardPaths::findExecutable(QStringLiteral("wrk"));
    if (wrk.isEmpty())
        GTEST_SKIP() << "wrk is not installed (tools/setup.sh)";
    QProcess host;
    host.start(QString::fromUtf8(MIVO_MCP_HOST), QStringList());
    // The "port " line also tells that the host is ready, so the load must not start before it.
    ASSERT_TRUE(host.waitForReadyRead(60000)) << host.readAllStandardError().toStdString();
    const QByteArray line = host.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("port ")) << line.toStdString();
    const QByteArray port = line.mid(5);
    // Taken before the load, so the listening sockets are part of the baseline.
    const int socketsBefore = SocketCount(host.processId());

    QProcess load;
    load.start(wrk, {"-t2", "-c16", "-d2s", "-s", QString::fromUtf8(MIVO_MCP_WRK_SCRIPT),
                     QString::fromLatin1("http://127.0.0.1:" + port + "/mcp")});
    ASSERT_TRUE(load.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(load.readAllStandardOutput());
    EXPECT_EQ(load.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("errors 0 0 0 0 0"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QLatin1String("Non-2xx"))) << output.toStdString();

    // The server's last connections drain and close within its draining deadline.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Polls instead of sleeping for the full three seconds, and ends as soon as the count is back
    // at the baseline.
    while (SocketCount(host.processId()) > socketsBefore && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(SocketCount(host.processId()), socketsBefore);

    // Closing the pipe gives the host end of file on its standard input, on which it is expected
    // to exit by itself.
    host.closeWriteChannel();
    EXPECT_TRUE(host.waitForFinished(30000));
}
