/*
 * Keeps one file path in the application's short form and converts it where it enters or leaves.
 * Both setters normalize their input before comparing it, GetPathToSave turns the stored path into
 * a reference for the document, and ReadXml resolves such a reference again. SetValue changes
 * m_sPath through an undo command, while SetValueNoUndo and ReadXml assign it directly.
 */
#include "scene/parameters/FileNameParameterImpl.h"

#include "scene/parameters/SetParameterCommand.h"
#include "scene/parameters/ValueConversions.h"

#include "IApplicationContext.h"
#include "IModelLoader.h"
#include "IModelSaver.h"
#include "PathUtils.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The path is made full before it is shortened, so full, relative and already short input all take
// the same two steps.
QString ShortResourcePath(const QString& path)
{
    IApplicationContext* context = RunningApplicationContext();
    return context ? context->GetShortResourcePath(context->GetFullResourcePath(path)) : path;
}

} // namespace

FileNameParameterImpl::FileNameParameterImpl(const QVector<sFileFilter>& filters, int id, IParameterOwner* owner)
    : ParameterImplBase(id, owner), m_filters(filters)
{
}

QVector<sFileFilter> FileNameParameterImpl::GetFileFilters() const
{
    return m_filters;
}

const QString& FileNameParameterImpl::GetValue() const
{
    return m_sPath;
}

void FileNameParameterImpl::SetValue(const QString& path)
{
    const QString normalized = ShortResourcePath(path);
    // The comparison comes after normalizing: another spelling that yields the stored text pushes
    // no command.
    if (normalized == m_sPath)
        return;
    // m_sPath is still the old path here; the command writes the new one through the pointer when
    // its redo runs.
    PushCommand(new SetParameterCommand<FileNameParameterImpl, QString>(this, SceneOfOwner(GetOwner()), GetId(),
                                                                        &m_sPath, m_sPath, normalized));
}

void FileNameParameterImpl::SetValueNoUndo(const QString& path)
{
    const QString normalized = ShortResourcePath(path);
    if (normalized == m_sPath)
        return;
    m_sPath = normalized;
    emit changed();
}

QString FileNameParameterImpl::GetPathToSave(const sModelSavingContext& context) const
{
    if (m_sPath.isEmpty())
        return QString();
    // The map is searched with the stored short form, and before the other cases, so a collected
    // file gets its new name even if it would also count as an internal resource.
    const auto collected = context.resources.constFind(m_sPath);
    if (collected != context.resources.constEnd())
        return collected.value();
    IApplicationContext* application = RunningApplicationContext();
    if (application && application->IsInternalResource(m_sPath))
        return QDir::toNativeSeparators(m_sPath);
    return GetRelativePath(context.folder, m_sPath);
}

bool FileNameParameterImpl::ReadXml(const QDomNode& parent, const char* name, const sModelLoadingContext& context)
{
    // A missing element leaves m_sPath as it was, and that earlier path is what gets resolved
    // next.
    const bool found = ReadXmlString(m_sPath, parent, name);
    if (IApplicationContext* application = RunningApplicationContext())
        m_sPath = application->GetCorrectResourcePath(m_sPath, context.folder);
    return found;
}

void FileNameParameterImpl::WriteXml(QDomDocument& document, QDomNode& parent, const char* name,
                                     const sModelSavingContext& context) const
{
    const QString path = GetPathToSave(context);
    // Without an element, a later ReadXml returns false and starts from the path the parameter
    // already holds.
    if (!path.isEmpty())
        WriteXmlString(document, parent, name, path);
}
