/*
 * Runs the top-level window from the waiting label to the close. The constructor restores the
 * frame and schedules delayedInitWindow, which builds the view through the shared factory and then
 * schedules the files that OpenFile had queued. From then on OpenFile goes straight to the view.
 * Calls into the view for opening, importing and closing are guarded, so that an exception ends in
 * the log and not in Qt's event loop.
 */
#include "MainWindow.h"

#include "CatchExceptions.h"

#include "FolderHistory.h"
#include "MainView.h"
#include "ScreenPlacement.h"

#include "Exceptions.h"
#include "IApplicationContext.h"
#include "IScene.h"
#include "ISettings.h"
#include "Loggers.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

#include <exception>

namespace {

constexpr int MinimumWidth = 1140;
constexpr int MinimumHeight = 600;
constexpr int DefaultWindowState = Qt::WindowActive;

QPointer<MainWindow> g_mainWindow;

// A local static is built on first use, so the factory can be set before any window exists and
// regardless of static initialization order.
MainWindow::MainViewFactory& Factory()
{
    static MainWindow::MainViewFactory factory;
    return factory;
}

ISettings* Settings(IApplicationContext* context)
{
    return context ? context->GetSettings() : nullptr;
}

// Runs a step that Qt called; an exception is logged instead of reaching the event loop.
template <typename Step>
bool RunGuarded(Step&& step)
{
    return CatchExceptions(step, [](const QString& text) { LogError() << text; });
}

} // namespace

MainWindow::MainWindow(IApplicationContext* context)
    : m_pContext(context), m_pFolderHistory(std::make_shared<FolderHistory>(Settings(context)))
{
    m_pWaitingLabel = new QLabel(QStringLiteral("<font color=\"#666A75\">Please wait, loading...</font>"), this);
    // Queued connections look an argument type up by the name written in the signature, so both
    // spellings are registered.
    qRegisterMetaType<eNodeChanged>("eNodeChanged");
    qRegisterMetaType<eNodeChanged>("::eNodeChanged");
    setWindowTitle(QStringLiteral("Mivo"));
    setMinimumSize(MinimumWidth, MinimumHeight);
    // Comes after setMinimumSize because the default frame is derived from the minimum: 1140 x 600
    // gives a frame of 1240 x 700 at (50, 50).
    RestoreGeometry();
    m_pWaitingLabel->setAlignment(Qt::AlignCenter);
    m_pWaitingLabel->setFont(QFont(QStringLiteral("Verdana"), 20, QFont::Normal, false));
    g_mainWindow = this;
    // The timer fires once the event loop runs, which gives the label a chance to be painted
    // before the view is built.
    QTimer::singleShot(10, this, &MainWindow::delayedInitWindow);
}

MainWindow::~MainWindow()
{
    // A later window may have taken the place already; its registration must stay.
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
    // The view first: it may still use the folder memory while it goes.
    m_pMainView.reset();
    m_pFolderHistory.reset();
}

void MainWindow::SetMainViewFactory(MainViewFactory factory)
{
    Factory() = std::move(factory);
}

void MainWindow::SetTitle(const QString& filePath, bool hasDocument)
{
    // baseName stops at the first dot: "scene.v2.obj" is titled "scene".
    const QString baseName = QFileInfo(filePath).baseName();
    const QString dash(QChar(0x2014));
    QString title = QStringLiteral("Mivo");
    // Qt replaces "[*]" with the modified mark while the window is flagged as modified, and with
    // nothing otherwise.
    if (!baseName.isEmpty())
        title = QStringLiteral("%1[*] %2 Mivo").arg(baseName, dash);
    else if (hasDocument)
        title = QStringLiteral("Untitled[*] %1 Mivo").arg(dash);
    setWindowFilePath(filePath);
    setWindowTitle(title);
}

void MainWindow::SetBaseScenePath(const QString& path)
{
    m_sBaseScenePath = path;
}

