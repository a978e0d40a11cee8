// Opening, switching, saving, importing, closing and activating documents.
#include "Documents.h"

#include "DocumentTab.h"
#include "Exceptions.h"
#include "IApplicationContext.h"
#include "ICoreInstance.h"
#include "ICoreRenderer.h"
#include "INode.h"
#include "IScene.h"
#include "ISettings.h"
#include "Loggers.h"
#include "MainWindow.h"
#include "MsgBox.h"
#include "SaveDialog.h"
#include "ToolRuns.h"
#include "UndoStackWatch.h"
#include "ViewportItems.h"

#include <QAction>
#include <QActionGroup>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QQmlContext>
#include <QQuickWidget>
#include <QUndoStack>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString NativeSuffix = QStringLiteral("mivoScene");
const QString RecentFilesKey = QStringLiteral("recentFiles");
constexpr int MaxRecentFiles = 50;

// A file of its own for each save, beside the target: "a/house.mivoScene" is first written as
// "a/house~tmp<n>.mivoScene". Made here, so that no other save (another tab of the same file, another program)
// takes the name before the writer does.
QString ReserveTemporaryFile(const QString& target)
{
    static std::atomic<unsigned> saves{0};
    const QFileInfo info(target);
    const QString stem = info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral("~tmp");
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QFile file(stem + QString::number(++saves) + suffix);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        if (!file.exists())
            break;
    }
    throw FileException(target, QStringLiteral("Can't make a temporary file beside it"));
}

MainWindow* AsMainWindow(QWidget* widget)
{
    return qobject_cast<MainWindow*>(widget);
}

} // namespace

Documents::Documents(QQuickWidget& view, QWidget* mainWindow, IApplicationContext& context, ToolRuns& toolRuns,
                     IDocumentsHost& host, ICoreInstance* previewDocument, ICoreRenderer* previewRenderer)
    : m_view(view), m_pMainWindow(mainWindow), m_context(context), m_toolRuns(toolRuns), m_host(host),
      m_pPreviewDocument(previewDocument), m_pPreviewRenderer(previewRenderer)
{
}

Documents::~Documents()
{
    CloseUnasked();
}

DocumentTab* Documents::GetTab(int index) const
{
    return index >= 0 && index < GetTabCount() ? m_tabs[index].get() : nullptr;
}

DocumentTab* Documents::FindTab(const QString& uuid) const
{
    for (const std::unique_ptr<DocumentTab>& tab : m_tabs) {
        if (tab->GetUuid() == uuid)
            return tab.get();
    }
    return nullptr;
}

int Documents::IndexOfTab(const DocumentTab* tab) const
{
    for (size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].get() == tab)
            return static_cast<int>(i);
    }
    return -1;
}

