/*
 * Builds the services of the process, sends Qt's messages to their log and answers the context's
 * questions by passing them to those services or to the resource path helper. The constructor does
 * what needs no service: it installs the message handler and registers the metatypes and the class
 * keys of the native scene loader and saver. Init then makes the services in an order where later
 * ones receive pointers to earlier ones, and StartPlugins fills the two model registries. The
 * service getters return null until Init, and the pointers they give out end with the next Init or
 * with the destructor.
 */
#include "app/Application.h"

#include "app/AppLog.h"
#include "app/scenefile/VelmoraSceneLoader.h"
#include "app/scenefile/VelmoraSceneSaver.h"
#include "app/CoreInstance.h"
#include "app/GPUBlacklist.h"
#include "app/HardwareCheck.h"
#include "app/MainFactory.h"
#include "app/ModelLoadersRegistry.h"
#include "app/ModelSaversRegistry.h"
#include "OsDescription.h"
#include "app/Settings.h"
#include "export/web/WebPlayerScript.h"
#include "materials/ImageManager.h"
#include "materials/MaterialInformation.h"
#include "materials/SpectralWeights.h"
#include "scene/parameters/SceneInternalModification.h"

#include "ClassKeys.h"
#include "Exceptions.h"
#include "IImage.h"
#include "IModelSaversRegistry.h"
#include "ProductVersion.h"
#include "StandardLocations.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

// Filled by SetVersion with the major, minor and build numbers: 4, 2 and 17 give "4.2.17".
const char* const VersionText = "%1.%2.%3";
// Longest side of the thumbnail of a picture offered as a material.
constexpr int MaxThumbnailSide = 512;

// Every Qt message, from any thread, goes to the running application's log; none before the log exists or
// after it is gone.
void WriteMessageToLog(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Looked up for each message and not kept, so the handler holds no pointer that could outlive
    // the application or its log.
    QCoreApplication* application = QCoreApplication::instance();
    IApplicationContext* context = application ? qobject_cast<IApplicationContext*>(application) : nullptr;
    ILog* log = context ? context->GetLog() : nullptr;
    if (!log)
        return;
    switch (type) {
    case QtDebugMsg:
        log->WriteInformation(text);
        break;
    case QtWarningMsg:
        log->WriteWarning(text);
        break;
    case QtCriticalMsg:
        log->WriteError(text);
        break;
    case QtFatalMsg:
        log->WriteError(text);
        // WriteError flushes what it writes before it returns, so the entry is not lost to the
        // abort.
        std::abort();
    // Info messages are left out, although debug messages go to the log as information.
    case QtInfoMsg:
        break;
    }
}

} // namespace

Application::Application(int& argc, char** argv)
    : SingleApplication(argc, argv), m_resourcePaths(QDir(applicationDirPath()).absolutePath())
{
    qInstallMessageHandler(WriteMessageToLog);
    // Queued signal connections copy their arguments and look the types up by these names.
    qRegisterMetaType<eSceneInternalModification>("eSceneInternalModification");
    qRegisterMetaType<eLogType>("eLogType");
    RegisterClassKey<VelmoraSceneLoader>(VelmoraSceneLoader::GetClassKey());
    RegisterClassKey<VelmoraSceneSaver>(VelmoraSceneSaver::GetClassKey());
    InitSpectralTables();
}

Application::~Application()
{
    // Null when Init never ran. The entry has to be written before DeleteServices takes the log
    // away.
    if (m_pLog)
        m_pLog->WriteInformation(QStringLiteral("Application closed"));
    DeleteServices();
}

void Application::DeleteServices()
{
    // reset() clears the pointer before deleting the service.
    m_pSaversRegistry.reset();
    m_pLoadersRegistry.reset();
    m_pImageManager.reset();
    m_pSettings.reset();
    m_pLog.reset();
    m_pFactory.reset();
}

QString Application::CheckHardware()
{
    return CheckHardwareWithEmbree();
}

void Application::Init(eLoggingMode mode)
{
    // On a second call the old services must go first: assigning the new factory straight away
    // would delete the old one under an image manager and registries that still point to it.
    DeleteServices();
    m_pFactory = std::make_unique<MainFactory>();
    m_pLog = std::make_unique<AppLog>(mode);
    m_pSettings = std::make_unique<Settings>();
    // Read once, while the image manager is being made; with no value stored, monitoring is on.
    const bool monitorImages = m_pSettings->GetValue(QStringLiteral("monitorImagesOnDiskForChanges"), true).toBool();
    m_pImageManager = std::make_unique<ImageManager>(m_pFactory.get(), m_pLog.get(), monitorImages);
    m_pLoadersRegistry = std::make_unique<ModelLoadersRegistry>(m_pFactory.get());
    m_pSaversRegistry = std::make_unique<ModelSaversRegistry>(m_pFactory.get());
    // Comes after the log is made, which SetVersion writes to without a check.
    SetVersion();
    GPUBlacklist::Run(m_pSettings.get(), m_pLog.get());
}

