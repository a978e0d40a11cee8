/*
 * Fills the main window's menu bar and keeps its actions in step with the current document. Build
 * creates the menus and stores the actions whose state changes later. A click goes out through the
 * host, as an eMenuCommand, as the name of a root function or as a direct call such as SelectMode;
 * a few entries open a folder or web page themselves. State comes back through the On... and
 * Check... methods, which enable, check or rename the stored actions. Connections to the host use
 * m_connections as their context object, which bounds their lifetime.
 */
#include "MenuBar.h"

#include "IApplicationContext.h"
#include "ICoreRenderer.h"
#include "ISettings.h"
#include "UserTempFolder.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <initializer_list>

namespace {

const QString HelpSite = QStringLiteral("https://www.mivo.example");

// The menu owns the action it returns. The default key sequence is empty, which leaves the action
// without a shortcut.
QAction* AddAction(QMenu* menu, const QString& text, const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(text);
    action->setShortcut(shortcut);
    return action;
}

void OpenLocalFolder(const QString& folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::toNativeSeparators(folder)));
}

QString UserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void OpenSystemFolder()
{
    const QString folder = UserTempFolder();
    // An empty path means there is no folder to show, so nothing is opened.
    if (!folder.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// Checks an action without running its command: setChecked emits toggled, while the mode and panel
// actions are connected to triggered. The host can therefore report its state here without being
// called back. In an exclusive group the previous action is unchecked by Qt; an index outside the
// list changes nothing.
void CheckActionOf(QActionGroup* group, int index)
{
    if (!group)
        return;
    const QList<QAction*> actions = group->actions();
    if (index >= 0 && index < actions.size())
        actions[index]->setChecked(true);
}

void SetEnabled(std::initializer_list<QAction*> actions, bool enabled)
{
    for (QAction* action : actions) {
        // Null entries are skipped, so callers can list stored actions without checking each one.
        if (action)
            action->setEnabled(enabled);
    }
}

// "Show Selection" only when the action is enabled and no selected node is visible.
void SetShowHideText(QAction* action, bool anyNodeVisible)
{
    if (!action)
        return;
    const bool allHidden = action->isEnabled() && !anyNodeVisible;
    action->setText(allHidden ? QStringLiteral("Show Selection") : QStringLiteral("Hide Selection"));
}

} // namespace

MenuBar::MenuBar(IMenuBarHost& host, IApplicationContext& context) : m_host(host), m_context(context) {}

// Defined here, where QActionGroup is a complete type, as the unique_ptr members need in order to
// delete the panel groups.
MenuBar::~MenuBar() = default;

// Returns false, leaving everything untouched, when the widget is not a QMainWindow.
bool MenuBar::Build(QWidget* mainWindow)
{
    auto* window = qobject_cast<QMainWindow*>(mainWindow);
    if (!window)
        return false;
    // Must be set before CreateFileMenu, which connects Exit to this window.
    m_pMainWindow = window;
    QMenuBar* bar = window->menuBar();
    // Empties the bar first, so that building into a bar that already has menus does not show them
    // twice.
    bar->clear();
    CreateFileMenu(bar->addMenu(QStringLiteral("File")));
    CreateEditMenu(bar->addMenu(QStringLiteral("Edit")));
    CreateSceneMenu(bar->addMenu(QStringLiteral("Scene")));
    CreateToolsMenu(bar->addMenu(QStringLiteral("Tools")));
    CreateViewMenu(bar->addMenu(QStringLiteral("View")));
    CreateNavigateMenu(bar->addMenu(QStringLiteral("Navigate")));
    CreateHelpMenu(bar->addMenu(QStringLiteral("Help")));
    return true;
}

QAction* MenuBar::AddCommand(QMenu* menu, const QString& text, eMenuCommand command, const QKeySequence& shortcut)
{
    QAction* action = AddAction(menu, text, shortcut);
    // With m_connections as context, Qt drops the connection when that object is destroyed, so the
    // captured this is not used after it. The command is captured by value, as the argument is
    // gone by the time of the click.
    QObject::connect(action, &QAction::triggered, &m_connections, [this, command] { m_host.RunMenuCommand(command); });
    return action;
}

// The lambda keeps the bare pointer and not a copy of the text, so function must outlive the
// action. The string literals passed in this class do.
QAction* MenuBar::AddRootCall(QMenu* menu, const QString& text, const char* function)
{
    QAction* action = AddAction(menu, text);
    QObject::connect(action, &QAction::triggered, &m_connections, [this, function] { m_host.CallRoot(function); });
    return action;
}

void MenuBar::CreateFileMenu(QMenu* menu)
{
    AddCommand(menu, QStringLiteral("New"), MenuCommandNew, QKeySequence::New);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("Open..."), MenuCommandOpen, QKeySequence::Open);
    m_pRecentMenu = menu->addMenu(QStringLiteral("Open Recent"));
    // The list is rebuilt each time the submenu is about to open, so nothing has to tell the menu
    // when the recent files change.
    QObject::connect(m_pRecentMenu, &QMenu::aboutToShow, &m_connections, [this] { FillRecentMenu(); });
    menu->addSeparator();
    m_pImportAction =
        AddCommand(menu, QStringLiteral("Import..."), MenuCommandImport, QKeySequence(QStringLiteral("Ctrl+I")));
    menu->addSeparator();
    m_pSaveAction = AddCommand(menu, QStringLiteral("Save"), MenuCommandSave, QKeySequence::Save);
    m_pSaveAsAction = AddCommand(menu, QStringLiteral("Save As..."), MenuCommandSaveAs, QKeySequence::SaveAs);
    menu->addSeparator();
    m_pExportHtmlAction = AddRootCall(menu, QStringLiteral("Export HTML..."), "runExport");
    // AddRootCall takes no shortcut, so it is set afterwards.
    m_pExportHtmlAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    menu->addSeparator();
    m_pExportGeometryAction = AddCommand(menu, QStringLiteral("Export Geometry..."), MenuCommandExportGeometry);
    m_pCollectResourcesAction = AddCommand(menu, QStringLiteral("Collect Resources..."), MenuCommandCollectResources);
    menu->addSeparator();
    QAction* settings = AddRootCall(menu, QStringLiteral("Settings..."), "runAppSettings");
    // On macOS, Qt uses the menu role to move the entry into the application menu; the same holds
    // for the Exit and About entries below.
    settings->setMenuRole(QAction::PreferencesRole);
    menu->addSeparator();
    QObject::connect(AddAction(menu, QStringLiteral("Open Templates Library...")), &QAction::triggered, &m_connections,
                     [] { OpenLocalFolder(UserDataFolder() + "/Templates/"); });
    QObject::connect(AddAction(menu, QStringLiteral("Open My Materials Library...")), &QAction::triggered,
                     &m_connections, [] { OpenLocalFolder(UserDataFolder() + "/Materials"); });
    menu->addSeparator();
    m_pCloseAction = AddCommand(menu, QStringLiteral("Close"), MenuCommandClose, QKeySequence::Close);
    QAction* exit = AddAction(menu, QStringLiteral("Exit"), QKeySequence(QStringLiteral("Alt+F4")));
    exit->setMenuRole(QAction::QuitRole);
    // Goes straight to the main window and not through the host, unlike Close above, which is a
    // host command. The window is the receiver, so this connection ends with it.
    QObject::connect(exit, &QAction::triggered, m_pMainWindow, &QWidget::close);
}

