#include "WindowProgramTest.h"
#include "WindowTools.h"

#include <QProcess>

#include <gtest/gtest.h>

// Paths of the clone, which the build writes (mivo_path_definitions).
extern const char MIVO_NODE_EXECUTABLE[];
extern const char MIVO_PLAYER_RESOLVE[];
extern const char MIVO_MCP_CLIENT_NODE_MODULES[];
extern const char MIVO_MCP_CLIENT_TEST[];

namespace {

// The MCP SDK's client, run by Node from the build tree's packages, against the editor started with no document.
class McpClientProgramTest : public WindowProgramTest
{
};

TEST_F(McpClientProgramTest, TheSdkClientListsAndCallsTheTools)
{
    StartMivo();
    ASSERT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();
    const QString window = FindProgramWindow(QStringLiteral("Mivo$"));
    ASSERT_FALSE(window.isEmpty()) << ProgramErrors();
    const QRect frame = WindowGeometry(Server(), window);
    ASSERT_FALSE(frame.isEmpty());

    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MIVO_PLAYER_NODE_MODULES"), QString::fromUtf8(MIVO_MCP_CLIENT_NODE_MODULES));
    environment.insert(QStringLiteral("MIVO_MCP_URL"),
                       QStringLiteral("http://127.0.0.1:%1/mcp").arg(m_harness.McpPort()));
    environment.insert(QStringLiteral("MIVO_MAIN_WINDOW_SIZE"),
                       QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height()));
    node.setProcessEnvironment(environment);
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start(QString::fromUtf8(MIVO_NODE_EXECUTABLE),
               {QStringLiteral("--import"), QString::fromUtf8(MIVO_PLAYER_RESOLVE), QStringLiteral("--test"),
                QString::fromUtf8(MIVO_MCP_CLIENT_TEST)});
    ASSERT_TRUE(node.waitForFinished(120000));
    EXPECT_EQ(node.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(node.exitCode(), 0) << node.readAll().toStdString();

    // The editor runs on after its clients have gone.
    EXPECT_EQ(m_program.state(), QProcess::Running) << ProgramErrors();
}

} // namespace
