#include "ShellMcpAccess.h"

#include "DocumentTab.h"
#include "MainWidget.h"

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
