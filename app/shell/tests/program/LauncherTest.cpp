#include "ProgramHarness.h"

#include <QFile>

#include <gtest/gtest.h>

// The program without the module beside it that holds everything but the hand-over to a running editor: a start
// that needs the module says why it cannot run and ends with code 1.
TEST(Launcher, WithoutItsModuleSaysSoAndEndsWithCode1)
{
    const ProgramHarness harness;
    ASSERT_TRUE(harness.IsValid());
    const QString copy = harness.WorkPath("Mivo");
    ASSERT_TRUE(QFile::copy(ProgramHarness::ProgramPath("Mivo"), copy));

    for (const QStringList& arguments : {QStringList{}, QStringList{"--export-js"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const sProgramRun run = harness.Run(copy, arguments);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.standardError.startsWith("Mivo can't start: ")) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardError.contains("libMivoProgram.so")) << run.standardError.toStdString();
    }
}