bool Documents::Open(const QString& path, bool asynchronous)
{
    LogInformation() << "openFile" << path;
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        ISettings* settings = m_context.GetSettings();
        QStringList recent = settings->GetValue(RecentFilesKey, QStringList()).toStringList();
        if (recent.removeOne(path))
            settings->SetValue(RecentFilesKey, recent);
        m_host.ShowWarning(QStringLiteral("Unable to open file\n%1").arg(path));
        return false;
    }

    QSharedPointer<ICoreInstance> document(m_context.CreateCoreInstance());
    if (!document || !document->GetScene())
        return false;
    const QString uuid = QUuid::createUuid().toString();
    ICoreRenderer* renderer = document->GetRenderer(static_cast<float>(m_view.devicePixelRatioF()), false);
    auto tab = std::make_unique<DocumentTab>(document, renderer, uuid);
    if (!path.isEmpty() && !m_context.IsInternalResource(path)) {
        tab->SetTitle(QFileInfo(path).completeBaseName());
        tab->SetFilePath(path);
    } else {
        tab->SetTitle(QStringLiteral("Untitled"));
    }

    tab->SetNavigateAction(m_host.AddNavigateAction(tab->GetTitle(), uuid));
    DocumentTab* added = tab.get();
    m_tabs.push_back(std::move(tab));
    // A new document is complete at once; a file's presenters wait for its load to end.
    if (path.isEmpty())
        BuildPresenters(added);
    m_host.OnTabsChanged();

    // QML makes the tab's viewport item inside createTab, and the item makes its document current.
    if (ViewportRenderers* renderers = ViewportRenderers::Of(m_view.engine()))
        renderers->SetNextDocumentItem(uuid, renderer);
    m_host.CallRoot("createTab", {added->GetTitle()});

    ICoreInstance* core = document.data();
    // Each document reports to its own tab, looked up by uuid since the tab may have closed.
    auto forTab = [this, uuid](auto handler) {
        return [this, uuid, handler] {
            if (DocumentTab* target = FindTab(uuid))
                m_host.Guarded([&] { handler(this, target); });
        };
    };
    auto forTabText = [this, uuid](void (Documents::*handler)(DocumentTab*, const QString&)) {
        return [this, uuid, handler](const QString& text) {
            if (DocumentTab* target = FindTab(uuid))
                m_host.Guarded([&] { (this->*handler)(target, text); });
        };
    };
    connect(core, &ICoreInstance::beginProgress, this, &Documents::beginProgress);
    connect(core, &ICoreInstance::updateProgress, this, &Documents::updateProgress);
    connect(core, &ICoreInstance::endProgress, this, &Documents::endProgress);
    connect(core, &ICoreInstance::sceneLoadingDone, core, forTab(std::mem_fn(&Documents::OnLoadingDone)));
    connect(core, &ICoreInstance::sceneSavingDone, core, forTab(std::mem_fn(&Documents::CompleteSave)));
    connect(core, &ICoreInstance::sceneLoadingError, core, forTabText(&Documents::OnLoadingError));
    connect(core, &ICoreInstance::sceneSavingError, core, forTabText(&Documents::OnSavingError));

    if (path.isEmpty())
        return false;
    AddRecentFile(path, true);
    sLoadingOptions options;
    options.wait = !asynchronous;
    options.load = true;
    bool loaded = false;
    try {
        loaded = core->LoadScene(path, options);
    } catch (...) {
        // Refused before it started: no load runs, and the tab stays with its empty document.
        if (DocumentTab* target = FindTab(uuid)) {
            ForgetFile(target);
            BuildPresenters(target);
        }
        throw;
    }
    if (options.wait) {
        if (DocumentTab* target = FindTab(uuid)) {
            if (!loaded)
                ForgetFile(target);
            BuildPresenters(target);
        }
    }
    return loaded;
}

void Documents::SetWindowTitle(const QString& filePath)
{
    if (MainWindow* window = AsMainWindow(m_pMainWindow))
        window->SetTitle(filePath, !m_tabs.empty());
}

void Documents::ForgetFile(DocumentTab* tab)
{
    tab->SetTitle(QStringLiteral("Untitled"));
    tab->SetFilePath(QString());
    if (QAction* action = tab->GetNavigateAction())
        action->setText(tab->GetTitle());
    if (tab == m_pCurrentTab)
        SetWindowTitle(QString());
    m_host.CallRoot("setTabTitleOf", {tab->GetUuid(), tab->GetTitle()});
}

void Documents::BuildPresenters(DocumentTab* tab)
{
    if (tab->HasPresenters())
        return;
    tab->MakePresenters(m_pPreviewDocument, m_pPreviewRenderer);
    if (tab == m_pCurrentTab) {
        tab->AttachPresenters(m_view.rootContext(), m_view.rootObject());
        m_host.OnPresentersMade();
    }
}