void MenuBar::CreateEditMenu(QMenu* menu)
{
    m_pUndoAction = AddCommand(menu, QStringLiteral("Undo"), MenuCommandUndo, QKeySequence::Undo);
    m_pRedoAction = AddCommand(menu, QStringLiteral("Redo"), MenuCommandRedo, QKeySequence::Redo);
    menu->addSeparator();
    m_pCutAction = AddCommand(menu, QStringLiteral("Cut"), MenuCommandCut, QKeySequence::Cut);
    m_pCopyAction = AddCommand(menu, QStringLiteral("Copy"), MenuCommandCopy, QKeySequence::Copy);
    m_pPasteAction = AddCommand(menu, QStringLiteral("Paste"), MenuCommandPaste, QKeySequence::Paste);
    // Off until OnClipboardChanged reports copied nodes.
    m_pPasteAction->setEnabled(false);
    m_pDeleteAction = AddCommand(menu, QStringLiteral("Delete"), MenuCommandDelete, QKeySequence::Delete);
    menu->addSeparator();
    m_pShowHideAction =
        AddCommand(menu, QStringLiteral("Hide Selection"), MenuCommandShowHide, QKeySequence(Qt::Key_H));
}

void MenuBar::CreateSceneMenu(QMenu* menu)
{
    // The position in this table is the mode number: it is sent to SelectMode and expected back by
    // CheckMode. Reordering the names changes what they select, and a new one also needs the loop
    // bound raised.
    static const char* const Modes[] = {"Selection",          "Translation",     "Rotation",    "Scaling",
                                        "Move Camera Target", "Create Callouts", "Create Notes"};
    m_pModeGroup = new QActionGroup(menu);
    m_pModeGroup->setExclusive(true);
    for (int mode = 0; mode < 7; ++mode) {
        QAction* action =
            AddAction(menu, QLatin1String(Modes[mode]), QKeySequence(QStringLiteral("Ctrl+%1").arg(mode + 1)));
        action->setCheckable(true);
        action->setChecked(mode == 0);
        m_pModeGroup->addAction(action);
        // Connected to triggered, which only a user's choice emits, and not to toggled, which
        // CheckMode would set off too.
        QObject::connect(action, &QAction::triggered, &m_connections, [this, mode] { m_host.SelectMode(mode); });
    }
    menu->addSeparator();
    m_pExtractAction = AddCommand(menu, QStringLiteral("Extract Meshes"), MenuCommandExtractMeshes);
    m_pCombineAction = AddCommand(menu, QStringLiteral("Combine Meshes"), MenuCommandCombineMeshes);
    m_pGroupAction = AddCommand(menu, QStringLiteral("Group Selected"), MenuCommandGroupSelected);
    menu->addSeparator();
    m_pScriptEditorAction = AddCommand(menu, QStringLiteral("Script Editor..."), MenuCommandScriptEditor);
    m_pCalloutStyleEditorAction =
        AddCommand(menu, QStringLiteral("Callout Style Editor..."), MenuCommandCalloutStyleEditor);
}

