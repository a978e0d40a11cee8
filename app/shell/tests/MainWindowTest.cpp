/*
 * Checks the main window from its first frame to its destruction: the waiting label, the title,
 * the saved geometry, closing, and the files queued for opening. The window starts without a main
 * view. delayedInitWindow makes one through the factory set with SetMainViewFactory, and files
 * passed to OpenFile before that are delivered to the view later from the event loop. Tests
 * therefore call delayedInitWindow and then process events. Effects are read from the settings of
 * the TestContext and from the calls recorded by the TestMainView.
 */
#include "MainWindow.h"

#include "FolderHistory.h"

#include "QtPrinters.h"
#include "ShellTestDoubles.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    // The factory is static and would otherwise stay in place for the next test, where some
    // windows are expected to have no view.
    void TearDown() override { MainWindow::SetMainViewFactory(nullptr); }

    void UseTestMainView()
    {
        // The function gets its own reference to the record of calls, so it does not depend on the
        // fixture.
        auto calls = m_pCalls;
        MainWindow::SetMainViewFactory([calls](MainWindow*, IApplicationContext*) { return new TestMainView(calls); });
    }

    // The close the window's close button sends; true when the window accepted it.
    static bool Close(MainWindow& window)
    {
        // A close event starts out as accepted, so false means that the window refused it. The
        // event is sent directly and has been handled when sendEvent returns.
        QCloseEvent event;
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }

    // Has to outlive the window of a test, which still writes to the settings when it is
    // destroyed.
    TestContext m_context;
    std::shared_ptr<sMainViewCalls> m_pCalls = std::make_shared<sMainViewCalls>();
};

// Gives null once the waiting label has been replaced by the view.
QLabel* WaitingLabel(const MainWindow& window)
{
    return window.findChild<QLabel*>();
}

} // namespace

TEST_F(MainWindowTest, StartsWithTheWaitingLabelOnTheDefaultFrame)
{
    MainWindow window(&m_context);

    EXPECT_STREQ(window.metaObject()->className(), "MainWindow");
    // Slots reached by name give no compile error when one is renamed, so the names are checked
    // here.
    EXPECT_GE(window.metaObject()->indexOfSlot("delayedInitWindow()"), 0);
    EXPECT_GE(window.metaObject()->indexOfSlot("OpenFile(QString)"), 0);
    EXPECT_EQ(window.windowTitle(), "Mivo");
    EXPECT_EQ(window.minimumSize(), QSize(1140, 600));
    EXPECT_EQ(window.geometry(), QRect(50, 50, 1240, 700));
    EXPECT_EQ(GetMainWindow(), &window);
    // Qt can carry a type through a queued connection only when it is registered, and it looks the
    // type up by name.
    EXPECT_NE(QMetaType::type("::eNodeChanged"), QMetaType::UnknownType);
    QLabel* label = WaitingLabel(window);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "<font color=\"#666A75\">Please wait, loading...</font>");
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(label->font().family(), "Verdana");
    EXPECT_EQ(label->font().pointSize(), 20);
    EXPECT_EQ(label->font().weight(), QFont::Normal);
    EXPECT_FALSE(label->font().italic());

    window.show();
    window.resize(1300, 800);
    // The new size reaches the label through events, which have to be processed first.
    QCoreApplication::processEvents();
    EXPECT_EQ(label->size(), QSize(1300, 800));
}

