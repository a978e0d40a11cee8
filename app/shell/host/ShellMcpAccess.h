#pragma once

#include "McpEditorAccess.h"

class MainWidget;

// What the MCP server reaches of the editor through the main widget that owns this access.
class ShellMcpAccess : public McpEditorAccess
{
public:
    explicit ShellMcpAccess(MainWidget& widget);

    IScene* GetActiveScene() override;
    ICoreInstance* GetCurrentDocument() override;
    ICoreRenderer* GetCurrentRenderer() override;
    void OpenNewDocument() override;
    bool ImportFile(const QString& path) override;
    QImage GrabMainWindow() override;
    IApplicationContext* GetApplicationContext() override;

private:
    MainWidget& m_widget;
};
