/*
 * Holds one document: its scene, its renderer and the two background jobs that load and save it.
 * LoadScene and SaveScene check the request on the caller's thread and start a job that works
 * under the scene's lock; the caller either waits for the outcome or gets it by signals. RunLoad
 * and RunSave are the workers' side: they read or write, release the document, then signal. A
 * finished import passes through a list guarded by a mutex to the scene's thread, which puts it on
 * the undo stack. The exports run on the calling thread without a job.
 */
#include "app/CoreInstance.h"

#include "app/Application.h"
#include "app/MaterialCreator.h"
#include "app/ResourceCopies.h"
#include "app/scenefile/SceneFileExceptions.h"
#include "export/gltf/GLBExporter.h"
#include "export/web/WebExporter.h"
#include "materials/MaterialRenderState.h"
#include "render/viewport/CoreRenderer.h"
#include "scene/Scene.h"
#include "scene/commands/SceneImportCommand.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/parameters/SceneLockGuard.h"

#include "Exceptions.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IModelLoader.h"
#include "IModelLoaderProgress.h"
#include "IModelLoaderSteps.h"
#include "IModelLoadersRegistry.h"
#include "IModelSaver.h"
#include "IModelSaversRegistry.h"
#include "Loggers.h"
#include "ThreadCalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUndoStack>

#include <cstring>