void MenuBar::CreateToolsMenu(QMenu* menu)
{
    m_pFitToViewAction = AddRootCall(menu, QStringLiteral("Fit To View..."), "runFitToView");
    m_pPutOnTheFloorAction = AddCommand(menu, QStringLiteral("Put On The Floor"), MenuCommandPutOnTheFloor);
    m_pUVMappingAction = AddRootCall(menu, QStringLiteral("Generate UV Mapping..."), "runUVMapping");
    m_pEditNormalsAction = AddRootCall(menu, QStringLiteral("Edit Normals..."), "runEditNormals");
    m_pEditPivotAction = AddRootCall(menu, QStringLiteral("Edit Pivot Points..."), "runPivotParameters");
    m_pFixTransparencyAction = AddCommand(menu, QStringLiteral("Fix Transparent Meshes"), MenuCommandFixTransparency);
    m_pOptimizeGeometryAction = AddRootCall(menu, QStringLiteral("Optimize Geometry..."), "runPolygonReduction");
    // The lightmap window bakes the whole document, so it needs no selection.
    m_pLightmapAction = AddRootCall(menu, QStringLiteral("Lightmap..."), "runLightmap");
    m_pReloadImagesAction = AddCommand(menu, QStringLiteral("Reload Images"), MenuCommandReloadImages);
    menu->addSeparator();
    m_pResourceManagerAction = AddRootCall(menu, QStringLiteral("Resource Manager..."), "runResourceManager");
}

