#pragma once

class ICoreInstance;
class IScene;

// What the MCP server asks of the editor. The server does not own it; the shell's access lives as long as the
// main widget, and tests hand in doubles.
class McpEditorAccess
{
public:
    virtual ~McpEditorAccess() = default;

    // The scene of the current document tab; null without a main widget or a current tab.
    virtual IScene* GetActiveScene() = 0;
    // The document of the current tab, whose scene GetActiveScene gives; null where that is null.
    virtual ICoreInstance* GetCurrentDocument() = 0;
};
