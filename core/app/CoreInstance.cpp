#include "app/CoreInstance.h"

#include "app/Application.h"
#include "app/MaterialCreator.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "materials/MaterialRenderState.h"
#include "scene/parameters/ValueConversions.h"
#include "scene/Scene.h"
#include "scene/SceneImportCommand.h"
#include "scene/SnapshotImpl.h"
#include "scene/parameters/SceneLockGuard.h"

#include "Exceptions.h"
#include "IImageManager.h"
#include "IModelLoader.h"
#include "IModelLoaderProgress.h"
#include "IModelLoaderSteps.h"
#include "IModelLoadersRegistry.h"
#include "IModelSaver.h"
#include "IModelSaversRegistry.h"
#include "Loggers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QUndoStack>

#include <chrono>

namespace {

// How long a wait on the application's thread lasts before it gives up, so that a stuck reader or writer
// cannot freeze the editor for good.
constexpr std::chrono::seconds WaitingBound{600};

const char* const UnknownError = "Unknown error";

QString NativeFolder(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

} // namespace

CoreInstance::CoreInstance(Application* application)
    : m_pApplication(application), m_pScene(std::make_unique<Scene>(application, this))
{
    if (IImageManager* imageManager = application ? application->GetImageManager() : nullptr) {
        // Direct: the lock must be held on the thread that replaces the pixels, while it does.
        connect(imageManager, &IImageManager::beforeImageUpdate, this, &CoreInstance::onBeforeImageUpdate,
                Qt::DirectConnection);
        connect(imageManager, &IImageManager::afterImageUpdate, this, &CoreInstance::onAfterImageUpdate,
                Qt::DirectConnection);
    }
}

CoreInstance::~CoreInstance()
{
    if (m_bLoading.load()) {
        LogWarning() << QStringLiteral("Loading is still running, let's wait");
        m_bLoadCancelled.store(true);
        WaitForWorker(m_bLoading, false);
        LogWarning() << QStringLiteral("Loading is done, can delete renderer now");
    }
    if (m_bSaving.load()) {
        LogWarning() << QStringLiteral("Saving is still running, let's wait");
        m_bSaveCancelled.store(true);
        WaitForWorker(m_bSaving, false);
        LogWarning() << QStringLiteral("Saving is done, can delete renderer now");
    }
    {
        // A worker that has just cleared its flag may still be inside EndWorker, holding the mutex.
        std::lock_guard<std::mutex> lock(m_workerMutex);
    }
    DropFinishedImports();
    m_pScene.reset();
}

// TODO: the document's renderer, once the renderer exists.
ICoreRenderer* CoreInstance::GetRenderer(float, bool)
{
    return nullptr;
}

IScene* CoreInstance::GetScene()
{
    return m_pScene.get();
}

Scene& CoreInstance::GetSceneImpl()
{
    return *m_pScene;
}

bool CoreInstance::LoadScene(const QString& fileName, const sLoadingOptions& options)
{
    Application* application = m_pApplication.data();
    if (!application)
        throw LogicException(QStringLiteral("The document has no application"));
    const QString path = application->GetFullResourcePath(fileName);
    RefuseWhileBusy(path);
    // A finished import not pushed yet goes first: once this thread holds the lock, its queued push would nest
    // into the hold before the worker takes it over.
    const bool onSceneThread = QThread::currentThread() == m_pScene->thread();
    if (onSceneThread)
        PushFinishedImports();
    LogInformation() << QStringLiteral("Core is about to") << QString::fromLatin1(options.load ? "load" : "import")
                     << QStringLiteral("scene: ") << path;
    IModelLoadersRegistry* registry = application->GetModelLoadersRegistry();
    if (!registry || !registry->IsSupported(path, true))
        throw LoadingException(QStringLiteral("Format is not supported"), path);

    sModelLoadingContext context;
    context.fileName = path;
    context.folder = NativeFolder(path);
    context.replaceScene = options.load;
    context.reportProgress = !options.wait;
    LogInformation() << QStringLiteral("Loading started");
    m_bLoaded.store(false);
    m_bLoadCancelled.store(false);
    m_bLoading.store(true);
    // Said before the worker starts, which may be done before this thread logs anything more.
    if (options.wait)
        LogInformation() << QStringLiteral("Waiting for the scene to be loaded...");
    // The worker takes this hold over; edits from other threads wait until the load ends.
    m_pScene->LockScene(SceneModificationStructure);
    QThreadPool::globalInstance()->start([this, context] {
        try {
            RunLoad(context);
        } catch (...) {
            // Only a receiver of the worker's signals can get here; the worker has handled its own errors.
            LogError() << QString::fromLatin1(UnknownError);
        }
        EndWorker(m_bLoading);
    });
    if (!options.wait)
        return true;

    if (!WaitForWorker(m_bLoading, true)) {
        LogWarning() << QStringLiteral("Waiting for the scene to be loaded timed out, cancelling");
        m_bLoadCancelled.store(true);
        return false;
    }
    // The queued call would come only after this returns.
    if (onSceneThread)
        PushFinishedImports();
    return m_bLoaded.load();
}

void CoreInstance::RunLoad(sModelLoadingContext context)
{
    if (context.reportProgress)
        emit beginProgress(QStringLiteral("Loading file"));
    bool adopted = false;
    bool applied = false;
    bool failed = true;
    QString error;
    std::unique_ptr<SceneImportCommand> import;
    try {
        adopted = m_pScene->AdoptSceneLock();
        if (!adopted)
            throw LogicException(QStringLiteral("The load did not receive the scene's lock"));
        ReadFile(context, applied, import);
        failed = false;
    } catch (const Exception& exception) {
        error = exception.GetErrorText();
    } catch (const std::exception& exception) {
        error = QString::fromLocal8Bit(exception.what());
    } catch (...) {
        error = QString::fromLatin1(UnknownError);
    }

    const bool cancelled = !failed && m_bLoadCancelled.load();
    // What was read stays, but a save must not overwrite the file with it.
    if ((failed || cancelled) && applied && context.replaceScene)
        SetFileName(QString());
    if (failed) {
        LogError() << error;
    } else {
        emit updateProgress(1.0f);
    }
    if (context.reportProgress)
        emit endProgress();
    if (cancelled)
        LogWarning() << QStringLiteral("Loading has been canceled, file has not been loaded");
    else if (!failed)
        LogInformation() << QStringLiteral("Loading is done");
    m_bLoaded.store(!failed && !cancelled);

    // What was read stays after an error or a cancel too, undoable as one step.
    if (import)
        PostImportPush(std::move(import));
    if (adopted) {
        try {
            m_pScene->UnlockScene(SceneModificationStructure);
        } catch (...) {
            LogError() << QStringLiteral("Unlocking the scene after loading failed");
        }
    }
    if (failed)
        emit sceneLoadingError(error);
    else if (cancelled)
        emit sceneLoadingError(QString());
    else
        emit sceneLoadingDone();
}

void CoreInstance::ReadFile(sModelLoadingContext& context, bool& applied, std::unique_ptr<SceneImportCommand>& import)
{
    IModelLoadersRegistry* registry = m_pApplication ? m_pApplication->GetModelLoadersRegistry() : nullptr;
    if (!registry)
        throw LogicException(QStringLiteral("The document has no model loader registry"));
    const std::unique_ptr<IModelLoader> reader(registry->CreateLoader(context.fileName));
    auto* oneCall = qobject_cast<IModelLoaderProgress*>(reader.get());
    auto* steps = oneCall ? nullptr : qobject_cast<IModelLoaderSteps*>(reader.get());
    // Until the check has passed the document is untouched, so a refused file costs nothing.
    if (steps)
        steps->Check(context);
    if (m_bLoadCancelled.load())
        return;

    applied = true;
    if (context.replaceScene) {
        DropFinishedImports();
        SetFileName(context.fileName);
        m_pScene->Clear();
    } else {
        import = std::make_unique<SceneImportCommand>(m_pScene.get(), &m_pScene->GetRoot());
    }
    MaterialCreator creator(m_pScene->GetMaterialManager());
    if (oneCall) {
        oneCall->Load(context, m_pScene.get(), &creator, this);
    } else if (steps) {
        steps->Open(context, m_pScene.get());
        const int count = steps->GetStepsCount();
        for (int index = 0; index < count && !m_bLoadCancelled.load(); ++index) {
            steps->DoStep(context, index, &creator);
            emit updateProgress(float(index) / float(count));
        }
    }
    m_pScene->FinishLoading(reader->NeedsCameraFit(), !context.replaceScene);
    NotifyMaterialListChanged(m_pScene->GetMaterialManager());
}

void CoreInstance::PostImportPush(std::unique_ptr<SceneImportCommand> import)
{
    // Recorded while nothing else can change the lists; an edit waiting for the lock may take some of the
    // content before the push, which then leaves it out.
    import->RecordAddedElements();
    {
        std::lock_guard<std::mutex> lock(m_importMutex);
        m_finishedImports.push_back(std::move(import));
    }
    QMetaObject::invokeMethod(
        m_pScene.get(), [this] { PushFinishedImports(); }, Qt::QueuedConnection);
}

void CoreInstance::PushFinishedImports()
{
    try {
        {
            std::lock_guard<std::mutex> lock(m_importMutex);
            if (m_finishedImports.empty())
                return;
        }
        // The worker hands the step over before its unlock refreshes the tree: the push waits for that, and a
        // load started meanwhile cannot empty the document under it.
        SceneLockGuard hold(m_pScene.get(), SceneModificationReadOnly);
        std::vector<std::unique_ptr<SceneImportCommand>> imports;
        {
            std::lock_guard<std::mutex> lock(m_importMutex);
            imports.swap(m_finishedImports);
        }
        for (std::unique_ptr<SceneImportCommand>& import : imports)
            m_pScene->GetUndoStack()->push(import.release());
        hold.Release();
    } catch (const Exception& exception) {
        LogError() << exception.GetErrorText();
    } catch (const std::exception& exception) {
        LogError() << QString::fromLocal8Bit(exception.what());
    } catch (...) {
        LogError() << QString::fromLatin1(UnknownError);
    }
}

void CoreInstance::DropFinishedImports()
{
    std::lock_guard<std::mutex> lock(m_importMutex);
    m_finishedImports.clear();
}

void CoreInstance::SaveScene(const QString& fileName, const sSavingOptions& options)
{
    RefuseWhileBusy(fileName);
    IModelSaversRegistry* registry = m_pApplication ? m_pApplication->GetModelSaversRegistry() : nullptr;
    if (!registry || !registry->IsSupported(fileName))
        throw LoadingException(QStringLiteral("Format is not supported"), fileName);
    LogInformation() << QStringLiteral("Start saving %1").arg(fileName);

    sModelSavingContext context;
    context.fileName = fileName;
    context.folder = NativeFolder(fileName);
    context.saveThumbnails = false;
    context.reportProgress = !options.wait;
    if (options.collectResources)
        context.resources = MakeUniqueFileNames(CollectUsedFiles());
    if (options.setFileName)
        SetFileName(fileName);

    m_bSaved.store(false);
    m_pSavingError = nullptr;
    m_bSaveCancelled.store(false);
    m_bSaving.store(true);
    if (options.wait)
        LogInformation() << QStringLiteral("Waiting for the scene to be saved...");
    // The writer reads the document on the worker: nothing may change it meanwhile, and the snapshots' stored
    // flags are brought up to date here, on the document's side.
    for (SnapshotImpl* snapshot : m_pScene->GetSnapshotManagerImpl().GetSnapshots())
        snapshot->UpdateFlags();
    m_pScene->LockScene(SceneModificationReadOnly);
    QThreadPool::globalInstance()->start([this, context] {
        try {
            RunSave(context);
        } catch (...) {
            LogError() << QString::fromLatin1(UnknownError);
        }
        EndWorker(m_bSaving);
    });
    if (!options.wait)
        return;

    if (!WaitForWorker(m_bSaving, true)) {
        LogWarning() << QStringLiteral("Waiting for the scene to be saved timed out, cancelling");
        m_bSaveCancelled.store(true);
        throw Exception(QStringLiteral("Saving timed out"));
    }
    if (!m_bSaved.load()) {
        if (m_pSavingError)
            std::rethrow_exception(m_pSavingError);
        throw Exception(QStringLiteral("Unable to save '%1'").arg(fileName));
    }
}

void CoreInstance::RunSave(sModelSavingContext context)
{
    if (context.reportProgress)
        emit beginProgress(QStringLiteral("Saving file"));
    bool adopted = false;
    bool failed = true;
    QString error;
    try {
        adopted = m_pScene->AdoptSceneLock();
        if (!adopted)
            throw LogicException(QStringLiteral("The save did not receive the scene's lock"));
        IModelSaversRegistry* registry = m_pApplication ? m_pApplication->GetModelSaversRegistry() : nullptr;
        if (!registry)
            throw LogicException(QStringLiteral("The document has no model saver registry"));
        const std::unique_ptr<IModelSaver> writer(registry->CreateSaver(context.fileName));
        connect(writer.get(), &IModelSaver::updateProgress, this, &CoreInstance::updateSaverProgress,
                Qt::DirectConnection);
        if (!writer->Save(context, m_pScene.get()))
            throw SceneSaverException(QStringLiteral("Unable to save '%1'").arg(context.fileName));
        failed = false;
    } catch (const Exception& exception) {
        error = exception.GetErrorText();
        m_pSavingError = std::current_exception();
    } catch (const std::exception& exception) {
        error = QString::fromLocal8Bit(exception.what());
        m_pSavingError = std::make_exception_ptr(Exception(error));
    } catch (...) {
        error = QString::fromLatin1(UnknownError);
        m_pSavingError = std::make_exception_ptr(Exception(error));
    }
    // The copies need no lock: the document is not read any more.
    if (adopted) {
        try {
            m_pScene->UnlockScene(SceneModificationReadOnly);
        } catch (...) {
            LogError() << QStringLiteral("Unlocking the scene after saving failed");
        }
    }
    if (failed) {
        LogError() << error;
        if (context.reportProgress)
            emit endProgress();
        emit sceneSavingError(error);
        return;
    }

    m_bSaved.store(true);
    QStringList copyErrors;
    if (!m_bSaveCancelled.load()) {
        emit updateProgress(0.9f);
        copyErrors = CopyResources(context);
    }
    emit updateProgress(1.0f);
    if (context.reportProgress)
        emit endProgress();
    if (!copyErrors.isEmpty()) {
        const QString text = copyErrors.join(QLatin1Char('\n'));
        m_pSavingError = std::make_exception_ptr(Exception(text));
        m_bSaved.store(false);
        emit sceneSavingError(text);
    } else if (m_bSaveCancelled.load()) {
        LogWarning() << QStringLiteral("Saving has been canceled, file has not been saved");
        emit sceneSavingError(QString());
    } else {
        LogInformation() << QStringLiteral("File has been saved");
        emit sceneSavingDone();
    }
}

QStringList CoreInstance::CopyResources(const sModelSavingContext& context)
{
    QStringList errors;
    for (auto entry = context.resources.cbegin(); entry != context.resources.cend(); ++entry) {
        if (m_bSaveCancelled.load())
            break;
        const QString target = QDir::toNativeSeparators(context.folder + QLatin1Char('/') + entry.value());
        LogInformation() << QStringLiteral("About to copy '%1' to '%2'").arg(entry.key(), target);
        const QString error = CopyResource(entry.key(), target);
        if (error.isEmpty()) {
            LogInformation() << QStringLiteral("  - OK");
        } else {
            LogError() << QStringLiteral("  - ERROR: %1").arg(error);
            errors.append(error);
        }
    }
    return errors;
}

QString CoreInstance::CopyResource(const QString& path, const QString& target)
{
    Application* application = m_pApplication.data();
    const QString source =
        application && application->IsInternalResource(path) ? application->GetFullResourcePath(path) : path;
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists())
        return QStringLiteral("Source file '%1' does not exist, so cannot be copied. Use Tools->Resource Manager in "
                              "the main menu to fix that.")
            .arg(source);
    const QFileInfo targetInfo(target);
    if (targetInfo.exists()) {
        // Deleting the target would delete the only copy.
        if (targetInfo.canonicalFilePath() == sourceInfo.canonicalFilePath())
            return QString();
        if (!QFile::remove(target))
            return QStringLiteral("File '%1' already exists and cannot be deleted for further overwriting.")
                .arg(target);
    }
    if (!QFile::copy(source, target))
        return QStringLiteral("Unable to copy file '%1' to '%2'.").arg(source, target);
    return QString();
}

