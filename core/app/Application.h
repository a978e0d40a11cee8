#pragma once

#include "CoreGlobal.h"
#include "app/LogTypes.h"
#include "app/PluginManager.h"
#include "app/ResourcePaths.h"
#include "app/SingleApplication.h"

#include "IApplicationContext.h"

#include <memory>

class AppLog;
class ImageManager;
class IObjectsFactory;
class MainFactory;
class ModelLoadersRegistry;
class ModelSaversRegistry;
class Settings;

// The process-wide root object of Core; the program's own application class derives from it. It owns the
// services it hands out through IApplicationContext (see IApplicationContext.h), installs the message
// handler through which every Qt message reaches the log, and loads the plug-ins.
//
// The program calls, in this order: the constructor, CheckHardware, Init, StartPlugins (left out by a run that
// reads no file), the context's operations, the destructor. Messages before Init and after the destructor are
// dropped.
class CORE_EXPORT Application : public SingleApplication, public IApplicationContext
{
    Q_OBJECT
    Q_INTERFACES(IApplicationContext)

public:
    Application(int& argc, char** argv);
    ~Application() override;

    // "" when the processor can run the ray tracer, else the reason. Never throws; callable before the
    // application object exists.
    static QString CheckHardware();

    // Creates the services (factory, log, settings, image manager, model registries), replacing those of an
    // earlier call, logs the version and the standard folders, and runs the graphics-driver check.
    virtual void Init(eLoggingMode mode);
    // Loads and activates the plug-ins, then registers the native scene format, so formats that plug-ins
    // register come first in both registries. After Init.
    void StartPlugins();

    IObjectsFactory* GetMainFactory();
    PluginManager& GetPluginManager();

    IImageManager* GetImageManager() override;
    IModelLoadersRegistry* GetModelLoadersRegistry() override;
    IModelSaversRegistry* GetModelSaversRegistry() override;
    ILog* GetLog() override;
    ISettings* GetSettings() override;
    QDir GetResourcesFolder() const override;
    QString GetShortResourcePath(const QString& path) const override;
    QString GetFullResourcePath(const QString& path) const override;
    bool IsInternalResource(const QString& path) const override;
    QString GetCorrectResourcePath(const QString& path, const QString& baseFolder) const override;
    ICoreInstance* CreateCoreInstance() override;
    QByteArray GetCoreJS() const override;
    sMaterialInformation LoadMaterialInformation(const QByteArray& data) const override;

private:
    void SetVersion();
    // Users before what they use, in the reverse of the declaration order. Each pointer is cleared before its
    // service goes, so a message sent meanwhile is dropped, not written to a half-destroyed log.
    void DeleteServices();

    PluginManager m_pluginManager;
    ResourcePaths m_resourcePaths;

    // In dependency order: each service may use those declared before it (the image manager writes to the log
    // and makes decoders through the factory), so the later ones go first.
    std::unique_ptr<MainFactory> m_pFactory;
    std::unique_ptr<AppLog> m_pLog;
    std::unique_ptr<Settings> m_pSettings;
    std::unique_ptr<ImageManager> m_pImageManager;
    std::unique_ptr<ModelLoadersRegistry> m_pLoadersRegistry;
    std::unique_ptr<ModelSaversRegistry> m_pSaversRegistry;
};
