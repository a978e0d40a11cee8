#include "XServer.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

// No X server of the suites outlives its suite: a stop returns once the server has ended, and a check killed at its
// time-out (CTest kills the test program alone) takes its server with it.

TEST(XServerTest, StopReturnsOnceTheServerHasEnded)
{
    XServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    const qint64 pid = server.ServerProcessId();
    ASSERT_TRUE(XServer::IsServerProcessRunning(pid)) << pid;

    server.Stop();
    EXPECT_FALSE(XServer::IsServerProcessRunning(pid));
    EXPECT_EQ(server.ServerProcessId(), 0);
}

TEST(XServerTest, TheServerEndsWithACheckKilledWhileHoldingIt)
{
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=XServerTest.DISABLED_HoldsAServerUntilKilled", "--gtest_also_run_disabled_tests"});
    qint64 pid = 0;
    while (pid == 0 && holder.waitForReadyRead(XServer::TimeoutMs)) {
        while (holder.canReadLine()) {
            const QByteArray line = holder.readLine().trimmed();
            if (line.startsWith("server "))
                pid = line.mid(7).toLongLong();
        }
    }
    ASSERT_TRUE(XServer::IsServerProcessRunning(pid)) << holder.readAllStandardError().toStdString();

    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(XServer::WaitUntilServerEnded(pid, XServer::TimeoutMs));
}

// Run by the check above: holds a server until killed.
TEST(XServerTest, DISABLED_HoldsAServerUntilKilled)
{
    XServer server;
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    std::cout << "server " << server.ServerProcessId() << std::endl;
    std::getchar();
}
