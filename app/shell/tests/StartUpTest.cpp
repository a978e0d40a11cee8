/*
 * Checks what happens to files named at start-up, from paths and missing-file messages to their
 * opening in the main window. Files arrive by ProcessFile, by a file open event or as a message of
 * another instance, and the window's test view records each request. All tests share the one
 * running application, so the fixture installs its view factory before a test and takes factory
 * and window away afterwards.
 */
#include "GuiApplication.h"
#include "MainWindow.h"
#include "RunMivo.h"

#include "PoolTasks.h"
#include "QtPrinters.h"
#include "ShellTestDoubles.h"
#include "StandardErrorCapture.h"

#include <QDir>
#include <QFileOpenEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

GuiApplication* RunningApplication()
{
    return qobject_cast<GuiApplication*>(QCoreApplication::instance());
}

// A window whose main view records what it is asked to open.
class StartUpWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(RunningApplication(), nullptr);
        // The factory holds its own reference to the records and does not capture the fixture, so
        // a view can still write to them whatever the fixture's state.
        auto calls = m_pCalls;
        MainWindow::SetMainViewFactory([calls](MainWindow*, IApplicationContext*) { return new TestMainView(calls); });
    }
    void TearDown() override
    {
        // The factory and the application's window outlast a single test. The window is local to
        // the test body and already destroyed at this point, so neither may be left for the next
        // test.
        MainWindow::SetMainViewFactory(nullptr);
        RunningApplication()->SetMainWindow(nullptr);
    }

    TestContext m_context;
    std::shared_ptr<sMainViewCalls> m_pCalls = std::make_shared<sMainViewCalls>();
};

} // namespace

TEST(StartUp, MissingFilesAreListedInOneBox)
{
    QTemporaryDir folder;
    const QString present = folder.filePath("present.mivoScene");
    // Opening for writing creates the empty file that counts as present.
    QFile(present).open(QIODevice::WriteOnly);
    const QString first = folder.filePath("first.mivoScene");
    const QString second = folder.filePath("second.mivoScene");

    StandardErrorCapture capture;
    // The first call writes nothing, the second names only the missing file in the singular, and
    // the third puts both files in one box in the plural.
    ReportMissingFiles({present});
    ReportMissingFiles({first, present});
    ReportMissingFiles({first, second});

    EXPECT_EQ(capture.Text(), "Mivo: Unable to find file\n\n" + first + "\nMivo: Unable to find files\n\n" + first +
                                  "\n" + second + "\n");
}

TEST(StartUp, RelativePathsBecomeAbsoluteAgainstTheCurrentFolder)
{
    EXPECT_EQ(ToNativeAbsolutePath("a.mivoScene"), QDir::current().absoluteFilePath("a.mivoScene"));
    EXPECT_EQ(ToNativeAbsolutePath("/x/y.mivoScene"), "/x/y.mivoScene");
    EXPECT_EQ(ToNativeAbsolutePath(""), "");
}

TEST(StartUp, ApplicationIsNamedAndPreparesTheDataFolder)
{
    EXPECT_STREQ(RunningApplication()->metaObject()->className(), "GuiApplication");
    // The index is -1 for a slot the meta-object does not know under exactly this signature.
    EXPECT_GE(RunningApplication()->metaObject()->indexOfSlot("ProcessFile(QString)"), 0);
    EXPECT_EQ(QCoreApplication::applicationName(), "Mivo");
    // The folders are looked at only once the pool's tasks are done; checking earlier could come
    // before they are made.
    WaitForPoolTasks();
    const QDir data(qEnvironmentVariable("XDG_DATA_HOME") + "/Mivo");
    EXPECT_TRUE(data.exists("Materials"));
    EXPECT_TRUE(data.exists("Templates"));
}

TEST(StartUp, FilesWithoutAWindowAreDropped)
{
    // A file counts as handled even when there is no window to open it.
    EXPECT_TRUE(RunningApplication()->ProcessFile("/nowhere/a.mivoScene"));
    QFileOpenEvent event(QStringLiteral("/nowhere/b.mivoScene"));
    EXPECT_TRUE(RunningApplication()->event(&event));
}

TEST_F(StartUpWindowTest, FilesReachTheMainWindowsView)
{
    MainWindow window(&m_context);
    RunningApplication()->SetMainWindow(&window);

    EXPECT_TRUE(RunningApplication()->ProcessFile("/work/a.mivoScene"));
    QFileOpenEvent event(QStringLiteral("/work/b.mivoScene"));
    EXPECT_TRUE(QCoreApplication::sendEvent(RunningApplication(), &event));
    // Both files were handed over before this call; after it and one run of the event loop the
    // view must have them in the order they came.
    window.delayedInitWindow();
    QCoreApplication::processEvents();

    EXPECT_EQ(m_pCalls->calls, QStringList({"open /work/a.mivoScene async", "open /work/b.mivoScene async"}));
}

// Messages of a second start arrive queued once Init has run.
TEST_F(StartUpWindowTest, MessagesOfAnotherInstanceAreOpenedAfterInit)
{
    RunningApplication()->Init(LoggingModeNowhere);
    MainWindow window(&m_context);
    RunningApplication()->SetMainWindow(&window);
    window.delayedInitWindow();
    // Start-up events are worked off first, so whatever is recorded later comes from the message.
    QCoreApplication::processEvents();

    emit RunningApplication()->messageReceived("/work/c.mivoScene");
    // Nothing may reach the view while the signal is being emitted, only once the event loop runs.
    EXPECT_TRUE(m_pCalls->calls.isEmpty());
    QCoreApplication::processEvents();

    EXPECT_EQ(m_pCalls->calls, QStringList{"open /work/c.mivoScene async"});
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontShowIconsInMenus));
}
