// The menu bar, its handlers and the keys the widget takes.
#include "MainWidget.h"

#include "AboutPresenter.h"
#include "DocumentTab.h"
#include "IApplicationContext.h"
#include "ICoreRenderer.h"
#include "IImageManager.h"
#include "IModelLoadersRegistry.h"
#include "ISettings.h"
#include "Loggers.h"
#include "MainWindow.h"
#include "OpenDialog.h"
#include "QmlDialog.h"
#include "UserTempFolder.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QUndoStack>
#include <QUrl>

namespace {

const QString HelpSite = QStringLiteral("https://www.mivo.example");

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

} // namespace

void MainWidget::CreateMenus()
{
    auto* window = qobject_cast<QMainWindow*>(m_pMainWindow);
    if (!window)
        return;
    QMenuBar* bar = window->menuBar();
    bar->clear();
    CreateFileMenu(bar->addMenu(QStringLiteral("File")));
    CreateEditMenu(bar->addMenu(QStringLiteral("Edit")));
    CreateSceneMenu(bar->addMenu(QStringLiteral("Scene")));
    CreateToolsMenu(bar->addMenu(QStringLiteral("Tools")));
    CreateViewMenu(bar->addMenu(QStringLiteral("View")));
    CreateNavigateMenu(bar->addMenu(QStringLiteral("Navigate")));
    CreateHelpMenu(bar->addMenu(QStringLiteral("Help")));
    connect(QApplication::clipboard(), &QClipboard::changed, this, &MainWidget::onClipboardChanged);
    m_pDocuments->SetCurrent(-1);
}

void MainWidget::CreateFileMenu(QMenu* menu)
{
    connect(AddAction(menu, QStringLiteral("New"), QKeySequence::New), &QAction::triggered, this,
            [this] { openFile(QString(), true); });
    menu->addSeparator();
    connect(AddAction(menu, QStringLiteral("Open..."), QKeySequence::Open), &QAction::triggered, this,
            &MainWidget::OpenWithDialog);
    m_pRecentMenu = menu->addMenu(QStringLiteral("Open Recent"));
    connect(m_pRecentMenu, &QMenu::aboutToShow, this, &MainWidget::openRecent);
    menu->addSeparator();
    m_pImportAction = AddAction(menu, QStringLiteral("Import..."), QKeySequence(QStringLiteral("Ctrl+I")));
    connect(m_pImportAction, &QAction::triggered, this, &MainWidget::ImportWithDialog);
    menu->addSeparator();
    m_pSaveAction = AddAction(menu, QStringLiteral("Save"), QKeySequence::Save);
    connect(m_pSaveAction, &QAction::triggered, this, [this] {
        if (GetCurrentTab())
            saveFile(GetCurrentTab()->GetFilePath(), false);
    });
    m_pSaveAsAction = AddAction(menu, QStringLiteral("Save As..."), QKeySequence::SaveAs);
    connect(m_pSaveAsAction, &QAction::triggered, this, [this] {
        if (GetCurrentTab())
            saveFile(GetCurrentTab()->GetFilePath(), true);
    });
    menu->addSeparator();
    m_pExportHtmlAction = AddAction(menu, QStringLiteral("Export HTML..."), QKeySequence(QStringLiteral("Ctrl+E")));
    connect(m_pExportHtmlAction, &QAction::triggered, this, [this] { CallRoot("runExport"); });
    menu->addSeparator();
    m_pExportGeometryAction = AddAction(menu, QStringLiteral("Export Geometry..."));
    connect(m_pExportGeometryAction, &QAction::triggered, this, &MainWidget::onExportGeometry);
    m_pCollectResourcesAction = AddAction(menu, QStringLiteral("Collect Resources..."));
    connect(m_pCollectResourcesAction, &QAction::triggered, this, &MainWidget::onFileCollectResources);
    menu->addSeparator();
    QAction* settings = AddAction(menu, QStringLiteral("Settings..."));
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, [this] { CallRoot("runAppSettings"); });
    menu->addSeparator();
    connect(AddAction(menu, QStringLiteral("Open Templates Library...")), &QAction::triggered, this,
            [] { OpenLocalFolder(UserDataFolder() + "/Templates/"); });
    connect(AddAction(menu, QStringLiteral("Open My Materials Library...")), &QAction::triggered, this,
            [] { OpenLocalFolder(UserDataFolder() + "/Materials"); });
    menu->addSeparator();
    m_pCloseAction = AddAction(menu, QStringLiteral("Close"), QKeySequence::Close);
    connect(m_pCloseAction, &QAction::triggered, this, &MainWidget::close);
    QAction* exit = AddAction(menu, QStringLiteral("Exit"), QKeySequence(QStringLiteral("Alt+F4")));
    exit->setMenuRole(QAction::QuitRole);
    connect(exit, &QAction::triggered, m_pMainWindow, &QWidget::close);
}

