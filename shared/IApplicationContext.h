#pragma once

#include <QByteArray>
#include <QDir>
#include <QCoreApplication>
#include <QImage>
#include <QObject>
#include <QString>

class ICoreInstance;
class IImageManager;
class ILog;
class IModelLoadersRegistry;
class IModelSaversRegistry;
class ISettings;

// The services of the application object, which owns every service it hands out. Library code reaches it from the
// running application by its interface id (qobject_cast<IApplicationContext*>(QCoreApplication::instance())); a
// plug-in receives it in IPlugin::ActivateInContext. The getters give null before the application is initialised.
// The getters and the resource-path functions may be called from any thread.
class IApplicationContext
{
public:
    // What LoadMaterialInformation reads from material file contents.
    struct sMaterialInformation
    {
        QString name;
        QString guid;     // the GUID text
        QImage thumbnail; // null when there is none
    };

    virtual ~IApplicationContext() = default;

    virtual IImageManager* GetImageManager() = 0;
    virtual IModelLoadersRegistry* GetModelLoadersRegistry() = 0;
    virtual IModelSaversRegistry* GetModelSaversRegistry() = 0;
    virtual ILog* GetLog() = 0;
    virtual ISettings* GetSettings() = 0;
    // The running program's folder, which holds the library ("Library") and the other resources.
    virtual QDir GetResourcesFolder() const = 0;
    // A path inside the resources folder becomes "mivo:///" and the relative path with "/" separators; any other
    // path comes back unchanged.
    virtual QString GetShortResourcePath(const QString& path) const = 0;
    // A "file://" URL becomes a local path; the library-scheme ("mivo:///", "mivo://" and backslash forms) and
    // resource forms become paths in the resources folder, old library paths mapped to their new places; native
    // separators. Any other path comes back unchanged.
    virtual QString GetFullResourcePath(const QString& path) const = 0;
    // The path lies in the resources folder or is written in the library-scheme or Qt-resource (":/") form.
    virtual bool IsInternalResource(const QString& path) const = 0;
    // An internal resource gives the short form of its full path; any other path gives
    // TryToFindFileOptimistic(path, baseFolder). Readers pass every file reference they read through it.
    virtual QString GetCorrectResourcePath(const QString& path, const QString& baseFolder) const = 0;
    // A new document core with an empty scene; the caller owns it. GUI thread.
    virtual ICoreInstance* CreateCoreInstance() = 0;
    // The web player script with its version and year placeholders filled.
    virtual QByteArray GetCoreJS() const = 0;
    // Name, GUID and thumbnail from material file contents; for picture data only a thumbnail, at most 512 pixels
    // on its longer side; all empty when the data is neither.
    virtual sMaterialInformation LoadMaterialInformation(const QByteArray& data) const = 0;
};

Q_DECLARE_INTERFACE(IApplicationContext, "com.mivo3.IApplicationContext")

// The context the application object answers with; null outside an application (tools, tests without one).
inline IApplicationContext* RunningApplicationContext()
{
    return qobject_cast<IApplicationContext*>(QCoreApplication::instance());
}

// The running application's image manager, or null.
inline IImageManager* RunningImageManager()
{
    IApplicationContext* context = RunningApplicationContext();
    return context ? context->GetImageManager() : nullptr;
}