void MenuBar::CreateViewMenu(QMenu* menu)
{
    // Used without a null check below, so the context must have its settings before Build is
    // called.
    ISettings* settings = m_context.GetSettings();
    m_pDebugMenu = menu->addMenu(QStringLiteral("Debug"));
    // Each toggle is stored under its setting and reaches the current document's renderer.
    auto addToggle = [this, settings](const QString& text, const QString& key, void (ICoreRenderer::*show)(bool)) {
        QAction* action = AddAction(m_pDebugMenu, text);
        action->setCheckable(true);
        // The stored value is restored before the connection is made, so it is neither written
        // back nor sent to a renderer. OnCurrentChanged hands it to the renderer later.
        action->setChecked(settings->GetValue(key, false).toBool());
        QObject::connect(action, &QAction::toggled, &m_connections, [this, key, show](bool shown) {
            // Read from the context again at each toggle, and saved even when there is no renderer
            // to show it.
            m_context.GetSettings()->SetValue(key, shown);
            if (ICoreRenderer* renderer = m_host.GetCurrentRenderer())
                (renderer->*show)(shown);
        });
        return action;
    };
    m_pWireframeAction =
        addToggle(QStringLiteral("Show Wireframe"), QStringLiteral("showWireframe"), &ICoreRenderer::SetWireframeShown);
    m_pNormalsAction =
        addToggle(QStringLiteral("Show Normal"), QStringLiteral("showNormal"), &ICoreRenderer::SetNormalsShown);
    menu->addSeparator();

    auto addPanels = [this, menu](std::unique_ptr<QActionGroup>& group, std::initializer_list<const char*> texts,
                                  int checked, const char* activate) {
        // The group has no parent, so the unique_ptr is its only owner. It does not own the
        // actions, which belong to the menu. Left and right panels have a group each, so checking
        // one side leaves the other as it was.
        group = std::make_unique<QActionGroup>(nullptr);
        group->setExclusive(true);
        int index = 0;
        for (const char* text : texts) {
            QAction* action = AddAction(menu, QLatin1String(text));
            action->setCheckable(true);
            action->setChecked(index == checked);
            group->addAction(action);
            QObject::connect(action, &QAction::triggered, &m_connections,
                             [this, activate, index] { m_host.CallRoot(activate, {index}); });
            ++index;
        }
    };
    // The number after the list is the entry checked at the start, counted from zero. Here 3 is
    // "Library Shapes"; on the right, 0 is "Node Parameters". Checking it here does not call the
    // root function.
    addPanels(m_pLeftPanelGroup,
              {"Library Materials", "Library Environment Maps", "Library Textures", "Library Shapes", "Scene Tree"}, 3,
              "activateLeftTab");
    menu->addSeparator();
    addPanels(m_pRightPanelGroup,
              {"Node Parameters", "Scene Materials", "Camera", "Scene Settings", "Animations", "Snapshots"}, 0,
              "activateRightTab");
}

void MenuBar::CreateNavigateMenu(QMenu* menu)
{
    // Kept for AddNavigateAction, which appends entries below the separator at the end of this
    // method.
    m_pNavigateMenu = menu;
    m_pPreviousTabAction = AddAction(menu, QStringLiteral("Show Previous Tab"), QKeySequence::PreviousChild);
    // Both tab actions stay off until OnTabsChanged reports more than one tab.
    m_pPreviousTabAction->setEnabled(false);
    QObject::connect(m_pPreviousTabAction, &QAction::triggered, &m_connections,
                     [this] { m_host.CallRoot("previousTab"); });
    m_pNextTabAction = AddAction(menu, QStringLiteral("Show Next Tab"), QKeySequence::NextChild);
    m_pNextTabAction->setEnabled(false);
    QObject::connect(m_pNextTabAction, &QAction::triggered, &m_connections, [this] { m_host.CallRoot("nextTab"); });
    menu->addSeparator();
}

