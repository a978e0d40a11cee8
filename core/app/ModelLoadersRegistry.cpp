/*
 * Keeps the registered formats in order and picks a reader for a file. A suffix match alone can
 * answer IsSupported, while CreateLoader relies on each reader's own CanLoad. Both build the same
 * probe context and make readers through the factory, which must therefore know the id of each
 * format it is asked for.
 */
#include "app/ModelLoadersRegistry.h"

#include "Exceptions.h"
#include "IModelLoader.h"
#include "IObjectsFactory.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

static sModelLoadingContext ProbeContext(const QString& fileName)
{
    sModelLoadingContext context;
    context.fileName = fileName;
    context.folder = QDir::toNativeSeparators(QFileInfo(fileName).absolutePath());
    context.replaceScene = true;
    context.reportProgress = false;
    context.version = 0xFFFF;
    return context;
}

// An object of another class is deleted before the throw, so a wrong registration leaks nothing.
static std::unique_ptr<IModelLoader> CreateReader(IObjectsFactory& factory, const QString& id)
{
    // The factory returns an untyped pointer, so the object must really be a QObject before
    // qobject_cast can test for the interface.
    auto* object = static_cast<QObject*>(factory.Create(id));
    auto* reader = qobject_cast<IModelLoader*>(object);
    if (!reader) {
        delete object;
        throw CastException(
            QStringLiteral("Can't cast model loader object (id = '%1') to IModelLoader interface").arg(id));
    }
    return std::unique_ptr<IModelLoader>(reader);
}

ModelLoadersRegistry::ModelLoadersRegistry(IObjectsFactory* factory) : m_pFactory(factory) {}

ModelLoadersRegistry::~ModelLoadersRegistry() = default;

void ModelLoadersRegistry::RegisterLoader(const sModelFormatInfo& info)
{
    m_lLoaders.append(info);
}

const QList<sModelFormatInfo>& ModelLoadersRegistry::GetLoaders()
{
    return m_lLoaders;
}

bool ModelLoadersRegistry::IsSupported(const QString& fileName, bool askLoader)
{
    // Only the part after the last dot counts: "house.old.OBJ" gives "OBJ", which matches a
    // registered "obj" but not ".obj".
    const QString suffix = QFileInfo(fileName).suffix();
    const sModelLoadingContext context = ProbeContext(fileName);
    for (const sModelFormatInfo& format : qAsConst(m_lLoaders)) {
        for (const QString& extension : format.extensions) {
            if (extension.compare(suffix, Qt::CaseInsensitive) != 0)
                continue;
            // Without askLoader no reader is created. With it, a refusal doesn't end the search,
            // as a later format may share the suffix.
            if (!askLoader || CreateReader(*m_pFactory, format.id)->CanLoad(context))
                return true;
        }
    }
    return false;
}

IModelLoader* ModelLoadersRegistry::CreateLoader(const QString& fileName)
{
    const sModelLoadingContext context = ProbeContext(fileName);
    // Every reader is asked, whatever its extensions: a plug-in may read files under another suffix.
    for (const sModelFormatInfo& format : qAsConst(m_lLoaders)) {
        // A reader that refuses is deleted at the end of its turn; the first that accepts is
        // released to the caller, so registration order decides between several.
        std::unique_ptr<IModelLoader> reader = CreateReader(*m_pFactory, format.id);
        if (reader->CanLoad(context))
            return reader.release();
    }
    throw UnsupportedFormatException(QStringLiteral("The format is unknown, can't find a parser for it."));
}