QSet<QString> CoreInstance::CollectUsedFiles()
{
    QSet<QString> files;
    m_pScene->CollectUsedFiles(files);
    return files;
}

void CoreInstance::CancelProgress()
{
    LogWarning() << QStringLiteral("Cancelling current progress");
    if (m_bLoading.load())
        m_bLoadCancelled.store(true);
    if (m_bSaving.load())
        m_bSaveCancelled.store(true);
}

QString CoreInstance::GetFileName()
{
    std::lock_guard<std::mutex> lock(m_fileNameMutex);
    return m_sFileName;
}

void CoreInstance::SetFileName(const QString& fileName)
{
    std::lock_guard<std::mutex> lock(m_fileNameMutex);
    m_sFileName = fileName;
}

// TODO: the web export, once the exporter exists.
QVariantMap CoreInstance::ExportWeb(const QByteArray&, const sExportOptions&)
{
    LogError() << QStringLiteral("Export is not available yet");
    return QVariantMap();
}

// TODO: the glTF export, once the exporter exists.
sExportDataGLB CoreInstance::ExportGLB(const sExportOptions&)
{
    LogError() << QStringLiteral("Export is not available yet");
    return sExportDataGLB();
}

bool CoreInstance::IsLoading()
{
    return m_bLoading.load();
}