void Documents::SetCurrent(int index)
{
    LogInformation() << "onTabChanged" << QString::number(index);
    m_host.OnCurrentChanging();
    if (m_pCurrentTab) {
        if (QAction* action = m_pCurrentTab->GetNavigateAction())
            action->setChecked(false);
        m_pCurrentTab->DetachPresenters();
        if (m_pCurrentTab->GetRenderer())
            m_pCurrentTab->GetRenderer()->SetActive(false);
    }

    m_pCurrentTab = GetTab(index);
    m_pCurrentScene = m_pCurrentTab ? m_pCurrentTab->GetScene() : nullptr;
    SetWindowTitle(m_pCurrentTab ? m_pCurrentTab->GetFilePath() : QString());

    if (m_pCurrentTab) {
        if (QAction* action = m_pCurrentTab->GetNavigateAction())
            action->setChecked(true);
        m_pCurrentTab->AttachPresenters(m_view.rootContext(), m_view.rootObject());
        if (ICoreRenderer* renderer = m_pCurrentTab->GetRenderer())
            renderer->SetActive(true);
    }
    m_host.OnCurrentChanged();
}

bool Documents::Save(const QString& path, bool saveAs)
{
    return SaveTab(m_pCurrentTab, path, saveAs, false);
}

bool Documents::SaveTab(DocumentTab* tab, const QString& path, bool saveAs, bool wait)
{
    QString target = path;
    if (!target.isEmpty() && QFileInfo(target).suffix() != NativeSuffix) {
        const QFileInfo info(target);
        target = info.path() + "/" + info.completeBaseName() + "." + NativeSuffix;
        saveAs = true;
    }
    if (target.isEmpty() || saveAs) {
        MainWindow* window = AsMainWindow(m_pMainWindow);
        SaveDialog dialog(m_pMainWindow, window ? window->GetFolderHistory() : std::weak_ptr<FolderHistory>());
        dialog.AddFormat(QStringLiteral("Mivo files"), {NativeSuffix});
        target = dialog.GetSaveFileName(QStringLiteral("Save As"), NativeSuffix, QString());
        if (target.isEmpty())
            return false;
    }
    LogInformation() << "Save file to" << target;
    // The dialog ran an event loop, in which the tab may have closed.
    if (!tab || IndexOfTab(tab) < 0)
        return true;

    tab->SetTitle(QFileInfo(target).completeBaseName());
    tab->SetFilePath(target);
    if (QAction* action = tab->GetNavigateAction())
        action->setText(tab->GetTitle());
    if (tab == m_pCurrentTab) {
        SetWindowTitle(target);
        m_host.CallRoot("setTabTitle", {tab->GetTitle()});
    }
    AddRecentFile(target, false);

    // Until the running save has completed, its completion is the tab's only one.
    if (tab->GetPendingSave())
        throw LoadingException(QStringLiteral("Another load or save is in progress"), target);
    const QString temporary = ReserveTemporaryFile(target);
    LogInformation() << "Save target" << target << "temporary" << temporary;
    // Watched from here: an edit may land once the writer has let go of the document, before the save completes.
    IScene* scene = tab->GetScene();
    tab->SetPendingSave(sPendingSave{target, temporary, true,
                                     std::make_shared<UndoStackWatch>(scene ? scene->GetUndoStack() : nullptr),
                                     m_toolRuns.HasPreview(tab->GetUuid())});
    sSavingOptions options;
    options.wait = wait;
    options.collectResources = false;
    // The document's file is the target, never the temporary file.
    options.setFileName = false;
    try {
        tab->GetDocument()->SaveScene(temporary, options);
        tab->GetDocument()->SetFileName(target);
    } catch (...) {
        tab->ClearPendingSave();
        QFile::remove(temporary);
        throw;
    }
    // A waited save is done only once its file has replaced the target.
    return !wait || CompleteSave(tab);
}

