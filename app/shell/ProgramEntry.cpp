/*
 * Passes the launcher's arguments on to the start-up code; the main view's factory is set first,
 * before RunMivo can build a MainWindow.
 */
#include "ProgramEntry.h"

#include "MainWindow.h"
#include "RunMivo.h"
#include "host/MainWidget.h"

#include "app/Application.h"

int MivoRunProgram(int* argc, char** argv)
{
    MainWindow::SetMainViewFactory([](MainWindow* window, IApplicationContext* context) {
        return new MainWidget(window, context);
    });
    return RunMivo(*argc, argv, &Application::CheckHardware);
}

int MivoReportNotResponding(int* argc, char** argv)
{
    return ReportNotResponding(*argc, argv);
}
