#include "ProgramHarness.h"
#include "QtPrinters.h"
#include "SceneFixtures.h"

#include <QDir>

#include <gtest/gtest.h>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char MIVO_SOURCE_DIR[];

// run.sh sets up the machine and builds the checkout's build/ before it starts the program, so the check runs only
// from that build, where everything is built already.
TEST(RunScript, FileNamesAreTakenFromTheCallersFolder)
{
    const QString checkoutBuild =
        QDir(QString::fromUtf8(MIVO_SOURCE_DIR) + QStringLiteral("/build/bin")).canonicalPath();
    if (QDir(QCoreApplication::applicationDirPath()).canonicalPath() != checkoutBuild)
        GTEST_SKIP() << "runs only from the checkout's build folder, which run.sh builds";
    ProgramHarness harness;
    WriteScene(harness.WorkPath("a.mivoScene"), "Group", "Mesh");

    const sProgramRun run =
        harness.Run(QString::fromUtf8(MIVO_SOURCE_DIR) + QStringLiteral("/run.sh"), {"--verify", "a.mivoScene"});

    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.OutputLines().contains("Verifying scene a...")) << run.standardOutput.toStdString();
    EXPECT_EQ(run.OutputLines().last(), "Application closed");
}