bool Documents::CompleteSave(DocumentTab* tab)
{
    const sPendingSave* pending = tab->GetPendingSave();
    if (!pending)
        return false;
    const sPendingSave save = *pending;
    tab->ClearPendingSave();
    if (m_pSaveWait)
        m_pSaveWait->quit();
    if (!QFileInfo::exists(save.temporary))
        return false;
    LogInformation() << "Scene saved to" << save.target << "(" << save.temporary << ")";
    // rename() replaces the target in one step: there is never a moment without a document file.
    if (std::rename(QFile::encodeName(save.temporary).constData(), QFile::encodeName(save.target).constData()) != 0) {
        LogError() << QStringLiteral("Can't rename '%1' to '%2': %3")
                          .arg(save.temporary, save.target, QString::fromLocal8Bit(std::strerror(errno)));
        ShowErrorMessage(QStringLiteral("Scene saving error"), QStringLiteral("Can't write file '%1'").arg(save.target),
                         m_pMainWindow);
        return false;
    }
    if (save.clearUndo) {
        if (IScene* scene = tab->GetScene()) {
            if (QUndoStack* stack = scene->GetUndoStack()) {
                // The file holds the document as the save began: a later change, or a tool's preview that OK or
                // Cancel will replace, keeps the history, and no position of the stack matches the file any more.
                if (save.toolPreview || (save.stackWatch && save.stackWatch->HasChanged()))
                    stack->resetClean();
                else
                    stack->clear();
            }
        }
    }
    if (tab == m_pCurrentTab)
        m_host.OnUndoChanged();
    return true;
}

void Documents::OnSavingError(DocumentTab* tab, const QString& error)
{
    LogInformation() << "Scene saving error:" << error;
    // A failed or cancelled writer leaves nothing worth keeping, and the target as it was.
    if (const sPendingSave* pending = tab->GetPendingSave()) {
        QFile::remove(pending->temporary);
        tab->ClearPendingSave();
    }
    if (m_pSaveWait)
        m_pSaveWait->quit();
}

bool Documents::FinishSave(DocumentTab* tab)
{
    while (IndexOfTab(tab) >= 0 && tab->GetPendingSave()) {
        // A close asked for while another waits gives way to it.
        if (m_pSaveWait)
            return false;
        // The progress popup shows meanwhile; the user's input waits too.
        QEventLoop loop;
        m_pSaveWait = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_pSaveWait = nullptr;
    }
    return IndexOfTab(tab) >= 0;
}

void Documents::OnLoadingDone(DocumentTab* tab)
{
    BuildPresenters(tab);
    IScene* scene = tab->GetScene();
    if (!scene || !scene->GetRootNode())
        return;
    INode* root = scene->GetRootNode();
    if (root->GetChildCount(SceneElementAll) == 1)
        scene->SetSelection({root->GetChild(0, SceneElementAll)}, 0);
}

void Documents::OnLoadingError(DocumentTab* tab, const QString& error)
{
    // The opening load, failed or cancelled: what the document holds is not the file. A failed import leaves the
    // document's file alone.
    if (!tab->HasPresenters())
        ForgetFile(tab);
    BuildPresenters(tab);
    LogInformation() << "Scene loading error:" << error;
    if (!error.isEmpty())
        ShowErrorMessage(QStringLiteral("Scene loading error"), error, m_pMainWindow);
}

void Documents::AddRecentFile(const QString& path, bool checkExists)
{
    if (m_context.IsInternalResource(path) || (checkExists && !QFileInfo::exists(path)))
        return;
    ISettings* settings = m_context.GetSettings();
    QStringList recent = settings->GetValue(RecentFilesKey, QStringList()).toStringList();
    const int index = recent.indexOf(path);
    if (index >= 0) {
        recent.move(index, 0);
    } else {
        recent.prepend(path);
        while (recent.size() > MaxRecentFiles)
            recent.removeLast();
    }
    settings->SetValue(RecentFilesKey, recent);
}

QStringList Documents::GetRecentFiles() const
{
    return m_context.GetSettings()->GetValue(RecentFilesKey, QStringList()).toStringList();
}

void Documents::ClearRecentFiles()
{
    m_context.GetSettings()->SetValue(RecentFilesKey, QStringList());
}

bool Documents::Import(const QString& fileName)
{
    LogInformation() << "importFile" << fileName;
    if (!m_pCurrentTab || fileName.isEmpty() ||
        (!QFileInfo::exists(fileName) && !m_context.IsInternalResource(fileName)))
        return false;
    bool result = false;
    const bool completed = m_host.Guarded([&] {
        sLoadingOptions options;
        options.wait = true;
        options.load = false;
        result = m_pCurrentTab->GetDocument()->LoadScene(fileName, options);
        AddRecentFile(fileName, true);
        m_host.OnImported();
    });
    return completed && result;
}