void MainWindow::RestoreGeometry()
{
    ISettings* settings = Settings(m_pContext);
    if (!settings)
        return;
    const QRect defaultFrame(50, 50, minimumWidth() + 100, minimumHeight() + 100);
    setGeometry(KeepRectOnScreen(settings->GetValue(QStringLiteral("WindowFrame"), defaultFrame).toRect()));
    // Only the flags a window can be restored to; minimized is never saved.
    const int knownStates = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowActive;
    const int state = settings->GetValue(QStringLiteral("WindowState"), DefaultWindowState).toInt();
    // A saved 10 (maximized 2 + active 8) comes back whole; in 11 the minimized bit 1 would be
    // masked out.
    setWindowState(Qt::WindowStates(state & knownStates));
}

void MainWindow::SaveGeometry()
{
    ISettings* settings = Settings(m_pContext);
    const Qt::WindowStates state = windowState();
    if (!settings || state.testFlag(Qt::WindowMinimized))
        return;
    settings->SetValue(QStringLiteral("WindowState"), int(state));
    // A maximized or full-screen window keeps the normal frame of an earlier run.
    if ((state & ~Qt::WindowStates(Qt::WindowActive)) == Qt::WindowNoState)
        settings->SetValue(QStringLiteral("WindowFrame"), geometry());
}

QRect MainWindow::KeepRectOnScreen(QRect rect)
{
    return KeepOnScreen(rect);
}

std::weak_ptr<FolderHistory> MainWindow::GetFolderHistory() const
{
    return m_pFolderHistory;
}

void MainWindow::delayedInitWindow()
{
    const MainViewFactory& factory = Factory();
    if (!factory)
        return;
    std::unique_ptr<MainView> view;
    // On failure the label and the queued files stay, and an earlier view is kept.
    if (!RunGuarded([&] { view.reset(factory(this, m_pContext)); }) || !view)
        return;
    // Taken out first: setCentralWidget would delete the old view's widget, which the old view owns.
    takeCentralWidget();
    setCentralWidget(view->widget());
    // Shown now, not on the layout's queued call: an activation that came in between would find nothing visible to
    // focus, and the keys the menus do not take would reach no widget.
    view->widget()->show();
    view->widget()->setFocus(Qt::ActiveWindowFocusReason);
    // An earlier view is destroyed here, after the new widget has taken its place.
    m_pMainView = std::move(view);
    setAcceptDrops(true);
    SetTitle(QString(), false);
    // The QPointer becomes null with the deletion, so resizeEvent skips the label and a second
    // call deletes nothing.
    delete m_pWaitingLabel;
    QTimer::singleShot(0, this, &MainWindow::OpenPendingFiles);
}

void MainWindow::OpenFile(const QString& fileName)
{
    if (!m_pMainView) {
        m_pendingFiles.append(fileName);
        return;
    }
    RunGuarded([&] { m_pMainView->openFile(fileName, true); });
}

void MainWindow::OpenPendingFiles()
{
    if (!m_pMainView)
        return;
    // Copied and cleared first: if opening a file turns the event loop and this method is entered
    // again, no file is opened twice.
    const QStringList files = m_pendingFiles;
    m_pendingFiles.clear();
    for (const QString& file : files) {
        // Guarded per file, so one that throws does not keep the rest from being opened.
        RunGuarded([&] {
            if (m_sBaseScenePath.isEmpty()) {
                m_pMainView->openFile(file, true);
                return;
            }
            // Waits for the load, because importFile works on the current document, which has to
            // be the base scene by then.
            m_pMainView->openFile(m_sBaseScenePath, false);
            m_pMainView->importFile(file);
        });
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The label is in no layout, so it is resized by hand to keep its text centred in the window.
    if (m_pWaitingLabel)
        m_pWaitingLabel->setFixedSize(event->size());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    bool closed = true;
    // An exception while closing counts as a refusal: the window stays open, since documents may
    // still be unsaved.
    if (m_pMainView && !RunGuarded([&] { closed = m_pMainView->CloseAllDocuments(); }))
        closed = false;
    if (!closed) {
        event->ignore();
        return;
    }
    // Reached only when the close goes ahead; a refused one leaves the saved frame untouched.
    SaveGeometry();
    QMainWindow::closeEvent(event);
}

MainWindow* GetMainWindow()
{
    return g_mainWindow;
}
