#include "ShellMcpAccess.h"

#include "MainWidget.h"

ShellMcpAccess::ShellMcpAccess(MainWidget& widget) : m_widget(widget) {}

IScene* ShellMcpAccess::GetActiveScene()
{
    return m_widget.GetCurrentScene();
}