bool Documents::CloseCurrent(bool ask)
{
    const int index = IndexOfTab(m_pCurrentTab);
    if (index < 0)
        return false;
    DocumentTab* tab = m_pCurrentTab;
    // A running save ends and replaces its file first: the document must outlive it, and what it saved needs no
    // question. Should another tab have become current meanwhile, nothing closes.
    if (!FinishSave(tab) || tab != m_pCurrentTab)
        return false;
    QUndoStack* stack = m_pCurrentScene ? m_pCurrentScene->GetUndoStack() : nullptr;
    if (ask && stack && !stack->isClean()) {
        switch (AskSaveChanges(tab->GetTitle(), m_pMainWindow)) {
        case ui::MsgBox::Cancel:
            return false;
        case ui::MsgBox::Yes:
            // Waited: the document must not go before its save has ended.
            try {
                if (!SaveTab(tab, tab->GetFilePath(), false, true))
                    return false;
            } catch (const Exception& exception) {
                ShowErrorMessage(QStringLiteral("Scene saving error"), exception.GetErrorText(), m_pMainWindow);
                return false;
            }
            // The save's question ran an event loop in which the tab may have changed.
            if (IndexOfTab(tab) < 0)
                return false;
            break;
        default:
            break;
        }
    }

    const int position = IndexOfTab(tab);
    std::unique_ptr<DocumentTab> owned = std::move(m_tabs[position]);
    if (QAction* action = owned->GetNavigateAction())
        delete action;
    m_tabs.erase(m_tabs.begin() + position);
    if (m_pCurrentTab == owned.get())
        SetCurrent(-1);
    m_host.OnTabsChanged();
    // The tool windows' runs hold the document's scene, tools and core instance: they end before it goes.
    m_toolRuns.EndRunsOf(owned->GetUuid());
    if (ICoreRenderer* renderer = owned->GetRenderer())
        renderer->Detach();
    // The QML tab and its item go before the document and its renderer. The document's progress signals stay
    // connected: a load it cancels on its way out still ends its progress.
    m_host.CallRoot("removeCurrentTab");
    owned.reset();
    // QML normally shows another tab, whose item activates its document; if it did not, the first one is made
    // current so that closing every document can go on.
    if (!m_tabs.empty() && !m_pCurrentTab) {
        SetCurrent(0);
        m_host.CallRoot("setCurrentTab", {m_tabs.front()->GetUuid()});
    }
    return true;
}

bool Documents::CloseAll()
{
    while (!m_tabs.empty()) {
        if (!m_pCurrentTab)
            SetCurrent(0);
        bool closed = false;
        m_host.Guarded([&] { closed = CloseCurrent(true); });
        if (!closed)
            return false;
    }
    return true;
}

void Documents::CloseUnasked()
{
    for (size_t i = 0; i < m_tabs.size(); ++i)
        FinishSave(m_tabs[i].get());
    while (!m_tabs.empty()) {
        std::unique_ptr<DocumentTab> tab = std::move(m_tabs.back());
        m_tabs.pop_back();
        if (tab.get() == m_pCurrentTab) {
            m_pCurrentTab = nullptr;
            m_pCurrentScene = nullptr;
        }
        m_toolRuns.EndRunsOf(tab->GetUuid());
        if (ICoreRenderer* renderer = tab->GetRenderer())
            renderer->Detach();
    }
}

void Documents::Activate(const QString& uuid)
{
    int index = -1;
    for (int i = 0; i < GetTabCount(); ++i) {
        if (m_tabs[i]->GetUuid() == uuid) {
            index = i;
            break;
        }
    }
    LogInformation() << "activateTab" << uuid << QString::number(index);
    if (index >= 0)
        m_host.Guarded([&] { SetCurrent(index); });
}
