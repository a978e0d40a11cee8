#pragma once

#include "SharedGlobal.h"

#include <QList>
#include <QString>
#include <QStringList>

class IModelLoader;

// One registered reader or writer.
struct sModelFormatInfo
{
    QString id;             // the class key the object factory makes it by: "models.loading.mivoScene"
    QString description;    // the file-type name file dialogs show: "Mivo Scene Files"
    QStringList extensions; // suffixes without the dot: "mivoScene"
};

// The readers by file suffix; the application owns the registry. Registration happens at start-up (the native
// format, then the plug-ins at activation); lookups may come from any thread afterwards.
class SHARED_EXPORT IModelLoadersRegistry
{
protected:
    // Declared first to take the first virtual slot; protected because the application owns the registry.
    virtual ~IModelLoadersRegistry();

public:
    // No data: copying copies nothing.
    IModelLoadersRegistry();
    IModelLoadersRegistry(const IModelLoadersRegistry& other);
    IModelLoadersRegistry& operator=(const IModelLoadersRegistry& other);

    // Appends a format; duplicates are kept.
    virtual void RegisterLoader(const sModelFormatInfo& info) = 0;
    // In registration order.
    virtual const QList<sModelFormatInfo>& GetLoaders() = 0;
    // The file's suffix equals, in any case, an extension of a registered format. With askLoader the matching reader
    // is also made and must accept the file (IModelLoader::CanLoad, with a context for that file). A registered id
    // whose object is not an IModelLoader throws CastException
    // "Can't cast model loader object (id = '%1') to IModelLoader interface"; an unknown id, FactoryException.
    virtual bool IsSupported(const QString& fileName, bool askLoader) = 0;
    // Makes the registered readers in registration order and returns the first that accepts the file; the caller
    // owns it, the others are deleted. None throws UnsupportedFormatException
    // "The format is unknown, can't find a parser for it."; casts fail as in IsSupported.
    virtual IModelLoader* CreateLoader(const QString& fileName) = 0;
};
