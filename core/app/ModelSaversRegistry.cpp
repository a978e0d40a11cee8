/*
 * Keeps the registered export formats in two lists and picks a writer by file suffix alone.
 * IsSupported and CreateSaver share FindFormat, so they agree on which files have a format, though
 * creation can still throw when the factory's object is not a saver.
 */
#include "app/ModelSaversRegistry.h"

#include "Exceptions.h"
#include "IModelSaver.h"
#include "IObjectsFactory.h"
#include "Loggers.h"

#include <QFileInfo>

ModelSaversRegistry::ModelSaversRegistry(IObjectsFactory* factory) : m_pFactory(factory) {}

ModelSaversRegistry::~ModelSaversRegistry() = default;

void ModelSaversRegistry::RegisterSaver(const sModelFormatInfo& info, quint8 list)
{
    // The number indexes a two-element array, so it is checked before use; being unsigned, it
    // needs no lower bound.
    if (list > GeometryExportFormats) {
        LogWarning() << "Model saver" << info.id << "registered in the unknown list" << QString::number(list)
                     << "is ignored";
        return;
    }
    m_lSavers[list].append(info);
}

const QList<sModelFormatInfo>& ModelSaversRegistry::GetSavers(quint8 list)
{
    // The method returns a reference, so the empty list must outlive the call.
    static const QList<sModelFormatInfo> noSavers;
    return list > GeometryExportFormats ? noSavers : m_lSavers[list];
}

bool ModelSaversRegistry::IsSupported(const QString& fileName)
{
    return FindFormat(fileName) != nullptr;
}

IModelSaver* ModelSaversRegistry::CreateSaver(const QString& fileName)
{
    const sModelFormatInfo* format = FindFormat(fileName);
    if (!format)
        throw UnsupportedFormatException(QStringLiteral("The format is unknown, can't find a saver for it."));

    auto* object = static_cast<QObject*>(m_pFactory->Create(format->id));
    if (auto* writer = qobject_cast<IModelSaver*>(object))
        return writer;
    // Reached when the object lacks the interface; it is deleted here because the exception leaves
    // nobody else holding it.
    delete object;
    throw CastException(
        QStringLiteral("Can't cast model saver object (id = '%1') to IModelSaver interface").arg(format->id));
}

const sModelFormatInfo* ModelSaversRegistry::FindFormat(const QString& fileName) const
{
    const QString suffix = QFileInfo(fileName).suffix();
    for (const QList<sModelFormatInfo>& formats : m_lSavers) {
        for (const sModelFormatInfo& format : formats) {
            for (const QString& extension : format.extensions) {
                // Case is ignored and the first match wins, so a suffix registered twice resolves
                // to the earlier entry.
                if (extension.compare(suffix, Qt::CaseInsensitive) == 0)
                    return &format;
            }
        }
    }
    return nullptr;
}
