#pragma once

#include "SharedGlobal.h"

// sModelFormatInfo
#include "IModelLoadersRegistry.h"

#include <QList>
#include <QString>
#include <QtGlobal>

class IModelSaver;

// The writers by file suffix, in two lists; the application owns the registry. Registration happens at start-up;
// lookups may come from any thread afterwards.
class SHARED_EXPORT IModelSaversRegistry
{
protected:
    // Declared first to take the first virtual slot; protected because the application owns the registry.
    virtual ~IModelSaversRegistry();

public:
    // The lists; no other value is valid.
    static constexpr quint8 SceneFormats = 0;          // the native scene writer
    static constexpr quint8 GeometryExportFormats = 1; // writers that model plug-ins register

    // No data: copying copies nothing.
    IModelSaversRegistry();
    IModelSaversRegistry(const IModelSaversRegistry& other);
    IModelSaversRegistry& operator=(const IModelSaversRegistry& other);

    // Appends the format to list 0 or 1; duplicates are kept.
    virtual void RegisterSaver(const sModelFormatInfo& info, quint8 list) = 0;
    // One list, in registration order.
    virtual const QList<sModelFormatInfo>& GetSavers(quint8 list) = 0;
    // The file's suffix equals, in any case, an extension of a format in either list.
    virtual bool IsSupported(const QString& fileName) = 0;
    // Makes the writer of the first format with the file's extension, list 0 searched before list 1; the caller owns
    // it. None throws UnsupportedFormatException "The format is unknown, can't find a saver for it."; an object that
    // is not an IModelSaver throws CastException "Can't cast model saver object (id = '%1') to IModelSaver interface";
    // an unknown id, FactoryException.
    virtual IModelSaver* CreateSaver(const QString& fileName) = 0;
};
