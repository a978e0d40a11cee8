// File > "Export Geometry..." and "Collect Resources...": a copy of the current document in a file the user chooses,
// written by its core instance while the document keeps its own file, undo history and modified mark.
#include "MainWidget.h"

#include "DocumentTab.h"
#include "MainWindow.h"
#include "MsgBox.h"
#include "SaveDialog.h"

#include "CatchExceptions.h"
#include "IApplicationContext.h"
#include "ICoreInstance.h"
#include "IModelSaversRegistry.h"
#include "Loggers.h"

// DocumentTab's QPointer<QAction> needs the whole class.
#include <QAction>
#include <QFileInfo>
#include <QTimer>

// What tells the two commands apart.
struct sDocumentCopy
{
    quint8 saverList;
    const char* caption;
    const char* defaultSuffix;
    bool collectResources;
    const char* errorTitle;
};

namespace {

const sDocumentCopy GeometryExport{IModelSaversRegistry::GeometryExportFormats, "Export", "dae", false,
                                   "Error exporting file"};
const sDocumentCopy ResourceCollection{IModelSaversRegistry::SceneFormats, "Save As", "mivoScene", true,
                                       "Error collecting resources"};

// The document's folder and name without any suffix; empty for a document without a file.
QString ProposedName(const QString& documentPath)
{
    if (documentPath.isEmpty())
        return {};
    const QFileInfo info(documentPath);
    return info.absolutePath() + QLatin1Char('/') + info.baseName();
}

QString AskCopyName(QWidget* mainWindow, IApplicationContext* context, const sDocumentCopy& command,
                    const QString& documentPath)
{
    auto* window = qobject_cast<MainWindow*>(mainWindow);
    SaveDialog dialog(mainWindow, window ? window->GetFolderHistory() : std::weak_ptr<FolderHistory>());
    if (IModelSaversRegistry* registry = context->GetModelSaversRegistry()) {
        for (const sModelFormatInfo& format : registry->GetSavers(command.saverList))
            dialog.AddFormat(format.description, format.extensions);
    }
    // Without any format the dialog answers "" at once, unseen.
    return dialog.GetSaveFileName(QLatin1String(command.caption), QLatin1String(command.defaultSuffix),
                                  ProposedName(documentPath));
}

} // namespace

void MainWidget::onExportGeometry()
{
    SaveCopy(GeometryExport);
}

void MainWidget::onFileCollectResources()
{
    SaveCopy(ResourceCollection);
}

void MainWidget::SaveCopy(const sDocumentCopy& command)
{
    if (!GetCurrentTab() || !GetCurrentTab()->GetDocument())
        return;
    const QString uuid = GetCurrentTab()->GetUuid();
    CatchExceptions(
        [&] {
            const QString name = AskCopyName(m_pMainWindow, m_pContext, command, GetCurrentTab()->GetFilePath());
            // The dialog ran an event loop, in which the document may have closed.
            DocumentTab* tab = m_pDocuments->FindTab(uuid);
            if (name.isEmpty() || !tab)
                return;
            // Waited, the save makes no pending save: its end leaves the undo history and the modified mark alone.
            sSavingOptions options;
            options.wait = true;
            options.collectResources = command.collectResources;
            options.setFileName = false;
            tab->GetDocument()->SaveScene(name, options);
        },
        [&](const QString& text) {
            LogError() << QStringLiteral("Getting error: ") + text;
            // The box waits for the event loop, out of the code that threw; it holds no document and looks the
            // window up when it runs. The text is taken here: a copy of the exception as its base class would lose
            // what a subclass builds in GetErrorText.
            const QString title = QLatin1String(command.errorTitle);
            QTimer::singleShot(0, [title, text] { ShowErrorMessage(title, text, GetMainWindow()); });
        });
}