bool CoreInstance::IsSaving() const
{
    return m_bSaving.load();
}

bool CoreInstance::IsLoadCancelled() const
{
    return m_bLoadCancelled.load();
}

// TODO: render through the document's renderer, once it exists.
void CoreInstance::RenderToImage(std::shared_ptr<IImage>) {}

bool CoreInstance::OnProgress(float progress)
{
    emit updateProgress(progress);
    return !m_bLoadCancelled.load();
}

void CoreInstance::updateSaverProgress(float progress)
{
    LogInformation() << QString::asprintf("Saving: %.1f%%", double(progress) * 90.0);
    emit updateProgress(progress * 0.9f);
}

void CoreInstance::updateExportProgress(float progress)
{
    emit exportProgress(progress);
}

void CoreInstance::onBeforeImageUpdate(const QString&)
{
    m_pScene->LockScene(SceneModificationImages);
}

void CoreInstance::onAfterImageUpdate(const QString&)
{
    m_pScene->UnlockScene(SceneModificationImages);
}

bool CoreInstance::WaitForWorker(const std::atomic<bool>& running, bool bounded)
{
    const auto ended = [&running] { return !running.load(); };
    std::unique_lock<std::mutex> lock(m_workerMutex);
    const QCoreApplication* application = QCoreApplication::instance();
    if (bounded && application && QThread::currentThread() == application->thread())
        return m_workerEnded.wait_for(lock, WaitingBound, ended);
    m_workerEnded.wait(lock, ended);
    return true;
}

void CoreInstance::EndWorker(std::atomic<bool>& running)
{
    // Notified under the mutex: a destructor woken by it cannot get past the wait before this returns.
    std::lock_guard<std::mutex> lock(m_workerMutex);
    running.store(false);
    m_workerEnded.notify_all();
}

void CoreInstance::RefuseWhileBusy(const QString& fileName) const
{
    if (m_bLoading.load() || m_bSaving.load())
        throw LoadingException(QStringLiteral("Another load or save is in progress"), fileName);
}