void MainWidget::CreateEditMenu(QMenu* menu)
{
    m_pUndoAction = AddAction(menu, QStringLiteral("Undo"), QKeySequence::Undo);
    connect(m_pUndoAction, &QAction::triggered, this, &MainWidget::undo);
    m_pRedoAction = AddAction(menu, QStringLiteral("Redo"), QKeySequence::Redo);
    connect(m_pRedoAction, &QAction::triggered, this, &MainWidget::redo);
    menu->addSeparator();
    m_pCutAction = AddAction(menu, QStringLiteral("Cut"), QKeySequence::Cut);
    connect(m_pCutAction, &QAction::triggered, this, &MainWidget::editCut);
    m_pCopyAction = AddAction(menu, QStringLiteral("Copy"), QKeySequence::Copy);
    connect(m_pCopyAction, &QAction::triggered, this, &MainWidget::editCopy);
    m_pPasteAction = AddAction(menu, QStringLiteral("Paste"), QKeySequence::Paste);
    m_pPasteAction->setEnabled(false);
    connect(m_pPasteAction, &QAction::triggered, this, &MainWidget::editPaste);
    m_pDeleteAction = AddAction(menu, QStringLiteral("Delete"), QKeySequence::Delete);
    connect(m_pDeleteAction, &QAction::triggered, this, &MainWidget::editDelete);
    menu->addSeparator();
    m_pShowHideAction = AddAction(menu, QStringLiteral("Hide Selection"), QKeySequence(Qt::Key_H));
    connect(m_pShowHideAction, &QAction::triggered, this, &MainWidget::editShowHide);
}

void MainWidget::CreateSceneMenu(QMenu* menu)
{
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
        connect(action, &QAction::triggered, this, [this, mode] { setGizmo(mode); });
    }
    menu->addSeparator();
    m_pExtractAction = AddAction(menu, QStringLiteral("Extract Meshes"));
    connect(m_pExtractAction, &QAction::triggered, this, &MainWidget::extractMeshes);
    m_pCombineAction = AddAction(menu, QStringLiteral("Combine Meshes"));
    connect(m_pCombineAction, &QAction::triggered, this, &MainWidget::combineMeshes);
    m_pGroupAction = AddAction(menu, QStringLiteral("Group Selected"));
    connect(m_pGroupAction, &QAction::triggered, this, &MainWidget::groupSelected);
    menu->addSeparator();
    m_pScriptEditorAction = AddAction(menu, QStringLiteral("Script Editor..."));
    connect(m_pScriptEditorAction, &QAction::triggered, this, &MainWidget::onScriptEditor);
    m_pCalloutStyleEditorAction = AddAction(menu, QStringLiteral("Callout Style Editor..."));
    connect(m_pCalloutStyleEditorAction, &QAction::triggered, this, &MainWidget::onCalloutStyleEditor);
}

