#pragma once

#include "CoreGlobal.h"

#include "app/DocumentJob.h"

#include "ICoreInstance.h"
#include "IModelLoaderProgressCallback.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

class Application;
class CoreRenderer;
class Scene;
class SceneImportCommand;
struct sModelLoadingContext;
struct sModelSavingContext;

// One open document: its scene, and the load, import and save of it on workers of Qt's global thread pool.
// See ICoreInstance.h.
//
// A load holds the scene's structure lock from the call until its worker has read the file (DocumentJob), so no
// edit from any thread, the caller's included, lands meanwhile; a save does the same with the read-only lock
// until its writer has returned. One worker at a time.
//
// An import is one undo step. Its worker makes the step once the file has passed the check and hands it, before
// unlocking, to the scene's thread, which alone pushes onto the undo stack: a waited import on that thread has
// pushed it when LoadScene returns; otherwise it is pushed there before sceneLoadingDone arrives there.
class CORE_EXPORT CoreInstance : public ICoreInstance, public IModelLoaderProgressCallback
{
    Q_OBJECT

public:
    // The application must outlive the instance; the instance asks it for its registries at every call, since
    // Application::Init replaces them.
    explicit CoreInstance(Application* application);
    // Cancels a running load or save and waits for it without a time limit: the scene must outlive the worker.
    ~CoreInstance() override;

    // Made on the first call and handed to the scene; owned here.
    ICoreRenderer* GetRenderer(float devicePixelRatio, bool materialPreview) override;
    IScene* GetScene() override;
    bool LoadScene(const QString& fileName, const sLoadingOptions& options) override;
    void SaveScene(const QString& fileName, const sSavingOptions& options) override;
    void CancelProgress() override;
    QString GetFileName() override;
    void SetFileName(const QString& fileName) override;
    // Stand-ins until the exporters exist: log the error "Export is not available yet" and give empty results.
    QVariantMap ExportWeb(const QByteArray& htmlTemplate, const sExportOptions& options) override;
    sExportDataGLB ExportGLB(const sExportOptions& options) override;
    bool IsLoading() override;
    // Nothing without a renderer or when it gives no picture.
    void RenderToImage(std::shared_ptr<IImage> target) override;

    // IModelLoaderProgressCallback: emits updateProgress; false once the load has been cancelled.
    bool OnProgress(float progress) override;

    // Implementation only API.
    Scene& GetSceneImpl();
    bool IsSaving() const;
    // The running load has been asked to stop.
    bool IsLoadCancelled() const;

public slots:
    // The writer's progress x (0 to 1): logs "Saving: <x * 90>%" and emits updateProgress(x * 0.9); the resource
    // copies fill the rest.
    void updateSaverProgress(float progress);
    void updateExportProgress(float progress);
    // The image manager replaces a picture's pixels in place: the scene is locked meanwhile.
    void onBeforeImageUpdate(const QString& path);
    void onAfterImageUpdate(const QString& path);

protected:
    // The files a save with collected resources copies, by referenced path. Virtual so that the copy step can
    // be driven with files of one's own while the scene lists none.
    virtual QSet<QString> CollectUsedFiles();

private:
    void RunLoad(sModelLoadingContext context);
    // Reads the file into the scene; sets applied once the document has been changed. An import makes its undo
    // step in import once the check has passed.
    void ReadFile(sModelLoadingContext& context, bool& applied, std::unique_ptr<SceneImportCommand>& import);
    // From the worker, under its hold: empties the document a load failed to read after its check.
    void ClearAfterFailedLoad();
    // From the worker, under its lock: the import's step waits for the scene's thread, where a queued call
    // pushes it.
    void PostImportPush(std::unique_ptr<SceneImportCommand> import);
    // On the scene's thread: pushes the finished imports' steps in order, once the worker has unlocked.
    void PushFinishedImports();
    // A load empties the document that steps not pushed yet refer to: they go (they own nothing yet).
    void DropFinishedImports();
    void RunSave(sModelSavingContext context);
    // Copies the resources beside the saved file in key order until cancelled; the error texts.
    QStringList CopyResources(const sModelSavingContext& context);
    // The file a referenced path names: a library path resolved in the resources folder.
    QString ResourceSource(const QString& path) const;
    // Throws LoadingException when a load or save runs.
    // Brings every snapshot's stored "flags" up to date; on the scene's thread.
    void UpdateSnapshotFlags();
    void RefuseWhileBusy(const QString& fileName) const;

    QPointer<Application> m_pApplication;
    std::unique_ptr<Scene> m_pScene;
    // Deleted after the scene, whose drawables queue their GL names on the renderer's context.
    std::unique_ptr<CoreRenderer> m_pRenderer;
    // The same for the load's worker, which restarts its accumulation.
    std::atomic<CoreRenderer*> m_pLoadRenderer{nullptr};
    std::mutex m_fileNameMutex;
    QString m_sFileName;

    DocumentJob m_loadJob{*m_pScene};
    DocumentJob m_saveJob{*m_pScene};
    // A load or import that ended without error and without cancel.
    std::atomic<bool> m_bLoaded{false};
    // The last save ended without error; otherwise m_pSavingError holds what a waiting caller gets.
    std::atomic<bool> m_bSaved{false};
    std::exception_ptr m_pSavingError;
    // Imports' undo steps from their workers, waiting for the scene's thread to push them.
    std::mutex m_importMutex;
    std::vector<std::unique_ptr<SceneImportCommand>> m_finishedImports;
};
