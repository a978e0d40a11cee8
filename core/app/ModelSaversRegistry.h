#pragma once

#include "IModelSaversRegistry.h"

#include <QList>

class IObjectsFactory;

// The writers by file suffix in two lists, made through the factory. See IModelSaversRegistry.h.
class ModelSaversRegistry : public IModelSaversRegistry
{
public:
    // The factory is not owned and must outlive the registry.
    explicit ModelSaversRegistry(IObjectsFactory* factory);
    ~ModelSaversRegistry() override;

    ModelSaversRegistry(const ModelSaversRegistry&) = delete;
    ModelSaversRegistry& operator=(const ModelSaversRegistry&) = delete;

    // A list other than 0 and 1 is ignored with a warning.
    void RegisterSaver(const sModelFormatInfo& info, quint8 list) override;
    // A list other than 0 and 1 is empty.
    const QList<sModelFormatInfo>& GetSavers(quint8 list) override;
    bool IsSupported(const QString& fileName) override;
    IModelSaver* CreateSaver(const QString& fileName) override;

private:
    // The first format, list 0 before list 1, with the file's suffix; null when there is none.
    const sModelFormatInfo* FindFormat(const QString& fileName) const;

    IObjectsFactory* m_pFactory;
    QList<sModelFormatInfo> m_lSavers[2];
};