TEST_F(MainWindowTest, GetMainWindowIsNullOnceTheWindowIsGone)
{
    {
        MainWindow window(&m_context);
        ASSERT_EQ(GetMainWindow(), &window);
    }
    EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST_F(MainWindowTest, TitleFollowsTheDocument)
{
    MainWindow window(&m_context);
    // clang-format off
    const struct { const char* name; const char* path; bool hasDocument; QString title; } cases[] = {
        {"File",             "/home/user/robot.arm.mivoScene", true,  QString::fromUtf8("robot[*] \u2014 Mivo")},
        {"UntitledDocument", "",                               true,  QString::fromUtf8("Untitled[*] \u2014 Mivo")},
        {"NoDocument",       "",                               false, "Mivo"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The title takes the file name up to its first dot, so "robot.arm.mivoScene" gives
        // "robot". The "[*]" is Qt's placeholder for the mark of a modified document, and
        // windowTitle returns it as it was set.
        window.SetTitle(row.path, row.hasDocument);
        EXPECT_EQ(window.windowTitle(), row.title);
        EXPECT_EQ(window.windowFilePath(), row.path);
    }
}

TEST_F(MainWindowTest, SaveGeometryKeepsTheNormalFrame)
{
    // clang-format off
    const struct { const char* name; Qt::WindowStates state; QStringList written; } cases[] = {
        {"Normal",    Qt::WindowNoState,   {"WindowFrame", "WindowState"}},
        {"Active",    Qt::WindowActive,    {"WindowFrame", "WindowState"}},
        {"Maximized", Qt::WindowMaximized, {"WindowState"}},
        {"FullScreen", Qt::WindowFullScreen, {"WindowState"}},
        {"Minimized", Qt::WindowMinimized, {}},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TestContext context;
        MainWindow window(&context);
        // Cleared so that the keys found below are just those written by SaveGeometry.
        context.settings.values.clear();
        window.setWindowState(row.state);
        window.SaveGeometry();
        // A maximized or full-screen window saves its state but not its frame, so the normal frame
        // saved earlier survives. A minimized window saves nothing and would otherwise be restored
        // as minimized.
        EXPECT_EQ(context.settings.values.keys(), row.written);
        if (row.written.contains("WindowState")) {
            EXPECT_EQ(context.settings.values.value("WindowState").toInt(), int(row.state));
        }
    }
}

TEST_F(MainWindowTest, RestoresTheSavedFrameAndState)
{
    // The 2 is the value of Qt::WindowMaximized.
    m_context.settings.values = {{"WindowFrame", QRect(60, 70, 1200, 650)}, {"WindowState", 2}};
    MainWindow window(&m_context);

    EXPECT_EQ(window.geometry(), QRect(60, 70, 1200, 650));
    EXPECT_EQ(window.windowState(), Qt::WindowMaximized);
}

TEST_F(MainWindowTest, KeepRectOnScreenNeedsMoreThan2500PixelsShown)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // bottomRight is the last pixel inside a QRect, so one step further is the first point
    // outside, and a rectangle starting n pixels before it shows n pixels. This holds as long as
    // no second screen lies beyond that corner.
    const QPoint corner = screen.bottomRight() + QPoint(1, 1);

    // 50 x 50 shown: moved to the screen's centre.
    const QRect moved = MainWindow::KeepRectOnScreen(QRect(corner - QPoint(50, 50), QSize(50, 50)));
    EXPECT_EQ(moved.size(), QSize(50, 50));
    EXPECT_EQ(moved.center(), screen.center());
    // 41 x 61 shown: stays.
    const QRect kept(corner - QPoint(41, 61), QSize(100, 100));
    EXPECT_EQ(MainWindow::KeepRectOnScreen(kept), kept);
}

TEST_F(MainWindowTest, CloseIsIgnoredWhileTheViewKeepsADocument)
{
    UseTestMainView();
    m_pCalls->closeAllAnswer = false;
    MainWindow window(&m_context);
    window.delayedInitWindow();
    // Cleared so that the check after the refused close shows that nothing was saved.
    m_context.settings.values.clear();

    EXPECT_FALSE(Close(window));
    EXPECT_EQ(m_pCalls->closeAllCount, 1);
    EXPECT_TRUE(m_context.settings.values.isEmpty());

    m_pCalls->closeAllAnswer = true;
    EXPECT_TRUE(Close(window));
    EXPECT_TRUE(m_context.settings.values.contains("WindowState"));
}

TEST_F(MainWindowTest, CloseBeforeTheViewExistsIsAcceptedAndSaved)
{
    MainWindow window(&m_context);
    m_context.settings.values.clear();

    // Without a view there is nobody to ask about open documents, so the close goes through and
    // the geometry is saved.
    EXPECT_TRUE(Close(window));
    EXPECT_TRUE(m_context.settings.values.contains("WindowFrame"));
}

TEST_F(MainWindowTest, PendingFilesAreImportedIntoTheBaseScene)
{
    UseTestMainView();
    MainWindow window(&m_context);
    window.SetBaseScenePath("/work/base.mivoScene");
    window.OpenFile("/work/a.obj");
    window.OpenFile("/work/b.obj");

    window.delayedInitWindow();
    EXPECT_EQ(WaitingLabel(window), nullptr);
    EXPECT_NE(window.centralWidget(), nullptr);
    // The view is in place, but the files wait for the event loop and have not been opened yet.
    EXPECT_TRUE(m_pCalls->calls.isEmpty());
    QCoreApplication::processEvents();
    window.OpenFile("/work/c.obj");

    // For each waiting file the base scene is opened again and waited for, since the import needs
    // a loaded document. The third file arrives after the queue was handled, so it is opened
    // directly and without the base scene.
    EXPECT_EQ(m_pCalls->calls,
              QStringList({"open /work/base.mivoScene wait", "import /work/a.obj", "open /work/base.mivoScene wait",
                           "import /work/b.obj", "open /work/c.obj async"}));
}

TEST_F(MainWindowTest, WithoutAViewFactoryFilesStayQueued)
{
    MainWindow window(&m_context);
    window.OpenFile("/work/a.mivoScene");
    // Without a factory no view is made: the label stays and the file is kept in the queue for a
    // later call.
    window.delayedInitWindow();
    QCoreApplication::processEvents();
    EXPECT_NE(WaitingLabel(window), nullptr);
    EXPECT_EQ(window.windowTitle(), "Mivo");

    // The view made later still receives them.
    UseTestMainView();
    window.delayedInitWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pCalls->calls, QStringList{"open /work/a.mivoScene async"});
}