void MainWidget::CreateToolsMenu(QMenu* menu)
{
    auto addRootCall = [this, menu](const QString& text, const char* function) {
        QAction* action = AddAction(menu, text);
        connect(action, &QAction::triggered, this, [this, function] { CallRoot(function); });
        return action;
    };
    m_pFitToViewAction = addRootCall(QStringLiteral("Fit To View..."), "runFitToView");
    m_pPutOnTheFloorAction = AddAction(menu, QStringLiteral("Put On The Floor"));
    connect(m_pPutOnTheFloorAction, &QAction::triggered, this, &MainWidget::putOnTheFloor);
    m_pUVMappingAction = addRootCall(QStringLiteral("Generate UV Mapping..."), "runUVMapping");
    m_pEditNormalsAction = addRootCall(QStringLiteral("Edit Normals..."), "runEditNormals");
    m_pEditPivotAction = addRootCall(QStringLiteral("Edit Pivot Points..."), "runPivotParameters");
    m_pFixTransparencyAction = AddAction(menu, QStringLiteral("Fix Transparent Meshes"));
    connect(m_pFixTransparencyAction, &QAction::triggered, this, &MainWidget::fixTransparency);
    m_pOptimizeGeometryAction = addRootCall(QStringLiteral("Optimize Geometry..."), "runPolygonReduction");
    m_pReloadImagesAction = AddAction(menu, QStringLiteral("Reload Images"));
    connect(m_pReloadImagesAction, &QAction::triggered, this, [this] {
        Guarded([this] {
            if (IImageManager* images = m_pContext->GetImageManager())
                images->ReloadAllImages();
        });
    });
    menu->addSeparator();
    m_pResourceManagerAction = addRootCall(QStringLiteral("Resource Manager..."), "runResourceManager");
}

void MainWidget::CreateViewMenu(QMenu* menu)
{
    ISettings* settings = m_pContext->GetSettings();
    m_pDebugMenu = menu->addMenu(QStringLiteral("Debug"));
    m_pWireframeAction = AddAction(m_pDebugMenu, QStringLiteral("Show Wireframe"));
    m_pWireframeAction->setCheckable(true);
    m_pWireframeAction->setChecked(settings->GetValue(QStringLiteral("showWireframe"), false).toBool());
    connect(m_pWireframeAction, &QAction::toggled, this, [this](bool shown) {
        m_pContext->GetSettings()->SetValue(QStringLiteral("showWireframe"), shown);
        if (GetCurrentTab() && GetCurrentTab()->GetRenderer())
            GetCurrentTab()->GetRenderer()->SetWireframeShown(shown);
    });
    m_pNormalsAction = AddAction(m_pDebugMenu, QStringLiteral("Show Normal"));
    m_pNormalsAction->setCheckable(true);
    m_pNormalsAction->setChecked(settings->GetValue(QStringLiteral("showNormal"), false).toBool());
    connect(m_pNormalsAction, &QAction::toggled, this, [this](bool shown) {
        m_pContext->GetSettings()->SetValue(QStringLiteral("showNormal"), shown);
        if (GetCurrentTab() && GetCurrentTab()->GetRenderer())
            GetCurrentTab()->GetRenderer()->SetNormalsShown(shown);
    });
    menu->addSeparator();

    auto addPanels = [this, menu](std::unique_ptr<QActionGroup>& group, std::initializer_list<const char*> texts,
                                  int checked, void (MainWidget::*activate)(int)) {
        group = std::make_unique<QActionGroup>(nullptr);
        group->setExclusive(true);
        int index = 0;
        for (const char* text : texts) {
            QAction* action = AddAction(menu, QLatin1String(text));
            action->setCheckable(true);
            action->setChecked(index == checked);
            group->addAction(action);
            connect(action, &QAction::triggered, this, [this, activate, index] { (this->*activate)(index); });
            ++index;
        }
    };
    addPanels(m_pLeftPanelGroup,
              {"Library Materials", "Library Environment Maps", "Library Textures", "Library Shapes", "Scene Tree"}, 3,
              &MainWidget::ActivateLeftPanel);
    menu->addSeparator();
    addPanels(m_pRightPanelGroup,
              {"Node Parameters", "Scene Materials", "Camera", "Scene Settings", "Animations", "Snapshots"}, 0,
              &MainWidget::ActivateRightPanel);
}

