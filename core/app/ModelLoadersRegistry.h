#pragma once

#include "IModelLoadersRegistry.h"

#include <QList>

class IObjectsFactory;

// The readers by file suffix, made through the factory. See IModelLoadersRegistry.h.
class ModelLoadersRegistry : public IModelLoadersRegistry
{
public:
    // The factory is not owned and must outlive the registry.
    explicit ModelLoadersRegistry(IObjectsFactory* factory);
    ~ModelLoadersRegistry() override;

    ModelLoadersRegistry(const ModelLoadersRegistry&) = delete;
    ModelLoadersRegistry& operator=(const ModelLoadersRegistry&) = delete;

    void RegisterLoader(const sModelFormatInfo& info) override;
    const QList<sModelFormatInfo>& GetLoaders() override;
    // Readers are asked with {fileName, its absolute folder in native separators, replaceScene true,
    // reportProgress false, version 0xFFFF}. A reader made only to be asked is deleted, also when CanLoad throws.
    bool IsSupported(const QString& fileName, bool askLoader) override;
    IModelLoader* CreateLoader(const QString& fileName) override;

private:
    IObjectsFactory* m_pFactory;
    QList<sModelFormatInfo> m_lLoaders;
};
