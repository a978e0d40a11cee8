// The menu commands the widget runs, its file dialogs and the keys it takes.
#include "MainWidget.h"

#include "AboutPresenter.h"
#include "DocumentTab.h"
#include "IApplicationContext.h"
#include "IImageManager.h"
#include "IModelLoadersRegistry.h"
#include "MainWindow.h"
#include "OpenDialog.h"
#include "QmlDialog.h"

#include <QKeyEvent>

// Each menu entry made by MenuBar::AddCommand carries one of these values. A value without a case
// falls through the switch and does nothing, so a new command needs its line here as well.
void MainWidget::RunMenuCommand(eMenuCommand command)
{
    // clang-format off
    switch (command) {
    // New shares openFile with Open; the empty path is what sets it apart.
    case MenuCommandNew: openFile(QString(), true); break;
    case MenuCommandOpen: OpenWithDialog(); break;
    case MenuCommandImport: ImportWithDialog(); break;
    case MenuCommandSave:
    case MenuCommandSaveAs:
        // Both save commands pass the tab's own path, and only the second argument tells them
        // apart. Without a tab there is nothing to save.
        if (GetCurrentTab())
            saveFile(GetCurrentTab()->GetFilePath(), command == MenuCommandSaveAs);
        break;
    case MenuCommandExportGeometry: onExportGeometry(); break;
    case MenuCommandCollectResources: onFileCollectResources(); break;
    case MenuCommandClose: close(); break;
    case MenuCommandUndo: undo(); break;
    case MenuCommandRedo: redo(); break;
    case MenuCommandCut: editCut(); break;
    case MenuCommandCopy: editCopy(); break;
    case MenuCommandPaste: editPaste(); break;
    case MenuCommandDelete: editDelete(); break;
    case MenuCommandShowHide: editShowHide(); break;
    case MenuCommandExtractMeshes: extractMeshes(); break;
    case MenuCommandCombineMeshes: combineMeshes(); break;
    case MenuCommandGroupSelected: groupSelected(); break;
    case MenuCommandScriptEditor: onScriptEditor(); break;
    case MenuCommandCalloutStyleEditor: onCalloutStyleEditor(); break;
    case MenuCommandPutOnTheFloor: putOnTheFloor(); break;
    case MenuCommandFixTransparency: fixTransparency(); break;
    case MenuCommandReloadImages:
        Guarded([this] {
            // The manager can be null, in which case the command quietly does nothing.
            if (IImageManager* images = m_pContext->GetImageManager())
                images->ReloadAllImages();
        });
        break;
    case MenuCommandAbout: onHelpAbout(); break;
    }
    // clang-format on
}

ICoreRenderer* MainWidget::GetCurrentRenderer() const
{
    return GetCurrentTab() ? GetCurrentTab()->GetRenderer() : nullptr;
}

QString MainWidget::AskModelFile(const QString& caption)
{
    MainWindow* window = qobject_cast<MainWindow*>(m_pMainWindow);
    // A main window of another class has no folder history to share; the dialog then gets an empty
    // weak_ptr.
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
    // An empty name means that no file was chosen, so the current state is left as it is.
    if (!name.isEmpty())
        openFile(name, true);
}

void MainWidget::ImportWithDialog()
{
    const QString name = AskModelFile(QStringLiteral("Import..."));
    if (!name.isEmpty())
        importFile(name);
}

void MainWidget::onHelpAbout()
{
    // The shared pointer owns the presenter, and exec() blocks until the dialog closes, so both
    // may live in this scope.
    QmlDialog dialog(QUrl(QStringLiteral("qrc:/qml/AboutDialog.qml")), QSharedPointer<QObject>(new AboutPresenter),
                     this);
    dialog.exec();
}

void MainWidget::keyPressEvent(QKeyEvent* event)
{
    const int mode = getGizmo();
    // Escape is taken only in modes 5 and 6, where it returns to mode 0. In other modes it must
    // reach QQuickWidget, or the QML items would never see it.
    if ((mode == 5 || mode == 6) && event->matches(QKeySequence::Cancel)) {
        setGizmo(0);
        event->accept();
        return;
    }
    QQuickWidget::keyPressEvent(event);
}
