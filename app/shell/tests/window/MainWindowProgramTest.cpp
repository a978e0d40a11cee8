#include "QtPrinters.h"
#include "SceneFixtures.h"
#include "ScreenshotCheck.h"
#include "WindowProgramTest.h"
#include "WindowTools.h"

#include <QImage>
#include <QRect>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

class MainWindowProgramTest : public WindowProgramTest
{
protected:
    // Starts the editor and gives the geometry of its window, once shown.
    QRect StartEditor(QString& windowId)
    {
        StartMivo();
        windowId = FindProgramWindow("^Mivo$");
        return windowId.isEmpty() ? QRect() : WindowGeometry(Server(), windowId);
    }
};

} // namespace

TEST_F(MainWindowProgramTest, AFrameOffEveryScreenOpensCentredOnThePrimaryScreen)
{
    QSettings settings(m_harness.Root() + "/config/VeySoftware/Mivo.conf", QSettings::IniFormat);
    settings.setValue("WindowFrame", QRect(5000, 5000, 1240, 700));
    settings.sync();

    QString windowId;
    EXPECT_EQ(StartEditor(windowId), QRect(180, 100, 1240, 700)) << ProgramErrors();
}

// The editor needs a display for its QML view, so the second start that hands it a file runs on one too.
TEST_F(MainWindowProgramTest, ASecondStartForwardsToARunningEditor)
{
    QString windowId;
    ASSERT_FALSE(StartEditor(windowId).isEmpty()) << ProgramErrors();
    ASSERT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();

    // A missing file would be reported by the second start itself, in a box of its own.
    WriteScene(m_harness.WorkPath("a.mivoScene"), "Group", "Mesh");
    QProcess second;
    m_harness.Start(second, ProgramHarness::ProgramPath("Mivo"), {"a.mivoScene"}, Environment());
    const sProgramRun run = ProgramHarness::Finish(second);

    EXPECT_EQ(run.exitCode, 1) << run.standardError.toStdString();
    EXPECT_EQ(m_program.state(), QProcess::Running) << ProgramErrors();
}
