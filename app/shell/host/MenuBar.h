#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class IApplicationContext;
class ICoreRenderer;
class QAction;
class QActionGroup;
class QMenu;
class QWidget;

// The menu commands the host runs; the menu bar runs the rest itself or through the QML root.
enum eMenuCommand
{
    MenuCommandNew,
    MenuCommandOpen,
    MenuCommandImport,
    MenuCommandSave,
    MenuCommandSaveAs,
    MenuCommandExportGeometry,
    MenuCommandCollectResources,
    MenuCommandClose,
    MenuCommandUndo,
    MenuCommandRedo,
    MenuCommandCut,
    MenuCommandCopy,
    MenuCommandPaste,
    MenuCommandDelete,
    MenuCommandShowHide,
    MenuCommandExtractMeshes,
    MenuCommandCombineMeshes,
    MenuCommandGroupSelected,
    MenuCommandScriptEditor,
    MenuCommandCalloutStyleEditor,
    MenuCommandPutOnTheFloor,
    MenuCommandFixTransparency,
    MenuCommandReloadImages,
    MenuCommandAbout,
};

// What the menu bar needs of the widget whose commands it shows. GUI thread.
class IMenuBarHost
{
public:
    // Runs the command as the host's own slot or invokable for it does.
    virtual void RunMenuCommand(eMenuCommand command) = 0;
    // Calls a function of the QML root object; every argument a QVariant, the return value ignored.
    virtual void CallRoot(const char* function, const QVariantList& arguments = {}) = 0;
    // Switches the current document to the Scene menu's mode (0 to 6).
    virtual void SelectMode(int mode) = 0;
    // The current document's renderer; null without one.
    virtual ICoreRenderer* GetCurrentRenderer() const = 0;
    // A selected node (not a geometry) of the current document is visible.
    virtual bool AnySelectedNodeVisible() const = 0;
    // "Open Recent": the list, opening one of them and clearing them.
    virtual QStringList GetRecentFiles() const = 0;
    virtual void OpenDocument(const QString& path) = 0;
    virtual void ClearRecentFiles() = 0;

protected:
    ~IMenuBarHost() = default;
};

// What the current selection allows: the widget's flags, which the menus follow.
struct sSelectionFlags
{
    bool hasSelection = false;
    bool hasNodeSelection = false;
    bool hasGeomSelection = false;
    bool hasCommonNodeSelection = false;
    bool canCombineMeshes = false;
    bool canGroupSelected = false;
    bool canOpenMetadataEditor = false;
};

// The main window's menu bar: File, Edit, Scene, Tools, View, Navigate and Help, their actions and what enables
// them. The host tells it of tab, selection, visibility, clipboard and undo changes; it triggers the host's work
// through IMenuBarHost. Without Build (or with a window that is no QMainWindow) it has no actions and every call
// does nothing. GUI thread.
class MenuBar
{
public:
    // Everything given must outlive the menu bar.
    MenuBar(IMenuBarHost& host, IApplicationContext& context);
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    // Fills the window's menu bar, which owns the menus and actions and outlives this object. False when the window
    // is no QMainWindow.
    bool Build(QWidget* mainWindow);

    // The current document changed: its renderer (null without one) gets the debug views, and the actions that need
    // a document follow hasScene.
    void OnCurrentChanged(ICoreRenderer* renderer, bool hasScene);
    void OnTabsChanged(int tabCount);
    // anyNodeVisible: a selected node (not a geometry) is visible.
    void OnSelectionChanged(const sSelectionFlags& selection, bool anyNodeVisible);
    // A node's visibility changed: "Hide Selection" or "Show Selection" is worked out on the next turn of the event
    // loop, once for all the changes until then.
    void OnVisibilityChanged();
    void OnClipboardChanged(bool hasCopiedNodes);
    void OnUndoChanged(bool canUndo, bool canRedo);
    // Checks the Scene menu's mode, the left or right panel group's entry; nothing outside the list.
    void CheckMode(int mode);
    void CheckLeftPanel(int index);
    void CheckRightPanel(int index);
    // The Navigate menu's entry that shows the document; null without that menu.
    QAction* AddNavigateAction(const QString& title, const QString& uuid);

private:
    void CreateFileMenu(QMenu* menu);
    void CreateEditMenu(QMenu* menu);
    void CreateSceneMenu(QMenu* menu);
    void CreateToolsMenu(QMenu* menu);
    void CreateViewMenu(QMenu* menu);
    void CreateNavigateMenu(QMenu* menu);
    void CreateHelpMenu(QMenu* menu);
    // An action that runs the host's command, or calls the QML root's function.
    QAction* AddCommand(QMenu* menu, const QString& text, eMenuCommand command, const QKeySequence& shortcut = {});
    QAction* AddRootCall(QMenu* menu, const QString& text, const char* function);
    void FillRecentMenu();
    void UpdateShowHideText();

    IMenuBarHost& m_host;
    IApplicationContext& m_context;
    QWidget* m_pMainWindow = nullptr;
    // The connections' context: they end with the menu bar.
    QObject m_connections;
    bool m_bShowHideTextPending = false;

    QAction* m_pImportAction = nullptr;
    QAction* m_pSaveAction = nullptr;
    QAction* m_pSaveAsAction = nullptr;
    QAction* m_pCloseAction = nullptr;
    QAction* m_pExportHtmlAction = nullptr;
    QAction* m_pExportGeometryAction = nullptr;
    QAction* m_pCollectResourcesAction = nullptr;
    QAction* m_pUndoAction = nullptr;
    QAction* m_pRedoAction = nullptr;
    QAction* m_pCutAction = nullptr;
    QAction* m_pCopyAction = nullptr;
    QAction* m_pPasteAction = nullptr;
    QAction* m_pDeleteAction = nullptr;
    QAction* m_pShowHideAction = nullptr;
    QActionGroup* m_pModeGroup = nullptr;
    QAction* m_pExtractAction = nullptr;
    QAction* m_pCombineAction = nullptr;
    QAction* m_pGroupAction = nullptr;
    QAction* m_pScriptEditorAction = nullptr;
    QAction* m_pCalloutStyleEditorAction = nullptr;
    QAction* m_pFitToViewAction = nullptr;
    QAction* m_pPutOnTheFloorAction = nullptr;
    QAction* m_pUVMappingAction = nullptr;
    QAction* m_pEditNormalsAction = nullptr;
    QAction* m_pEditPivotAction = nullptr;
    QAction* m_pFixTransparencyAction = nullptr;
    QAction* m_pOptimizeGeometryAction = nullptr;
    QAction* m_pLightmapAction = nullptr;
    QAction* m_pReloadImagesAction = nullptr;
    QAction* m_pResourceManagerAction = nullptr;
    QMenu* m_pDebugMenu = nullptr;
    QAction* m_pWireframeAction = nullptr;
    QAction* m_pNormalsAction = nullptr;
    // Not the menu's children: the menu bar's own.
    std::unique_ptr<QActionGroup> m_pLeftPanelGroup;
    std::unique_ptr<QActionGroup> m_pRightPanelGroup;
    QMenu* m_pNavigateMenu = nullptr;
    QAction* m_pPreviousTabAction = nullptr;
    QAction* m_pNextTabAction = nullptr;
    QMenu* m_pRecentMenu = nullptr;
};
