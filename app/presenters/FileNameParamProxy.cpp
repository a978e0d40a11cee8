/*
 * Links a file path parameter to the value its proxy caches: UpdateValue pulls the path from the
 * parameter, ApplyValue pushes an edited one into it, and openFileDialog sets a chosen path
 * directly on the parameter.
 */
#include "FileNameParamProxy.h"

#include "MainWindow.h"
#include "OpenDialog.h"

#include "IApplicationContext.h"

FileNameParamProxy::FileNameParamProxy(QString title, IFileNameParameter* parameter) : TypedParamProxy(std::move(title))
{
    // Attached in the constructor body, where virtual calls already reach this class's overrides.
    SetParameter(parameter);
}

void FileNameParamProxy::openFileDialog()
{
    if (!GetParameter())
        return;
    MainWindow* window = GetMainWindow();
    OpenDialog dialog(window, window ? window->GetFolderHistory() : std::weak_ptr<FolderHistory>());
    for (const sFileFilter& filter : GetParameter()->GetFileFilters())
        dialog.AddFormat(filter.description, filter.extensions);
    const IApplicationContext* context = RunningApplicationContext();
    const QString current = GetParameter()->GetValue();
    // Without a running application context the stored path is used as it stands.
    const QString start = context ? context->GetFullResourcePath(current) : current;
    const QString chosen = dialog.GetOpenFileName(QStringLiteral("Please choose a file"), QString(), start);
    // The parameter may have gone while the dialog was open.
    if (!chosen.isEmpty() && GetParameter())
        GetParameter()->SetValue(chosen);
}

void FileNameParamProxy::UpdateValue()
{
    const IFileNameParameter* parameter = GetParameter();
    SetCachedValue(parameter ? parameter->GetValue() : QString());
}

void FileNameParamProxy::ApplyValue(const QVariant& value)
{
    // Dereferenced unchecked, so a parameter must be attached when this is called.
    GetParameter()->SetValue(value.toString());
}