namespace {

const char* const UnknownError = "Unknown error";

// A relative path is resolved against the current directory, so the folder put into a loading or
// saving context is absolute.
QString NativeFolder(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

} // namespace

CoreInstance::CoreInstance(Application* application)
    : m_pApplication(application), m_pScene(std::make_unique<Scene>(application, this))
{
    // Without an application there is no image manager to follow, and the scene is then not locked
    // for image updates.
    if (IImageManager* imageManager = application ? application->GetImageManager() : nullptr) {
        // Direct: the lock must be held on the thread that replaces the pixels, while it does.
        connect(imageManager, &IImageManager::beforeImageUpdate, this, &CoreInstance::onBeforeImageUpdate,
                Qt::DirectConnection);
        connect(imageManager, &IImageManager::afterImageUpdate, this, &CoreInstance::onAfterImageUpdate,
                Qt::DirectConnection);
    }
}

// Both jobs are stopped first, since their workers use the scene, the renderer and this object.
// Cancel only asks: a load read in steps, for example, looks for it between two steps, so the wait
// lasts at least until the step in progress ends.
CoreInstance::~CoreInstance()
{
    if (m_loadJob.IsRunning()) {
        LogWarning() << QStringLiteral("Loading is still running, let's wait");
        m_loadJob.Cancel();
        m_loadJob.Wait(false);
        LogWarning() << QStringLiteral("Loading is done, can delete renderer now");
    }
    if (m_saveJob.IsRunning()) {
        LogWarning() << QStringLiteral("Saving is still running, let's wait");
        m_saveJob.Cancel();
        m_saveJob.Wait(false);
        LogWarning() << QStringLiteral("Saving is done, can delete renderer now");
    }
    // The waiting import steps were made with a pointer to the scene, so they go while it still
    // exists.
    DropFinishedImports();
    // Detach waits for a frame or picture in progress; the scene's drawables then queue their GL names on the
    // renderer's context, which the renderer releases last.
    m_pLoadRenderer.store(nullptr);
    if (m_pRenderer)
        m_pRenderer->Detach();
    m_pScene->SetRenderer(nullptr);
    m_pScene.reset();
    m_pRenderer.reset();
}

// The renderer is made by the first call; later calls return it and ignore their pixel ratio and
// mode. The second, atomic pointer is for the load worker, which can then look for a renderer
// while this thread is still making one.
ICoreRenderer* CoreInstance::GetRenderer(float devicePixelRatio, bool materialPreview)
{
    if (!m_pRenderer) {
        const auto mode = materialPreview ? eRendererMode::MaterialPreview : eRendererMode::DocumentViewport;
        m_pRenderer = std::make_unique<CoreRenderer>(this, m_pScene.get(), devicePixelRatio, int(mode));
        m_pScene->SetRenderer(m_pRenderer.get());
        m_pLoadRenderer.store(m_pRenderer.get());
    }
    return m_pRenderer.get();
}

IScene* CoreInstance::GetScene()
{
    return m_pScene.get();
}

Scene& CoreInstance::GetSceneImpl()
{
    return *m_pScene;
}

// Refuses a busy document or an unsupported format with an exception, then starts the worker.
// Without wait, true means only that the load has started. With wait, true means the file was read
// to the end, and false covers an error, a cancel and a timeout alike; the reason for an error
// goes to the log and to sceneLoadingError.
bool CoreInstance::LoadScene(const QString& fileName, const sLoadingOptions& options)
{
    Application* application = m_pApplication.data();
    if (!application)
        throw LogicException(QStringLiteral("The document has no application"));
    const QString path = application->GetFullResourcePath(fileName);
    RefuseWhileBusy(path);
    // A finished import not pushed yet goes first: once the load holds the document, its queued push would wait
    // for the whole load.
    const bool onSceneThread = QThread::currentThread() == m_pScene->thread();
    // The undo stack is changed on the scene's thread only, so a call from another thread leaves
    // the push to the queued call.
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
    // A waiting caller causes no beginProgress and endProgress; updateProgress is emitted in both
    // cases.
    context.reportProgress = !options.wait;
    LogInformation() << QStringLiteral("Loading started");
    // Cleared before the start, because afterwards it could overwrite the result of a worker that
    // is already done.
    m_bLoaded.store(false);
    // Said before the worker starts, which may be done before this thread logs anything more.
    if (options.wait)
        LogInformation() << QStringLiteral("Waiting for the scene to be loaded...");
    // The context is copied into the call, since without wait this function returns while the
    // worker still needs it.
    m_loadJob.Start(SceneModificationStructure, [this, context] { RunLoad(context); });
    if (!options.wait)
        return true;

    if (!m_loadJob.Wait(true)) {
        LogWarning() << QStringLiteral("Waiting for the scene to be loaded timed out, cancelling");
        // The worker may still be running when false is returned; until it ends, further loads and
        // saves are refused.
        m_loadJob.Cancel();
        return false;
    }
    // The queued call would come only after this returns.
    if (onSceneThread)
        PushFinishedImports();
    return m_bLoaded.load();
}

// The body of the load worker. Whatever the reader throws ends here as an error text, a log entry
// and sceneLoadingError; a cancel gives the same signal with an empty text. ReadFile fills in
// "applied" and "import" through references, not as a result, so both are right even when it
// throws halfway.
void CoreInstance::RunLoad(sModelLoadingContext context)
{
    if (context.reportProgress)
        emit beginProgress(QStringLiteral("Loading file"));
    bool applied = false;
    bool failed = true;
    QString error;
    std::unique_ptr<SceneImportCommand> import;
    try {
        // Checked first, because everything below changes the scene and relies on the lock.
        if (!m_loadJob.HoldsDocument())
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

    // A failure outweighs a cancel, so the receiver gets the error text and not the empty one.
    const bool cancelled = !failed && m_loadJob.IsCancelled();
    // The check refuses a damaged file before the document changes; a load that fails later all the same leaves
    // an empty document, and a cancelled one what was read, untitled either way, so that no save overwrites the
    // file with part of it.
    if ((failed || cancelled) && applied && context.replaceScene) {
        SetFileName(QString());
        if (failed)
            ClearAfterFailedLoad();
    }
    if (failed) {
        LogError() << error;
    } else {
        // Sent after a cancel too, so a progress display reaches its end either way.
        emit updateProgress(1.0f);
    }
    if (context.reportProgress)
        emit endProgress();
    if (cancelled)
        LogWarning() << QStringLiteral("Loading has been canceled, file has not been loaded");
    else if (!failed)
        LogInformation() << QStringLiteral("Loading is done");
    // Stored before the release and the signals, so that a waiting LoadScene or a slot called
    // directly finds the final value.
    m_bLoaded.store(!failed && !cancelled);

    // What was read stays after an error or a cancel too, undoable as one step.
    if (import)
        PostImportPush(std::move(import));
    // Released before the signals, so a receiver that needs the scene's lock does not have to wait
    // for this worker.
    m_loadJob.ReleaseDocument();
    if (failed)
        emit sceneLoadingError(error);
    else if (cancelled)
        emit sceneLoadingError(QString());
    else
        emit sceneLoadingDone();
}

// Runs on the worker under the scene's lock. One kind of reader loads in a single call and reports
// through OnProgress; the other is checked, opened and then driven step by step from here.
// "applied" becomes true just before the first change, so after an exception RunLoad knows whether
// the document is still as it was.
void CoreInstance::ReadFile(sModelLoadingContext& context, bool& applied, std::unique_ptr<SceneImportCommand>& import)
{
    IModelLoadersRegistry* registry = m_pApplication ? m_pApplication->GetModelLoadersRegistry() : nullptr;
    if (!registry)
        throw LogicException(QStringLiteral("The document has no model loader registry"));
    const std::unique_ptr<IModelLoader> reader(registry->CreateLoader(context.fileName));
    auto* oneCall = qobject_cast<IModelLoaderProgress*>(reader.get());
    // A reader that offers both interfaces is used through the one-call form.
    auto* steps = oneCall ? nullptr : qobject_cast<IModelLoaderSteps*>(reader.get());
    // Until the check has passed the document is untouched, so a refused file costs nothing.
    if (steps)
        steps->Check(context);
    // A cancel seen by now costs nothing: "applied" is still false and no import exists, so
    // RunLoad leaves the document and its file name alone.
    if (m_loadJob.IsCancelled())
        return;

    applied = true;
    if (context.replaceScene) {
        // Steps can still wait here when the load was asked for from another thread than the
        // scene's. They refer to content that Clear is about to remove and must not reach the undo
        // stack.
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
        // The count is asked for once the file is open. The cancel is looked at before each step,
        // so after a cancel only the step in progress is completed.
        const int count = steps->GetStepsCount();
        for (int index = 0; index < count && !m_loadJob.IsCancelled(); ++index) {
            steps->DoStep(context, index, &creator);
            // With 4 steps this reports 0, 0.25, 0.5 and 0.75; RunLoad sends the final 1.
            emit updateProgress(float(index) / float(count));
        }
    }
    // Also reached when a cancel ended the loop, so a part of a file is finished in the same way
    // as a whole one.
    m_pScene->FinishLoading(reader->NeedsCameraFit(), !context.replaceScene);
    NotifyMaterialListChanged(m_pScene->GetMaterialManager());
    // Read from the atomic pointer, as the renderer may be made on another thread during the load;
    // null means there is none yet to restart.
    if (CoreRenderer* renderer = m_pLoadRenderer.load())
        renderer->ResetAccumulation();
}

// Catches for itself because RunLoad calls it outside its try block: an exception leaving here
// would end the worker before it released the document and sent its signals.
void CoreInstance::ClearAfterFailedLoad()
{
    try {
        m_pScene->Clear();
    } catch (const Exception& exception) {
        LogError() << exception.GetErrorText();
    } catch (const std::exception& exception) {
        LogError() << QString::fromLocal8Bit(exception.what());
    }
}

// The worker's half of the handover to the undo stack; PushFinishedImports is the other. The
// caller must still hold the scene's lock.
void CoreInstance::PostImportPush(std::unique_ptr<SceneImportCommand> import)
{
    // Recorded while nothing else can change the lists; an edit waiting for the lock may take some of the
    // content before the push, which then leaves it out.
    import->RecordAddedElements();
    {
        std::lock_guard<std::mutex> lock(m_importMutex);
        m_finishedImports.push_back(std::move(import));
    }
    // One call pushes all that the list holds when it runs, so a later call may find the list
    // empty and then does nothing.
    PostToThreadOf(m_pScene.get(), [this] { PushFinishedImports(); });
}

void CoreInstance::PushFinishedImports()
{
    try {
        {
            // The list is looked at twice: here, to return without asking for the scene's lock,
            // which could mean waiting for a whole load, and again under that lock, since it may
            // have changed meanwhile. The mutex is let go in between, so this thread never waits
            // for the scene while holding the list, which the load worker needs while it holds the
            // scene.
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
            // Swapped out so that the mutex is not held during the pushes, which run the commands'
            // own code.
            imports.swap(m_finishedImports);
        }
        // Pushed in the order the imports finished, so undo takes back the latest first. The stack
        // becomes the owner of each command and calls its redo during the push.
        for (std::unique_ptr<SceneImportCommand>& import : imports)
            m_pScene->GetUndoStack()->push(import.release());
        // Released inside the try block, where an exception from it would be logged like one from
        // a push.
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

// Runs like LoadScene, but a waiting caller learns of a failure by an exception, the worker's own
// where there is one. Without wait only the checks and the preparation can throw here, and the
// outcome comes with sceneSavingDone or sceneSavingError.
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
    if (options.collectResources) {
        // Maps each file the scene uses to the name of its copy in the target folder. The map is
        // settled before the worker starts, so the writer and CopyResources are given the same
        // names.
        context.resources = ChooseResourceNames(CollectUsedFiles(), context.folder,
                                                [this](const QString& path) { return ResourceSource(path); });
    }
    if (options.setFileName)
        SetFileName(fileName);

    // Both results of an earlier save are cleared before the start; otherwise its error could be
    // thrown again, or the new worker's result be overwritten.
    m_bSaved.store(false);
    m_pSavingError = nullptr;
    if (options.wait)
        LogInformation() << QStringLiteral("Waiting for the scene to be saved...");
    // The writer reads the document on the worker: nothing may change it meanwhile, and the snapshots' stored
    // flags are brought up to date here, on the document's side.
    UpdateSnapshotFlags();
    m_saveJob.Start(SceneModificationReadOnly, [this, context] { RunSave(context); });
    if (!options.wait)
        return;

    if (!m_saveJob.Wait(true)) {
        LogWarning() << QStringLiteral("Waiting for the scene to be saved timed out, cancelling");
        // As with a load, the worker may outlive the exception below, and the document stays busy
        // until it ends.
        m_saveJob.Cancel();
        throw Exception(QStringLiteral("Saving timed out"));
    }
    if (!m_bSaved.load()) {
        if (m_pSavingError)
            std::rethrow_exception(m_pSavingError);
        throw Exception(QStringLiteral("Unable to save '%1'").arg(fileName));
    }
}

// The body of the save worker, in two parts: the scene is written under the lock, then the chosen
// files are copied without it. The scene file can therefore be complete while the save is still
// reported as failed, when a copy did not succeed.
void CoreInstance::RunSave(sModelSavingContext context)
{
    if (context.reportProgress)
        emit beginProgress(QStringLiteral("Saving file"));
    bool failed = true;
    QString error;
    try {
        if (!m_saveJob.HoldsDocument())
            throw LogicException(QStringLiteral("The save did not receive the scene's lock"));
        IModelSaversRegistry* registry = m_pApplication ? m_pApplication->GetModelSaversRegistry() : nullptr;
        if (!registry)
            throw LogicException(QStringLiteral("The document has no model saver registry"));
        const std::unique_ptr<IModelSaver> writer(registry->CreateSaver(context.fileName));
        // Direct, so that the slot runs on this worker during Save. The writer's signals would
        // otherwise be queued to the document's thread and arrive only when its event loop runs.
        connect(writer.get(), &IModelSaver::updateProgress, this, &CoreInstance::updateSaverProgress,
                Qt::DirectConnection);
        if (!writer->Save(context, m_pScene.get()))
            throw SceneSaverException(QStringLiteral("Unable to save '%1'").arg(context.fileName));
        failed = false;
    } catch (const Exception& exception) {
        error = exception.GetErrorText();
        // Keeps the exact type, which SaveScene throws again on the waiting thread.
        m_pSavingError = std::current_exception();
    } catch (const std::exception& exception) {
        error = QString::fromLocal8Bit(exception.what());
        // Wrapped, so that a waiting caller of SaveScene has to expect only Exception and the
        // types derived from it.
        m_pSavingError = std::make_exception_ptr(Exception(error));
    } catch (...) {
        error = QString::fromLatin1(UnknownError);
        m_pSavingError = std::make_exception_ptr(Exception(error));
    }
    // The copies need no lock: the document is not read any more.
    m_saveJob.ReleaseDocument();
    if (failed) {
        LogError() << error;
        if (context.reportProgress)
            emit endProgress();
        emit sceneSavingError(error);
        return;
    }

    // Holds for the writing alone; a failed copy takes it back below.
    m_bSaved.store(true);
    QStringList copyErrors;
    if (!m_saveJob.IsCancelled()) {
        emit updateProgress(0.9f);
        copyErrors = CopyResources(context);
    }
    emit updateProgress(1.0f);
    if (context.reportProgress)
        emit endProgress();
    if (!copyErrors.isEmpty()) {
        // Failed copies are reported even if a cancel came during the copying, with one message to
        // a line.
        const QString text = copyErrors.join(QLatin1Char('\n'));
        m_pSavingError = std::make_exception_ptr(Exception(text));
        m_bSaved.store(false);
        emit sceneSavingError(text);
    } else if (m_saveJob.IsCancelled()) {
        LogWarning() << QStringLiteral("Saving has been canceled, file has not been saved");
        emit sceneSavingError(QString());
    } else {
        LogInformation() << QStringLiteral("File has been saved");
        emit sceneSavingDone();
    }
}

// Goes on after an error, so one missing file does not keep the others from being copied, and
// returns the error texts, none when all went well. A cancel takes effect before the next file;
// the copies already made stay.
QStringList CoreInstance::CopyResources(const sModelSavingContext& context)
{
    QStringList errors;
    for (auto entry = context.resources.cbegin(); entry != context.resources.cend(); ++entry) {
        if (m_saveJob.IsCancelled())
            break;
        const QString target = QDir::toNativeSeparators(context.folder + QLatin1Char('/') + entry.value());
        LogInformation() << QStringLiteral("About to copy '%1' to '%2'").arg(entry.key(), target);
        const QString error = CopyResourceFile(ResourceSource(entry.key()), target);
        if (error.isEmpty()) {
            LogInformation() << QStringLiteral("  - OK");
        } else {
            LogError() << QStringLiteral("  - ERROR: %1").arg(error);
            errors.append(error);
        }
    }
    return errors;
}

// Turns an internal resource path into its full path and returns any other path as it is, as it
// does with all paths once the application is gone. The names of the copies are chosen through
// this function and the copies are read through it, so both steps mean the same file.
QString CoreInstance::ResourceSource(const QString& path) const
{
    Application* application = m_pApplication.data();
    return application && application->IsInternalResource(path) ? application->GetFullResourcePath(path) : path;
}

QSet<QString> CoreInstance::CollectUsedFiles()
{
    QSet<QString> files;
    m_pScene->CollectUsedFiles(files);
    return files;
}

// Returns without waiting; a job stops at its own next check and reports the end by its signals.
void CoreInstance::CancelProgress()
{
    LogWarning() << QStringLiteral("Cancelling current progress");
    if (m_loadJob.IsRunning())
        m_loadJob.Cancel();
    if (m_saveJob.IsRunning())
        m_saveJob.Cancel();
}

QString CoreInstance::GetFileName()
{
    // The load worker may set the name at any moment, so the copy for the caller is made under the
    // mutex.
    std::lock_guard<std::mutex> lock(m_fileNameMutex);
    return m_sFileName;
}

void CoreInstance::SetFileName(const QString& fileName)
{
    std::lock_guard<std::mutex> lock(m_fileNameMutex);
    m_sFileName = fileName;
}

// Exports on the calling thread and returns an empty map after an error, whose text goes to the
// log. As no job is involved, IsSaving stays false and CancelProgress has no effect on it.
QVariantMap CoreInstance::ExportWeb(const QByteArray& htmlTemplate, const sExportOptions& options)
{
    QVariantMap result;
    try {
        WebExporter exporter;
        // Emitted on the exporting thread; receivers on other threads get it queued.
        connect(&exporter, &WebExporter::progress, this, &CoreInstance::updateExportProgress, Qt::DirectConnection);
        // The renderer is null when GetRenderer has not been called yet.
        result = exporter.Export(m_pScene.get(), m_pRenderer.get(), htmlTemplate, options);
    } catch (const Exception& exception) {
        LogError() << exception.GetErrorText();
        result.clear();
    } catch (const std::exception& exception) {
        LogError() << QString::fromLocal8Bit(exception.what());
        result.clear();
    }
    // The exporter reads the flags into its own copy; the stored states catch up on the scene's thread, as after a
    // save.
    if (QThread::currentThread() == m_pScene->thread())
        UpdateSnapshotFlags();
    else
        PostToThreadOf(m_pScene.get(), [this] { UpdateSnapshotFlags(); });
    return result;
}

void CoreInstance::UpdateSnapshotFlags()
{
    // Held for this function only. SaveScene calls it before the save job asks for its own lock,
    // which is a read-only one and does not cover these changes.
    SceneLockGuard hold(m_pScene.get(), SceneModificationSnapshots);
    for (SnapshotImpl* snapshot : m_pScene->GetSnapshotManagerImpl().GetSnapshots())
        snapshot->UpdateFlags();
}

// After an error the text is in the log and the caller gets a default-made result.
sExportDataGLB CoreInstance::ExportGLB(const sExportOptions& options)
{
    try {
        GLBExporter exporter;
        return exporter.Export(m_pScene.get(), m_pRenderer.get(), options);
    } catch (const Exception& exception) {
        LogError() << exception.GetErrorText();
    } catch (const std::exception& exception) {
        LogError() << QString::fromLocal8Bit(exception.what());
    }
    return sExportDataGLB();
}

bool CoreInstance::IsLoading()
{
    return m_loadJob.IsRunning();
}

bool CoreInstance::IsSaving() const
{
    return m_saveJob.IsRunning();
}

bool CoreInstance::IsLoadCancelled() const
{
    return m_loadJob.IsCancelled();
}

// Replaces the pixels inside the caller's image and keeps its size, format and data type. The copy
// is the last step, so without a renderer or picture, or after an error, the target is left as it
// was.
void CoreInstance::RenderToImage(std::shared_ptr<IImage> target)
{
    if (!m_pRenderer || !target)
        return;
    const std::shared_ptr<IImage> picture = m_pRenderer->RenderImage(target->GetWidth(), target->GetHeight());
    IImageManager* images = m_pApplication ? m_pApplication->GetImageManager() : nullptr;
    if (!picture || !images)
        return;
    try {
        // The picture was already asked for in the target's size; this call brings it to the
        // target's format and data type, which the plain memory copy below relies on.
        const std::shared_ptr<IImage> converted =
            images->ResizeImage(picture, target->GetWidth(), target->GetHeight(), target->GetFormat(),
                                target->GetDataType(), IImageManager::Triangle);
        const size_t channels = target->GetFormat() == IImage::Gray ? 1 : target->GetFormat() == IImage::RGB ? 3 : 4;
        // A 100 x 50 RGB target of floats takes 100 * 50 * 3 * 4 = 60000 bytes, a Gray one of
        // bytes 5000.
        const size_t bytes = size_t(target->GetWidth()) * size_t(target->GetHeight()) * channels *
                             (target->GetDataType() == IImage::Float ? sizeof(float) : 1);
        std::memcpy(target->GetData(), converted->GetData(), bytes);
    } catch (const Exception& exception) {
        LogError() << exception.GetErrorText();
    } catch (const std::exception& exception) {
        LogError() << QString::fromLocal8Bit(exception.what());
    }
}

// Called back by a reader that loads in one call. Returning false is how a cancel reaches it,
// since the loop over steps in ReadFile does not run for such a reader.
bool CoreInstance::OnProgress(float progress)
{
    emit updateProgress(progress);
    return !m_loadJob.IsCancelled();
}

// Leaves the last tenth to the copying of files: a writer's 0.5 is logged as 45.0% and sent on as
// 0.45.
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
    // The scene stays locked when this returns. onAfterImageUpdate has to follow on the same
    // thread, so the two signals must come in pairs.
    m_pScene->LockScene(SceneModificationImages);
}

void CoreInstance::onAfterImageUpdate(const QString&)
{
    m_pScene->UnlockScene(SceneModificationImages);
}

// A job counts as running until its worker has ended, which includes one whose caller has given up
// waiting.
void CoreInstance::RefuseWhileBusy(const QString& fileName) const
{
    if (m_loadJob.IsRunning() || m_saveJob.IsRunning())
        throw LoadingException(QStringLiteral("Another load or save is in progress"), fileName);
}
