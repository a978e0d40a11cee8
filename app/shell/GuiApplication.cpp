#include "GuiApplication.h"

#include "MainWindow.h"
#include "UserDataFolder.h"

#include "PoolTasks.h"
#include "StandardLocations.h"

#include <QFileOpenEvent>

GuiApplication::GuiApplication(int& argc, char** argv) : Application(argc, argv)
{
    // The value Init sets; set here already because the data folder's path depends on it and is taken before
    // Init, on this thread rather than on the worker.
    setApplicationName(QStringLiteral("Mivo"));
    // Nothing waits for the job; the application's destructor waits for the global pool.
    StartPoolTask([folder = StandartDataLocation()] { PrepareUserDataFolder(folder); });
}

GuiApplication::~GuiApplication() = default;

bool GuiApplication::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        ProcessFile(static_cast<QFileOpenEvent*>(event)->file());
        return true;
    }
    return Application::event(event);
}

void GuiApplication::Init(eLoggingMode mode)
{
    Application::Init(mode);
    setAttribute(Qt::AA_DontShowIconsInMenus, true);
    // Queued: the message arrives while the single-instance socket is being served.
    connect(this, &SingleApplication::messageReceived, this, &GuiApplication::ProcessFile,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

void GuiApplication::SetMainWindow(MainWindow* window)
{
    m_pMainWindow = window;
}

bool GuiApplication::ProcessFile(const QString& strFileName)
{
    if (m_pMainWindow)
        m_pMainWindow->OpenFile(strFileName);
    return true;
}
