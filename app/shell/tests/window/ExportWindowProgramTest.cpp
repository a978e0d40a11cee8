#include "FolderWatch.h"
#include "SceneFixtures.h"
#include "ScreenshotCheck.h"
#include "WindowProgramTest.h"
#include "WindowTools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const QString HouseTitle = QStringLiteral("house \u2014 Mivo");
// The export window's background, which it shows once it has drawn its first frame.
const QRgb ExportWindowColor = qRgb(0x2F, 0x30, 0x37);
// Points of the export window, in its own pixels: the "Disk" choice, the third row of the template list, Next and
// Done (where Cancel is on the other pages).
const QPoint DiskChoice(30, 108);
const QPoint ThirdTemplate(60, 70);
const QPoint NextButton(484, 444);
const QPoint DoneButton(580, 444);

// The done page's checked "Open html in browser" box, in the window's pixels, and its colour.
const QRect OpenHtmlBox(282, 41, 8, 8);
const QRgb CheckedBoxColor = qRgb(55, 119, 188);

// Whether the colour shows in the area, looked at in steps of the given size.
bool Shows(const QImage& picture, QRgb color, const QRect& area, int step)
{
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); y += step) {
        for (int x = inside.left(); x <= inside.right(); x += step) {
            const QRgb pixel = picture.pixel(x, y);
            if (qAbs(qRed(pixel) - qRed(color)) <= 2 && qAbs(qGreen(pixel) - qGreen(color)) <= 2 &&
                qAbs(qBlue(pixel) - qBlue(color)) <= 2)
                return true;
        }
    }
    return false;
}

class ExportWindowProgramTest : public WindowProgramTest
{
protected:
    void SetUp() override
    {
        WindowProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(QDir(m_harness.Root()).mkpath("bin") && QDir(m_harness.Root()).mkpath("opened"));
        ASSERT_TRUE(QDir(m_harness.Work()).mkpath("out"));
        // The program opens the exported page through xdg-open; this one writes its arguments and renames the file
        // into place, so that a watch sees them complete.
        QFile script(m_harness.Root() + "/bin/xdg-open");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1/writing' && mv '%1/writing' '%1/urls'\n")
                         .arg(m_harness.Root() + "/opened")
                         .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    }

    void Screenshot(const QString& windowId, const char* baseline)
    {
        // The pointer leaves the window, which then shows no hover.
        Server().RunTool("xdotool", {"mousemove", "1599", "899"});
        EXPECT_TRUE(MatchesScreenshotBaseline(Server(), windowId, Baseline(baseline), OutputFolder()));
    }
    // Captures until the window shows the colour: a window shows what lay beneath it until it first draws, which a
    // first QML window in the sanitizer build, compiling and drawing in software, does slowly.
    // An area gives the place to look; without one, the whole window.
    void WaitUntilShowing(const QString& windowId, QRgb color, const char* name, const QRect& area = QRect())
    {
        const QDeadlineTimer deadline(ProgramHarness::DefaultTimeoutMs);
        bool shown = false;
        do {
            const QImage picture = CaptureWindow(Server(), windowId, OutputFolder() + "/" + name + ".png");
            shown = area.isNull() ? Shows(picture, color, picture.rect(), 4) : Shows(picture, color, area, 1);
        } while (!shown && !deadline.hasExpired());
        EXPECT_TRUE(shown) << name;
    }
    // Starts the program on the house with the recording xdg-open first on its path; its window once the house shows.
    // Mesa's software rasteriser keeps two small objects of the export window's first draw and is unloaded before
    // the leak check, which then cannot tell them from ours: these starts' leaks go unchecked, while the export
    // window's code is leak-checked in process.
    QString StartOnHouse()
    {
        QProcessEnvironment environment = Environment();
        environment.insert("PATH", m_harness.Root() + "/bin:" + environment.value("PATH"));
        environment.insert("LSAN_OPTIONS", environment.value("LSAN_OPTIONS") + ":detect_leaks=0");
        m_harness.Start(m_program, ProgramHarness::ProgramPath("Mivo"), {"house.mivoScene"}, environment);
        const QString window = FindProgramWindow("Mivo$");
        EXPECT_FALSE(window.isEmpty()) << ProgramErrors();
        EXPECT_EQ(WaitForWindowTitle(Server(), window, HouseTitle), HouseTitle) << ProgramErrors();
        // Until the house is drawn its document may still be loading, and the export would find none.
        EXPECT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();
        WaitUntilShowing(window, HouseBackgroundColor, "export-house");
        return window;
    }
    // Ctrl+E, Disk and Next: the export window on its page templates.
    QString OpenExportTemplates(const QString& window)
    {
        Keys(window, {"ctrl+e"});
        const QString exportWindow = FindProgramWindow("^Export HTML$");
        EXPECT_FALSE(exportWindow.isEmpty()) << ProgramErrors();
        // No window manager keeps the tool window above the main window, which takes the focus back.
        EXPECT_EQ(Server().RunTool("xdotool", {"windowraise", exportWindow}).exitCode, 0);
        WaitUntilShowing(exportWindow, ExportWindowColor, "export-opened");
        Click(exportWindow, DiskChoice);
        Click(exportWindow, NextButton);
        return exportWindow;
    }
};

} // namespace

