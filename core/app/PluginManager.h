#pragma once

#include "CoreGlobal.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <vector>

class IApplicationContext;
class ILog;
class IPlugin;

// Finds the plug-in files beside the program (names ending in ".plugin", any case), checks their version
// (3.0.0; only the first three numbers count), loads them and keeps their root objects, then activates
// them with the application context so they register their services. Rejected files are skipped with one
// warning each; nothing here throws, but an exception from a plug-in's activation reaches the caller.
// GUI thread.
class CORE_EXPORT PluginManager : public QObject
{
    Q_OBJECT

public:
    PluginManager();
    // Deletes the root objects in load order; the libraries stay loaded until the process ends.
    ~PluginManager() override;

    void LoadPlugins(ILog& log);
    void ActivateInContext(IApplicationContext* context);

    IPlugin* GetPlugin(size_t index) const;
    size_t GetPluginsCount() const;

signals:
    void started(size_t count);
    void finished();
    void loadPlugin(int index, const QString& fileName);
    void startPlugin();

private:
    bool LoadPlugin(const QString& path, ILog& log);

    std::vector<IPlugin*> m_plugins;
};

// The plug-in's version as its metadata states it ({"Version": "3.0.0"} in the JSON of
// Q_PLUGIN_METADATA), read without running any plug-in code. Missing or unreadable parts stay 0.
struct sPluginVersion
{
    int major = 0;
    int minor = 0;
    int build = 0;
};
CORE_EXPORT sPluginVersion ReadPluginVersion(const QString& path);
