#include <gtest/gtest.h>

#include "PixlodeTestSupport.h"

#include "PixlodePlugin.h"

#include "IApplicationContext.h"

#include <QDir>

namespace {
// All the plug-in's activation asks of the application: its image manager.
class ImageManagerContext : public IApplicationContext
{
public:
    explicit ImageManagerContext(IImageManager* manager) : m_pManager(manager) {}
    IImageManager* GetImageManager() override { return m_pManager; }
    IModelLoadersRegistry* GetModelLoadersRegistry() override { return nullptr; }
    IModelSaversRegistry* GetModelSaversRegistry() override { return nullptr; }
    ILog* GetLog() override { return nullptr; }
    ISettings* GetSettings() override { return nullptr; }
    QDir GetResourcesFolder() const override { return {}; }
    QString GetShortResourcePath(const QString& path) const override { return path; }
    QString GetFullResourcePath(const QString& path) const override { return path; }
    bool IsInternalResource(const QString&) const override { return false; }
    QString GetCorrectResourcePath(const QString& path, const QString&) const override { return path; }
    ICoreInstance* CreateCoreInstance() override { return nullptr; }
    QByteArray GetCoreJS() const override { return {}; }
    sMaterialInformation LoadMaterialInformation(const QByteArray&) const override { return {}; }

private:
    IImageManager* m_pManager;
};
} // namespace

void RegisterPixlode(IImageManager* manager)
{
    // Lives until the program ends, as the plug-in manager keeps its roots.
    static PixlodePlugin plugin;
    ImageManagerContext context(manager);
    plugin.ActivateInContext(&context);
}

PixlodeTest::PixlodeTest()
{
    RegisterPixlode(&m_manager);
}