void Application::SetVersion()
{
    const QString version =
        QString::fromLatin1(VersionText).arg(ProductVersionMajor).arg(ProductVersionMinor).arg(ProductVersionBuild);
    setApplicationName(QStringLiteral("Mivo"));
    setApplicationVersion(version);
    setOrganizationDomain(QStringLiteral("mivo3.com"));
    m_pLog->WriteInformation(
        QStringLiteral("Mivo %1, running on %2 %3").arg(version).arg(GetOsName()).arg(GetOsVersionDescription()));
    m_pLog->WriteInformation(QStringLiteral("Data location: %1").arg(StandartDataLocation()));
    m_pLog->WriteInformation(QStringLiteral("Desktop location: %1").arg(StandartDesktopLocation()));
    m_pLog->WriteInformation(QStringLiteral("Temp location: %1").arg(StandartTempLocation()));
}

void Application::StartPlugins()
{
    // The log is dereferenced here and activation hands this object out as the context, so the
    // services must exist already.
    m_pluginManager.LoadPlugins(*m_pLog);
    m_pluginManager.ActivateInContext(this);

    const QString description = QStringLiteral("Mivo Scene Files");
    const QStringList extensions{QStringLiteral("mivoScene")};
    m_pLoadersRegistry->RegisterLoader({QStringLiteral("models.loading.mivoScene"), description, extensions});
    m_pSaversRegistry->RegisterSaver({QStringLiteral("models.saving.mivoScene"), description, extensions},
                                     IModelSaversRegistry::SceneFormats);
}

IObjectsFactory* Application::GetMainFactory()
{
    return m_pFactory.get();
}

PluginManager& Application::GetPluginManager()
{
    return m_pluginManager;
}

IImageManager* Application::GetImageManager()
{
    return m_pImageManager.get();
}

IModelLoadersRegistry* Application::GetModelLoadersRegistry()
{
    return m_pLoadersRegistry.get();
}

IModelSaversRegistry* Application::GetModelSaversRegistry()
{
    return m_pSaversRegistry.get();
}

ILog* Application::GetLog()
{
    return m_pLog.get();
}

ISettings* Application::GetSettings()
{
    return m_pSettings.get();
}

QDir Application::GetResourcesFolder() const
{
    // The same folder that the constructor gives to m_resourcePaths.
    return QDir(QCoreApplication::applicationDirPath());
}

QString Application::GetShortResourcePath(const QString& path) const
{
    return m_resourcePaths.GetShortResourcePath(path);
}

QString Application::GetFullResourcePath(const QString& path) const
{
    return m_resourcePaths.GetFullResourcePath(path);
}

bool Application::IsInternalResource(const QString& path) const
{
    return m_resourcePaths.IsInternalResource(path);
}

QString Application::GetCorrectResourcePath(const QString& path, const QString& baseFolder) const
{
    return m_resourcePaths.GetCorrectResourcePath(path, baseFolder);
}

ICoreInstance* Application::CreateCoreInstance()
{
    // The caller owns the new document.
    return new CoreInstance(this);
}

QByteArray Application::GetCoreJS() const
{
    return LoadCoreJS(0);
}

// Tries the data as a material first and only then as a picture, so a material never reaches the
// picture decoder. For a picture only the thumbnail is set here; an exception while decoding or
// scaling leaves it null and does not reach the caller.
IApplicationContext::sMaterialInformation Application::LoadMaterialInformation(const QByteArray& data) const
{
    sMaterialInformation information;
    if (ReadMaterialInformation(data, information))
        return information;
    ImageManager* images = m_pImageManager.get();
    // There is no image manager before Init; the information then stays as ReadMaterialInformation
    // left it.
    if (!images)
        return information;
    try {
        const std::shared_ptr<IImage> picture = images->LoadImageFromMemory(data, false);
        if (!picture)
            return information;
        const int width = picture->GetWidth();
        const int height = picture->GetHeight();
        std::shared_ptr<IImage> thumbnail;
        // A picture that fits keeps its size and is only converted: 512 x 300 goes this way, 513 x
        // 300 is scaled down.
        if (width <= MaxThumbnailSide && height <= MaxThumbnailSide) {
            thumbnail = images->ConvertImage(picture, IImage::RGBA, IImage::Byte);
        } else {
            // The longer side becomes the limit, the other in proportion (integer arithmetic, at least 1).
            const int thumbnailWidth =
                width < height ? std::max(1, int(qint64(width) * MaxThumbnailSide / height)) : MaxThumbnailSide;
            // A 2000 x 1000 picture becomes 512 x 256 and a 1000 x 3000 one 170 x 512; for 4000 x
            // 2 the division gives 0, which is raised to 1. The products are formed in 64 bits so
            // that a very long side cannot overflow an int.
            const int thumbnailHeight =
                width < height ? MaxThumbnailSide : std::max(1, int(qint64(height) * MaxThumbnailSide / width));
            thumbnail = images->ResizeImage(picture, thumbnailWidth, thumbnailHeight, IImage::RGBA, IImage::Byte,
                                            IImageManager::Triangle);
        }
        information.thumbnail = images->ConvertToQImage(thumbnail);
    } catch (const Exception&) {
        // Logged by the image manager; the caller sees data that is neither.
        information.thumbnail = QImage();
    } catch (const std::exception&) {
        information.thumbnail = QImage();
    }
    return information;
}
