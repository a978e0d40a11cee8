#include "ProgramHarness.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

// The probe is the program's start-up with a hardware check that refuses the processor.

TEST(HardwareCheck, BatchRunPrintsTheErrorAndInitialisesNothing)
{
    ProgramHarness harness;
    const sProgramRun run = harness.Run(ProgramHarness::ProgramPath("MivoHardwareProbe"), {"--verify", "x"});

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.standardOutput, "Mivo can't start because of error: Your CPU is not supported\n");
}

TEST(HardwareCheck, EditorShowsTheErrorBox)
{
    ProgramHarness harness;
    const sProgramRun run =
        harness.Run(ProgramHarness::ProgramPath("MivoHardwareProbe"), {"a.mivoScene"}, ChildOffscreen);

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.standardError.contains(
        "Mivo: Mivo Cannot Start\n\nHardware check failed with error: Your CPU is not supported\n"))
        << run.standardError.toStdString();
    // The check comes before the missing file is reported.
    EXPECT_FALSE(run.standardError.contains("Unable to find file"));
}

// The offscreen platform without a display makes no OpenGL context; batch runs need none.
TEST(HardwareCheck, EditorWithoutOpenGLSaysSoAndEnds)
{
    ProgramHarness harness;
    const sProgramRun run = harness.RunMivo({}, ChildOffscreen);

    EXPECT_FALSE(run.crashed) << run.standardError.toStdString();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.standardError.contains("Mivo: Mivo cannot start because no OpenGL context can be made on this display.\n"))
        << run.standardError.toStdString();
}
