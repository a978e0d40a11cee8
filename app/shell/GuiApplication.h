#pragma once

#include "app/Application.h"

#include <QPointer>

class MainWindow;

// The program's application object: the core's application with the main window as the place where files from
// a second start of the program arrive. Construction starts preparing the user's data folder on a worker.
class GuiApplication : public Application
{
    Q_OBJECT

public:
    GuiApplication(int& argc, char** argv);
    ~GuiApplication() override;

    bool event(QEvent* event) override;
    // Application::Init, then hides icons in menus and routes messages of other instances to ProcessFile.
    void Init(eLoggingMode mode) override;

    // Where ProcessFile hands files; null (the batch roads) drops them.
    void SetMainWindow(MainWindow* window);

public slots:
    // Opens the file in the main window; true also when there is no window.
    bool ProcessFile(const QString& strFileName);

private:
    QPointer<MainWindow> m_pMainWindow;
};