TEST_F(MainWindowTest, ASecondViewReplacesTheFirst)
{
    UseTestMainView();
    MainWindow window(&m_context);
    window.delayedInitWindow();
    QPointer<QWidget> first = window.centralWidget();

    window.delayedInitWindow();

    // The old view is already gone when the call returns, without any events being processed.
    EXPECT_EQ(first, nullptr);
    EXPECT_NE(window.centralWidget(), nullptr);
}

// The window system may activate the window while the view is being put in place; the keys must still reach the view.
TEST_F(MainWindowTest, TheViewHasTheFocusWhenTheWindowIsActivatedAsItIsPutInPlace)
{
    auto calls = m_pCalls;
    MainWindow::SetMainViewFactory([calls](MainWindow* window, IApplicationContext*) {
        auto* view = new TestMainView(calls);
        view->widget()->setFocusPolicy(Qt::StrongFocus);
        view->widget()->setFocus();
        // Queued, so the activation arrives from the event loop after this function has returned,
        // as one from the window system would.
        QMetaObject::invokeMethod(
            window, [window] { QApplication::setActiveWindow(window); }, Qt::QueuedConnection);
        return view;
    });
    MainWindow window(&m_context);
    window.show();
    QCoreApplication::processEvents();
    // Takes the activation away first, so that the later one is a real change and moves the focus.
    QApplication::setActiveWindow(nullptr);

    window.delayedInitWindow();
    QCoreApplication::processEvents();

    ASSERT_TRUE(window.isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), window.centralWidget());
}

TEST_F(MainWindowTest, FolderMemoryIsWrittenWhenTheWindowGoes)
{
    // A weak pointer lets the test look at the history without keeping it alive, which would delay
    // the writing.
    std::weak_ptr<FolderHistory> history;
    {
        MainWindow window(&m_context);
        history = window.GetFolderHistory();
        history.lock()->SetPath("Models (*.obj)", "/models/a.obj");
        // Setting a path does not write it. The settings receive it when the window, the history's
        // last owner, is destroyed.
        EXPECT_FALSE(m_context.settings.values.contains(FolderHistory::SettingsName("Models (*.obj)")));
    }
    EXPECT_TRUE(history.expired());
    EXPECT_EQ(m_context.settings.values.value(FolderHistory::SettingsName("Models (*.obj)")), "/models/a.obj");
}
