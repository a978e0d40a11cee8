#pragma once

#include "McpEditorAccess.h"

#include "FakeAppInterfaces.h"

#include <QImage>
#include <QStringList>
#include <QVariant>

// A viewport renderer that reports a framebuffer or none and hands out a fixed picture instead of reading GL.
class PictureRenderer : public FakeRenderer
{
public:
    QOpenGLFramebufferObject* GetFramebufferObject() override
    {
        // Only compared with null by the tool, never dereferenced: no GL is needed.
        return hasFramebuffer ? reinterpret_cast<QOpenGLFramebufferObject*>(this) : nullptr;
    }
    QImage GrabFramebufferImage() override { return picture; }

    bool hasFramebuffer = true;
    QImage picture;
};

// Settings that keep only the folders the MCP tools may use, and the application that answers them.
class ListedFoldersSettings : public FakeSettings
{
public:
    void SetValue(const QString& name, const QVariant& value) override
    {
        if (name == QLatin1String("mcpAllowedFolders"))
            folders = value.toStringList();
    }
    QVariant GetValue(const QString& name, const QVariant& defaultValue) override
    {
        return name == QLatin1String("mcpAllowedFolders") ? QVariant(folders) : defaultValue;
    }

    QStringList folders;
};

class ListedFoldersApplication : public FakeApplication
{
public:
    ISettings* GetSettings() override { return &settings; }

    ListedFoldersSettings settings;
};

// A document saved under a file name of the test's choice.
class NamedDocument : public FakeCoreInstance
{
public:
    QString GetFileName() override { return fileName; }

    QString fileName;
};

// The editor for the screenshot tool: a fixed window picture (null: no window), the renderer of the current tab
// (null: none), the current document (null: none) and an application whose settings list the allowed folders.
class PictureEditorAccess : public McpEditorAccess
{
public:
    IScene* GetActiveScene() override { return nullptr; }
    ICoreInstance* GetCurrentDocument() override { return document; }
    ICoreRenderer* GetCurrentRenderer() override { return renderer; }
    QImage GrabMainWindow() override { return window; }
    IApplicationContext* GetApplicationContext() override { return &application; }

    QImage window;
    ListedFoldersApplication application;
    ICoreRenderer* renderer = nullptr;
    ICoreInstance* document = nullptr;
};
