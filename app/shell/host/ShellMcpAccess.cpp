/*
 * Forwards requests to the main widget and looks up the current tab or scene afresh on every call,
 * so results follow tab changes; the application context alone comes from a global function.
 */
#include "ShellMcpAccess.h"

#include "DocumentTab.h"
#include "MainWidget.h"

#include "IApplicationContext.h"

#include <QPixmap>

ShellMcpAccess::ShellMcpAccess(MainWidget& widget) : m_widget(widget) {}

IScene* ShellMcpAccess::GetActiveScene()
{
    return m_widget.GetCurrentScene();
}

ICoreInstance* ShellMcpAccess::GetCurrentDocument()
{
    DocumentTab* tab = m_widget.GetCurrentTab();
    return tab ? tab->GetDocument() : nullptr;
}

ICoreRenderer* ShellMcpAccess::GetCurrentRenderer()
{
    DocumentTab* tab = m_widget.GetCurrentTab();
    return tab ? tab->GetRenderer() : nullptr;
}

void ShellMcpAccess::OpenNewDocument()
{
    // An empty path opens a new document; the call reports false for it although the tab opens.
    m_widget.openFile(QString(), false);
}

bool ShellMcpAccess::ImportFile(const QString& path)
{
    return m_widget.importFile(path);
}

QImage ShellMcpAccess::GrabMainWindow()
{
    // window() is the top-level widget around the main widget, so the image includes its menus and
    // panels too. Rendering widgets needs the GUI thread.
    return m_widget.window()->grab().toImage();
}

IApplicationContext* ShellMcpAccess::GetApplicationContext()
{
    return RunningApplicationContext();
}