void MenuBar::CreateHelpMenu(QMenu* menu)
{
    QObject::connect(AddAction(menu, QStringLiteral("Tutorials"), QKeySequence(Qt::Key_F1)), &QAction::triggered,
                     &m_connections, [] { QDesktopServices::openUrl(QUrl(HelpSite + "/tutorials/")); });
    QObject::connect(AddAction(menu, QStringLiteral("Visit Website")), &QAction::triggered, &m_connections,
                     [] { QDesktopServices::openUrl(QUrl(HelpSite + "/")); });
    QObject::connect(AddAction(menu, QStringLiteral("Support Portal")), &QAction::triggered, &m_connections,
                     [] { QDesktopServices::openUrl(QUrl(HelpSite + "/support/")); });
    menu->addSeparator();
    QObject::connect(AddAction(menu, QStringLiteral("Open system folder...")), &QAction::triggered, &m_connections,
                     &OpenSystemFolder);
    AddRootCall(menu, QStringLiteral("Check For Updates..."), "checkerForUpdates");
    menu->addSeparator();
    QAction* about = AddCommand(menu, QStringLiteral("About..."), MenuCommandAbout);
    about->setMenuRole(QAction::AboutRole);
}

void MenuBar::FillRecentMenu()
{
    if (!m_pRecentMenu)
        return;
    // Deletes the actions of the last showing, which the menu owns, and their connections with
    // them. Without it the list would grow each time it opens.
    m_pRecentMenu->clear();
    const QStringList recent = m_host.GetRecentFiles();
    for (const QString& path : recent) {
        QAction* action = m_pRecentMenu->addAction(path);
        action->setToolTip(path);
        // The path is captured by value because the list it comes from is gone when the action is
        // clicked.
        QObject::connect(action, &QAction::triggered, &m_connections, [this, path] { m_host.OpenDocument(path); });
    }
    m_pRecentMenu->addSeparator();
    QAction* clear = m_pRecentMenu->addAction(QStringLiteral("Clear Menu"));
    // With no recent files the menu still shows this entry, but disabled.
    clear->setEnabled(!recent.isEmpty());
    QObject::connect(clear, &QAction::triggered, &m_connections, [this] { m_host.ClearRecentFiles(); });
}

void MenuBar::OnCurrentChanged(ICoreRenderer* renderer, bool hasScene)
{
    // A renderer does not know the toggles by itself: a change in the Debug menu reaches only the
    // one that is current at that moment. Both states are therefore sent again whenever another
    // becomes current. A missing action counts as off.
    if (renderer) {
        renderer->SetWireframeShown(m_pWireframeAction && m_pWireframeAction->isChecked());
        renderer->SetNormalsShown(m_pNormalsAction && m_pNormalsAction->isChecked());
    }
    // These work on a whole document, so a scene is enough and the selection does not matter. New
    // and Open are absent because they must work without a document.
    SetEnabled({m_pImportAction, m_pSaveAction, m_pSaveAsAction, m_pCloseAction, m_pExportHtmlAction,
                m_pExportGeometryAction, m_pCollectResourcesAction, m_pScriptEditorAction, m_pCalloutStyleEditorAction,
                m_pFitToViewAction, m_pLightmapAction, m_pReloadImagesAction, m_pResourceManagerAction},
               hasScene);
    if (m_pModeGroup)
        m_pModeGroup->setEnabled(hasScene);
    if (m_pDebugMenu)
        m_pDebugMenu->setEnabled(hasScene);
}

void MenuBar::OnTabsChanged(int tabCount)
{
    // With a single tab there is no other to move to.
    SetEnabled({m_pPreviousTabAction, m_pNextTabAction}, tabCount > 1);
}

