#pragma once

#include <QAction>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <memory>
#include <optional>

class AnimationInfo;
class CalloutStyleInfo;
class CameraInfo;
class ICoreInstance;
class ICoreRenderer;
class IScene;
class MaterialInfo;
class NodeInfo;
class QObject;
class QQmlContext;
class SceneInfo;
class SceneTree;
class SnapshotInfo;
class UndoStackWatch;

// A save that waits for its temporary file: once written, the temporary file replaces the target.
struct sPendingSave
{
    QString target;
    QString temporary;
    bool clearUndo = false;
    // Made as the save begins: once the stack has changed, the file lacks what changed and the history stays.
    std::shared_ptr<UndoStackWatch> stackWatch;
    // A tool window held a preview as the save began: the file holds what OK or Cancel may still change.
    bool toolPreview = false;
};

// One open document of the main view: its core instance (the tab holds the only lasting reference), its renderer,
// its tab text and file, its presenters and its entry in the Navigate menu. GUI thread.
class DocumentTab
{
public:
    DocumentTab(QSharedPointer<ICoreInstance> document, ICoreRenderer* renderer, QString uuid);
    // Node, callout-style, snapshot, animation, material, camera, scene and scene tree presenters, then the
    // document. A snapshot presenter with running tasks and the document go to DeferredRelease::Current() instead,
    // which deletes the presenter once its tasks have ended and then releases the document.
    ~DocumentTab();

    DocumentTab(const DocumentTab&) = delete;
    DocumentTab& operator=(const DocumentTab&) = delete;

    const QString& GetUuid() const { return m_sUuid; }
    ICoreInstance* GetDocument() const { return m_pDocument.data(); }
    IScene* GetScene() const;
    ICoreRenderer* GetRenderer() const { return m_pRenderer; }
    const QString& GetTitle() const { return m_sTitle; }
    void SetTitle(const QString& title) { m_sTitle = title; }
    // Where Save writes; empty for a new document and one opened from the program's resources.
    const QString& GetFilePath() const { return m_sFilePath; }
    void SetFilePath(const QString& path) { m_sFilePath = path; }
    QAction* GetNavigateAction() const { return m_pNavigateAction; }
    void SetNavigateAction(QAction* action) { m_pNavigateAction = action; }

    // Made once the document's first load has ended, so that no presenter reads a document a worker still writes.
    bool HasPresenters() const { return m_pSceneTree != nullptr; }
    void MakePresenters(ICoreInstance* previewDocument, ICoreRenderer* previewRenderer);
    // Publishes the presenters on the context (scene tree, animation, scene, material, camera, snapshot, callout
    // style), or with null detaches them (scene tree, scene, material, camera, animation, snapshot, callout
    // style); nothing before they are made.
    void AttachPresenters(QQmlContext* context, QObject* root);
    void DetachPresenters();

    MaterialInfo* GetMaterialPresenter() const { return m_pMaterial.get(); }
    CalloutStyleInfo* GetCalloutStylePresenter() const { return m_pCalloutStyle.get(); }
    SnapshotInfo* GetSnapshotPresenter() const { return m_pSnapshot.get(); }
    NodeInfo* GetNodePresenter() const { return m_pNode.get(); }
    void SetNodePresenter(std::unique_ptr<NodeInfo> presenter);

    // Null without a pending save.
    const sPendingSave* GetPendingSave() const { return m_pendingSave ? &*m_pendingSave : nullptr; }
    // An empty value clears it.
    void SetPendingSave(std::optional<sPendingSave> save) { m_pendingSave = std::move(save); }
    void ClearPendingSave() { m_pendingSave.reset(); }

private:
    QString m_sUuid;
    QSharedPointer<ICoreInstance> m_pDocument;
    ICoreRenderer* m_pRenderer;
    QString m_sTitle;
    QString m_sFilePath;
    std::unique_ptr<SceneTree> m_pSceneTree;
    std::unique_ptr<SceneInfo> m_pScene;
    std::unique_ptr<CameraInfo> m_pCamera;
    std::unique_ptr<MaterialInfo> m_pMaterial;
    std::unique_ptr<AnimationInfo> m_pAnimation;
    std::unique_ptr<SnapshotInfo> m_pSnapshot;
    std::unique_ptr<CalloutStyleInfo> m_pCalloutStyle;
    std::unique_ptr<NodeInfo> m_pNode;
    // Owned by the Navigate menu.
    QPointer<QAction> m_pNavigateAction;
    std::optional<sPendingSave> m_pendingSave;
};