void MainWidget::CreateNavigateMenu(QMenu* menu)
{
    m_pNavigateMenu = menu;
    m_pPreviousTabAction = AddAction(menu, QStringLiteral("Show Previous Tab"), QKeySequence::PreviousChild);
    m_pPreviousTabAction->setEnabled(false);
    connect(m_pPreviousTabAction, &QAction::triggered, this, [this] { CallRoot("previousTab"); });
    m_pNextTabAction = AddAction(menu, QStringLiteral("Show Next Tab"), QKeySequence::NextChild);
    m_pNextTabAction->setEnabled(false);
    connect(m_pNextTabAction, &QAction::triggered, this, [this] { CallRoot("nextTab"); });
    menu->addSeparator();
}

void MainWidget::CreateHelpMenu(QMenu* menu)
{
    connect(AddAction(menu, QStringLiteral("Tutorials"), QKeySequence(Qt::Key_F1)), &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(HelpSite + "/tutorials/")); });
    connect(AddAction(menu, QStringLiteral("Visit Website")), &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(HelpSite + "/")); });
    connect(AddAction(menu, QStringLiteral("Support Portal")), &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(HelpSite + "/support/")); });
    menu->addSeparator();
    connect(AddAction(menu, QStringLiteral("Open system folder...")), &QAction::triggered, this,
            &MainWidget::onHelpOpenSystemFolder);
    connect(AddAction(menu, QStringLiteral("Check For Updates...")), &QAction::triggered, this,
            [this] { CallRoot("checkerForUpdates"); });
    menu->addSeparator();
    QAction* about = AddAction(menu, QStringLiteral("About..."));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &MainWidget::onHelpAbout);
}

QString MainWidget::AskModelFile(const QString& caption)
{
    MainWindow* window = qobject_cast<MainWindow*>(m_pMainWindow);
    OpenDialog dialog(m_pMainWindow, window ? window->GetFolderHistory() : std::weak_ptr<FolderHistory>());
    if (IModelLoadersRegistry* loaders = m_pContext->GetModelLoadersRegistry()) {
        for (const sModelFormatInfo& format : loaders->GetLoaders())
            dialog.AddFormat(format.description, format.extensions);
    }
    return dialog.GetOpenFileName(caption, QString(), QString());
}

void MainWidget::OpenWithDialog()
{
    const QString name = AskModelFile(QStringLiteral("Open..."));
    if (!name.isEmpty())
        openFile(name, true);
}

void MainWidget::ImportWithDialog()
{
    const QString name = AskModelFile(QStringLiteral("Import..."));
    if (!name.isEmpty())
        importFile(name);
}

void MainWidget::onHelpOpenSystemFolder()
{
    const QString folder = UserTempFolder();
    if (!folder.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void MainWidget::onHelpAbout()
{
    QmlDialog dialog(QUrl(QStringLiteral("qrc:/qml/AboutDialog.qml")), QSharedPointer<QObject>(new AboutPresenter),
                     this);
    dialog.exec();
}

void MainWidget::keyPressEvent(QKeyEvent* event)
{
    const int mode = getGizmo();
    if ((mode == 5 || mode == 6) && event->matches(QKeySequence::Cancel)) {
        setGizmo(0);
        event->accept();
        return;
    }
    QQuickWidget::keyPressEvent(event);
}

void MainWidget::openRecent()
{
    if (!m_pRecentMenu)
        return;
    m_pRecentMenu->clear();
    const QStringList recent = m_pDocuments->GetRecentFiles();
    for (const QString& path : recent) {
        QAction* action = m_pRecentMenu->addAction(path);
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, path] { openFile(path, true); });
    }
    m_pRecentMenu->addSeparator();
    QAction* clear = m_pRecentMenu->addAction(QStringLiteral("Clear Menu"));
    clear->setEnabled(!recent.isEmpty());
    connect(clear, &QAction::triggered, this, [this] { m_pDocuments->ClearRecentFiles(); });
}