// Turns the selection flags into enabled states. With one geometry selected, MainWidget sets
// hasGeomSelection but not canCombineMeshes, which needs two, so "Extract Meshes" is on and
// "Combine Meshes" off.
void MenuBar::OnSelectionChanged(const sSelectionFlags& selection, bool anyNodeVisible)
{
    SetEnabled({m_pCutAction, m_pCopyAction, m_pDeleteAction, m_pShowHideAction}, selection.hasSelection);
    SetEnabled({m_pExtractAction, m_pUVMappingAction, m_pEditNormalsAction, m_pFixTransparencyAction,
                m_pOptimizeGeometryAction},
               selection.hasGeomSelection);
    SetEnabled({m_pCombineAction}, selection.canCombineMeshes);
    SetEnabled({m_pGroupAction}, selection.canGroupSelected);
    SetEnabled({m_pPutOnTheFloorAction, m_pEditPivotAction}, selection.hasCommonNodeSelection);
    // The text is set right here, so an update still queued by OnVisibilityChanged has nothing
    // left to do. SetShowHideText reads the action's enabled state, so it must come after the
    // SetEnabled calls above.
    m_bShowHideTextPending = false;
    SetShowHideText(m_pShowHideAction, anyNodeVisible);
}

void MenuBar::OnVisibilityChanged()
{
    // Hiding many nodes sends one change per node: the text is worked out once per turn of the event loop.
    if (m_bShowHideTextPending)
        return;
    m_bShowHideTextPending = true;
    // A zero timer runs once control is back in the event loop, after the whole burst of changes.
    // With m_connections as context it is dropped if that object is destroyed first.
    QTimer::singleShot(0, &m_connections, [this] {
        // Checked again because OnSelectionChanged may have cleared the flag, and set the text,
        // since the timer was started.
        if (m_bShowHideTextPending)
            UpdateShowHideText();
    });
}

void MenuBar::UpdateShowHideText()
{
    m_bShowHideTextPending = false;
    // A disabled action reads "Hide Selection" whatever is selected; it also keeps a loading document unread.
    const bool enabled = m_pShowHideAction && m_pShowHideAction->isEnabled();
    // The && keeps the host from being asked at all while the action is disabled.
    SetShowHideText(m_pShowHideAction, enabled && m_host.AnySelectedNodeVisible());
}

void MenuBar::OnClipboardChanged(bool hasCopiedNodes)
{
    SetEnabled({m_pPasteAction}, hasCopiedNodes);
}

// The two are set apart because one can hold without the other: after the first edit there is
// something to undo but nothing to redo.
void MenuBar::OnUndoChanged(bool canUndo, bool canRedo)
{
    SetEnabled({m_pUndoAction}, canUndo);
    SetEnabled({m_pRedoAction}, canRedo);
}

// Takes the numbering of the Modes table in CreateSceneMenu.
void MenuBar::CheckMode(int mode)
{
    CheckActionOf(m_pModeGroup, mode);
}

// The index counts the left panel's entries in the order given in CreateViewMenu, from zero.
void MenuBar::CheckLeftPanel(int index)
{
    CheckActionOf(m_pLeftPanelGroup.get(), index);
}

void MenuBar::CheckRightPanel(int index)
{
    CheckActionOf(m_pRightPanelGroup.get(), index);
}

// Adds a checkable entry for one tab and returns it, or null when there is no Navigate menu yet.
// The menu owns the action. It joins no group here, so checking one entry does not uncheck the
// others; that is left to the caller.
QAction* MenuBar::AddNavigateAction(const QString& title, const QString& uuid)
{
    if (!m_pNavigateMenu)
        return nullptr;
    QAction* action = m_pNavigateMenu->addAction(title);
    action->setCheckable(true);
    QObject::connect(action, &QAction::triggered, &m_connections,
                     [this, uuid] { m_host.CallRoot("setCurrentTab", {uuid}); });
    return action;
}
