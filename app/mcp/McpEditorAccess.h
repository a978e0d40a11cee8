#pragma once

#include <QImage>
#include <QString>

class IApplicationContext;
class ICoreInstance;
class ICoreRenderer;
class IScene;

// What the MCP server asks of the editor. The server does not own it; the shell's access lives as long as the
// main widget, and tests hand in doubles. The members with a body answer as an editor without a main window does,
// so a double overrides only what its tests need.
class McpEditorAccess
{
public:
    virtual ~McpEditorAccess() = default;

    // The scene of the current document tab; null without a main widget or a current tab.
    virtual IScene* GetActiveScene() = 0;
    // The document of the current tab, whose scene GetActiveScene gives; null where that is null.
    virtual ICoreInstance* GetCurrentDocument() = 0;
    // The current tab's renderer; null without a tab or before its view made one.
    virtual ICoreRenderer* GetCurrentRenderer() { return nullptr; }
    // Opens a new, empty document tab, which becomes current.
    virtual void OpenNewDocument() {}
    // Imports the file into the current document and returns once it ended, as one undo step; false when it did not
    // import (the editor has shown why).
    virtual bool ImportFile(const QString& path)
    {
        (void)path;
        return false;
    }
    // A picture of the main window as it shows now; null without one.
    virtual QImage GrabMainWindow() { return QImage(); }
    // The running application's context; null without one.
    virtual IApplicationContext* GetApplicationContext() { return nullptr; }
};