// An export to disk through the window's pages with the third page template, which opens the page and which the
// saved document remembers.
TEST_F(ExportWindowProgramTest, ExportsToDiskOpensThePageAndRemembersTheTemplate)
{
    WriteHouseScene(m_harness.WorkPath("house.mivoScene"));
    const QString window = StartOnHouse();
    ASSERT_FALSE(window.isEmpty());
    const QString exportWindow = OpenExportTemplates(window);
    ASSERT_FALSE(exportWindow.isEmpty());
    Click(exportWindow, ThirdTemplate);
    Screenshot(exportWindow, "export-templates");

    // Options, then the save dialog.
    Click(exportWindow, NextButton);
    Click(exportWindow, NextButton);
    const QString dialog = FindProgramWindow("^Export$");
    ASSERT_FALSE(dialog.isEmpty()) << ProgramErrors();
    const QString page = m_harness.WorkPath("out/house.html");
    FolderWatch written(m_harness.WorkPath("out"));
    ASSERT_TRUE(written.IsValid());
    EXPECT_EQ(Server().RunTool("xdotool", {"windowfocus", "--sync", dialog, "key", "ctrl+a", "type", page}).exitCode,
              0);
    Keys(dialog, {"Return"});
    EXPECT_TRUE(written.WaitUntil(
        [&](const std::vector<sFolderEvent>&) {
            // A finished file is linked or renamed into place.
            return written.Saw("house.html", FolderEventCreated) || written.Saw("house.html", FolderEventMovedTo);
        },
        XServer::TimeoutMs))
        << ::testing::PrintToString(written.Events()) << ProgramErrors();
    // The page is written before the run ends and the done page replaces the progress, whose Cancel stands where
    // Done will.
    WaitUntilShowing(exportWindow, CheckedBoxColor, "export-finishing", OpenHtmlBox);
    Screenshot(exportWindow, "export-done");

    // Done closes the window, which opens the page.
    FolderWatch opened(m_harness.Root() + "/opened");
    ASSERT_TRUE(opened.IsValid());
    Click(exportWindow, DoneButton);
    EXPECT_TRUE(opened.WaitUntil(
        [&](const std::vector<sFolderEvent>&) { return opened.Saw("urls", FolderEventMovedTo); }, XServer::TimeoutMs))
        << ProgramErrors();
    QFile urls(m_harness.Root() + "/opened/urls");
    ASSERT_TRUE(urls.open(QIODevice::ReadOnly));
    EXPECT_EQ(QUrl(QString::fromUtf8(urls.readAll()).trimmed()).toLocalFile(), page);
    QFile html(page);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(html.readAll().contains("function showNode(panel, node)"));

    // The document keeps the template: saved, closed and opened again, its export window shows the third row.
    FolderWatch saved(m_harness.Work());
    ASSERT_TRUE(saved.IsValid());
    Keys(window, {"ctrl+s"});
    EXPECT_TRUE(saved.WaitUntil(
        [&](const std::vector<sFolderEvent>&) { return saved.Saw("house.mivoScene", FolderEventMovedTo); },
        XServer::TimeoutMs))
        << ::testing::PrintToString(saved.Events()) << ProgramErrors();
    Keys(window, {"alt+F4"});
    const sProgramRun closed = ProgramHarness::Finish(m_program);
    EXPECT_EQ(closed.exitCode, 0) << closed.standardError.toStdString();
    const QString reopened = StartOnHouse();
    ASSERT_FALSE(reopened.isEmpty());
    Screenshot(OpenExportTemplates(reopened), "export-templates");
}
