#pragma once

#include "MainView.h"

#include <QJSValue>
#include <QPointer>
#include <QQuickWidget>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DeferredRelease.h"
#include "Documents.h"
#include "EditCommands.h"
#include "IScene.h"
#include "MenuBar.h"
#include "ToolRuns.h"
#include "UpdateChecker.h"
#include "UpdateNotice.h"
#include "ViewportDrop.h"

class DocumentTab;
class IApplicationContext;
class ICoreInstance;
class ICoreRenderer;
class LibraryCollection;
class McpServer;
class ShellMcpAccess;
class QAction;
class QEventLoop;
struct sDocumentCopy;

// The main window's central widget: shows "qrc:/qml/Main.qml" and is the one object through which the QML user
// interface talks to the program (context property "presenter"). It owns the open documents (one DocumentTab
// each), the library collections, the material-preview document and the MCP server, keeps the selection flags and
// the undo state in step with the current document and tells the menu bar of them. GUI thread.
//
// Every slot, invokable and menu handler is a boundary: an exception thrown by a core call is logged as an error
// and shown in an "Error" box instead of reaching the event loop.
class MainWidget : public QQuickWidget,
                   public MainView,
                   private IDocumentsHost,
                   private IMenuBarHost,
                   private IViewportDropHost
{
    Q_OBJECT
    Q_PROPERTY(int gizmo READ getGizmo WRITE setGizmo NOTIFY gizmoChanged)
    // Derived from the selection and the clipboard, so QML only reads them.
    Q_PROPERTY(bool hasSelection READ getHasSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool hasNodeSelection READ getHasNodeSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool hasGeomSelection READ getHasGeomSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool hasCommonNodeSelection READ getHasCommonNodeSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool hasCopiedNodes READ getHasCopiedNodes NOTIFY clipboardChanged)
    Q_PROPERTY(bool canCombineMeshes READ getCanCombineMeshes NOTIFY selectionChanged)
    Q_PROPERTY(bool canGroupSelected READ getCanGroupSelected NOTIFY selectionChanged)
    Q_PROPERTY(bool canOpenMetadataEditor READ getCanOpenMetadataEditor NOTIFY selectionChanged)
    Q_PROPERTY(bool undoEnabled READ getUndoEnabled NOTIFY undoChanged)
    Q_PROPERTY(bool redoEnabled READ getRedoEnabled NOTIFY undoChanged)
    Q_PROPERTY(QString materialPreviewScene READ getMaterialPreviewScene WRITE setMaterialPreviewScene NOTIFY
                   materialPreviewSceneChanged)
    Q_PROPERTY(QStringList previewScenes READ getPreviewScenes CONSTANT)
    // Each read ends the program's own start-up check: the popup that read it checks for itself.
    Q_PROPERTY(UpdateCheckerPresenter* updates READ getUpdates CONSTANT)

public:
    // Logged once with the process id, after the view's first frame.
    static constexpr const char* FirstFrameLogLine = "Main view: first frame drawn";

    // The parent is the main window (title, modified mark, menu bar, box parent); the context must outlive the
    // widget.
    MainWidget(QWidget* parent, IApplicationContext* context);
    // Closes without a question the documents still open (a quit that bypassed the window's close event).
    ~MainWidget() override;

    // MainView
    bool openFile(const QString& path, bool asynchronous) override;
    bool importFile(const QString& fileName) override;
    bool CloseAllDocuments() override;
    QWidget* widget() override { return this; }

    // Documents::Save, guarded.
    bool saveFile(const QString& path, bool saveAs);

    int getGizmo() const;
    void setGizmo(int mode);
    // The derived flags' setters each signal a change, and only a change.
    bool getHasSelection() const { return m_selection.hasSelection; }
    void setHasSelection(bool value);
    bool getHasNodeSelection() const { return m_selection.hasNodeSelection; }
    void setHasNodeSelection(bool value);
    bool getHasGeomSelection() const { return m_selection.hasGeomSelection; }
    void setHasGeomSelection(bool value);
    bool getHasCommonNodeSelection() const { return m_selection.hasCommonNodeSelection; }
    void setHasCommonNodeSelection(bool value);
    bool getHasCopiedNodes() const { return m_bHasCopiedNodes; }
    void setHasCopiedNodes(bool value);
    bool getCanCombineMeshes() const { return m_selection.canCombineMeshes; }
    void setCanCombineMeshes(bool value);
    bool getCanGroupSelected() const { return m_selection.canGroupSelected; }
    void setCanGroupSelected(bool value);
    bool getCanOpenMetadataEditor() const { return m_selection.canOpenMetadataEditor; }
    void setCanOpenMetadataEditor(bool value);
    bool getUndoEnabled() const;
    bool getRedoEnabled() const;
    const QString& getMaterialPreviewScene() const { return m_sMaterialPreviewScene; }
    // Stores the name under "materialPreview" and loads that preview scene, waiting for it.
    void setMaterialPreviewScene(const QString& name);
    const QStringList& getPreviewScenes() const { return m_previewScenes; }
    UpdateCheckerPresenter* getUpdates() { return m_updateChecker.GetPresenter(); }

    // Read by tests and the drops: the open documents and the current one.
    Documents& GetDocuments() { return *m_pDocuments; }
    DocumentTab* GetCurrentTab() const override { return m_pDocuments ? m_pDocuments->GetCurrentTab() : nullptr; }
    IScene* GetCurrentScene() const override { return m_pDocuments ? m_pDocuments->GetCurrentScene() : nullptr; }
    ICoreInstance* GetMaterialPreviewDocument() const { return m_pMaterialPreviewDocument.get(); }
    McpServer* GetMcpServer() const { return m_pMcpServer; }
    ViewportDrop* GetViewportDrop() const { return m_pDrop.get(); }
    LibraryCollection* GetLibraryCollection(int index) const;
    // The port "mcpPort" asks for: 1 to 65535, else 3333.
    static quint16 McpPort(const QVariant& setting);

signals:
    void gizmoChanged();
    void undoChanged();
    void selectionChanged();
    void clipboardChanged();
    void materialPreviewSceneChanged();

public slots:
    void onBeginProgress(const QString& operation);
    void onUpdateProgress(float progress);
    void onEndProgress();
    bool close();
    void onExportGeometry();
    void onFileCollectResources();
    void onNodeChanged(const INode* node, eNodeChanged what);
    void onSelectionChanged();
    void onUndoChanged();
    void onClipboardChanged();
    void onScriptEditor();
    void onCalloutStyleEditor();
    void onHelpAbout();
    // Opens the update popup through the root's onUpdateFound, once a run.
    void showUpdateNotice();

public:
    Q_INVOKABLE void onLeftTabActivated(int index);
    Q_INVOKABLE void onRightTabActivated(int index);
    Q_INVOKABLE bool onDragEntered(float x, float y, QString url, bool tabBarArea);
    Q_INVOKABLE bool onDragPositionChanged(float x, float y, QString url, bool tabBarArea);
    Q_INVOKABLE bool onDropped(float x, float y, QString url, bool tabBarArea);
    Q_INVOKABLE bool isImageURL(QString url);
    Q_INVOKABLE void activateTab(QString uuid);
    Q_INVOKABLE void closeCurrentTab();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void putOnTheFloor();
    Q_INVOKABLE void editCut();
    Q_INVOKABLE void editCopy();
    Q_INVOKABLE void editPaste();
    Q_INVOKABLE void editDelete();
    Q_INVOKABLE void editShowHide();
    Q_INVOKABLE void extractMeshes();
    Q_INVOKABLE void combineMeshes();
    Q_INVOKABLE void groupSelected();
    Q_INVOKABLE void setAnimationKeyframe();
    Q_INVOKABLE void deleteAnimationKeyframe();
    Q_INVOKABLE void copyAnimationKeyframe();
    Q_INVOKABLE void pasteAnimationKeyframe();
    Q_INVOKABLE bool canPasteAnimationKeyframe();
    Q_INVOKABLE void fixTransparency();
    Q_INVOKABLE void showPopupMenu(int x, int y, QJSValue items);
    // Called as the update popup shows and hides; nothing to do yet.
    Q_INVOKABLE void beginUpdateChecker();
    Q_INVOKABLE void endUpdateChecker();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // IDocumentsHost. Guarded runs a step at a boundary Qt or QML called: an exception is logged as an error and
    // shown in the "Error" box.
    bool Guarded(const std::function<void()>& step) override;
    void ShowWarning(const QString& text) override;
    void CallRoot(const char* function, const QVariantList& arguments = {}) override;
    QAction* AddNavigateAction(const QString& title, const QString& uuid) override;
    void OnCurrentChanging() override;
    void OnCurrentChanged() override;
    void OnTabsChanged() override;
    void OnPresentersMade() override;
    void OnUndoChanged() override;
    void OnImported() override;

    // IMenuBarHost (MainWidgetCommands.cpp) and IViewportDropHost; CallRoot is IDocumentsHost's.
    void RunMenuCommand(eMenuCommand command) override;
    void SelectMode(int mode) override { setGizmo(mode); }
    ICoreRenderer* GetCurrentRenderer() const override;
    bool AnySelectedNodeVisible() const override { return m_edit.AnySelectedNodeVisible(); }
    QStringList GetRecentFiles() const override { return m_pDocuments->GetRecentFiles(); }
    void OpenDocument(const QString& path) override { openFile(path, true); }
    void ClearRecentFiles() override { m_pDocuments->ClearRecentFiles(); }

    void initMaterialPreview();
    void LogFirstFrame();
    void OpenWithDialog();
    void ImportWithDialog();
    QString AskModelFile(const QString& caption);
    // Writes a copy of the current document where the user chooses (MainWidgetExport.cpp).
    void SaveCopy(const sDocumentCopy& command);

    void updateCurrentCalloutStyle();
    void PublishNodeModel();
    void SetFlag(bool& flag, bool value, void (MainWidget::*notify)());

    QWidget* m_pMainWindow;
    IApplicationContext* m_pContext;
    // Destroyed after everything the destructor ends, before the QML that shows its presenter.
    UpdateChecker m_updateChecker;
    UpdateNotice m_updateNotice;
    std::vector<std::unique_ptr<LibraryCollection>> m_collections;
    std::unique_ptr<ICoreInstance> m_pMaterialPreviewDocument;
    ICoreRenderer* m_pMaterialPreviewRenderer = nullptr;
    // What the MCP server asks of the editor; outlives the server, which the destructor deletes.
    std::unique_ptr<ShellMcpAccess> m_pMcpAccess;
    McpServer* m_pMcpServer = nullptr;
    // Holds the drag in progress and the drop menu.
    std::unique_ptr<ViewportDrop> m_pDrop;
    QString m_sMaterialPreviewScene;
    QStringList m_previewScenes;

    sSelectionFlags m_selection;
    bool m_bHasCopiedNodes = false;

    // The tool windows, whose runs ToolRuns keeps: a window's opening calls its begin operation, its OK the accept
    // operation and its closing the end operation.
public:
    Q_INVOKABLE void beginFitToView();
    Q_INVOKABLE void acceptFitToView();
    Q_INVOKABLE void endFitToView();
    Q_INVOKABLE void beginEditNormals();
    Q_INVOKABLE void acceptEditNormals();
    Q_INVOKABLE void endEditNormals();
    Q_INVOKABLE void beginUVMapping();
    Q_INVOKABLE void acceptUVMapping();
    Q_INVOKABLE void endUVMapping();
    Q_INVOKABLE void beginPivotParameters();
    Q_INVOKABLE void acceptPivotParameters();
    Q_INVOKABLE void endPivotParameters();
    Q_INVOKABLE void beginPolygonReduction();
    Q_INVOKABLE void acceptPolygonReduction();
    Q_INVOKABLE void endPolygonReduction();
    Q_INVOKABLE void beginLightmap();
    Q_INVOKABLE void computeLightmap();
    Q_INVOKABLE void stopLightmap();
    Q_INVOKABLE void acceptLightmap();
    Q_INVOKABLE void endLightmap();
    Q_INVOKABLE void beginExport();
    Q_INVOKABLE void endExport();
    // Exactly one node selected, else nothing.
    Q_INVOKABLE void beginNodeMetadata();
    // Below 0 or not below the snapshot count: nothing.
    Q_INVOKABLE void beginSnapshotMetadata(int index);
    Q_INVOKABLE void endMetadata();
    // -1 is the scene's own list; nothing from the snapshot count on.
    Q_INVOKABLE void beginEditStartupAnimations(int index);
    Q_INVOKABLE void endEditStartupAnimations();
    Q_INVOKABLE void beginResourceManager();
    Q_INVOKABLE void endResourceManager();
    Q_INVOKABLE void beginAppSettings();
    // Restarts the MCP server on the port "mcpPort" names when it differs from the server's.
    Q_INVOKABLE void endAppSettings();
    Q_INVOKABLE void beginEditScript();
    Q_INVOKABLE void endEditScript();
    // Makes the callout-style list follow the selection.
    Q_INVOKABLE void beginEditCalloutStyles();
    Q_INVOKABLE void endEditCalloutStyles(bool save);
    Q_INVOKABLE void beginTextureDialog();
    Q_INVOKABLE void endTextureDialog();
    // Read by tests: the open runs.
    const ToolRuns& GetToolRuns() const { return m_toolRuns; }
    // Tests shorten how long the destructor waits for the tasks its documents left running.
    void SetExitWaitBound(int boundMs) { m_iExitWaitMs = boundMs; }

private:
    // Begins, accepts or ends a run at the boundary QML called.
    void BeginTool(eToolWindow kind, std::optional<int> index = {});
    void AcceptTool(eToolWindow kind);
    void EndTool(eToolWindow kind);

    // Outlives the runs and the documents, which hand it what their tasks still use.
    DeferredRelease m_deferredRelease;
    // How long the destructor lets those tasks end.
    int m_iExitWaitMs = 15000;
    ToolRuns m_toolRuns;
    EditCommands m_edit;
    // Outlives the documents, whose closing reaches the Navigate menu.
    MenuBar m_menus;
    // Destroyed before the runs, which its closing documents end.
    std::unique_ptr<Documents> m_pDocuments;
};
