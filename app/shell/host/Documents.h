#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class DocumentTab;
class IApplicationContext;
class ICoreInstance;
class ICoreRenderer;
class IScene;
class QAction;
class QEventLoop;
class QQuickWidget;
class QWidget;
class ToolRuns;

// What the documents need of the widget that shows them. GUI thread.
class IDocumentsHost
{
public:
    // Calls a function of the QML root object; every argument a QVariant, the return value ignored.
    virtual void CallRoot(const char* function, const QVariantList& arguments = {}) = 0;
    // Runs a step at a boundary Qt called: an exception is logged and shown. False when one was.
    virtual bool Guarded(const std::function<void()>& step) = 0;
    virtual void ShowWarning(const QString& text) = 0;
    // The Navigate menu's entry that shows the document; null without that menu.
    virtual QAction* AddNavigateAction(const QString& title, const QString& uuid) = 0;
    // The current document is about to change, then has changed (its presenters attached and its renderer active).
    virtual void OnCurrentChanging() = 0;
    virtual void OnCurrentChanged() = 0;
    // The tab list changed; the current document's presenters were made; its undo stack's clean state moved; a file
    // was imported into it.
    virtual void OnTabsChanged() = 0;
    virtual void OnPresentersMade() = 0;
    virtual void OnUndoChanged() = 0;
    virtual void OnImported() = 0;

protected:
    ~IDocumentsHost() = default;
};

// The open documents, one DocumentTab each, and the current one: opening, importing, saving through a temporary
// file with the save wait, closing, activation and the recent files. GUI thread.
//
// Open, Import, Save and Close throw what the core calls throw; the host catches at its boundaries. A document's
// load and save reports reach their tab by uuid, guarded by the host, so a closed tab's late reports are dropped.
class Documents : public QObject
{
    Q_OBJECT

public:
    // Everything given must outlive the documents; the preview document and renderer may be null.
    Documents(QQuickWidget& view, QWidget* mainWindow, IApplicationContext& context, ToolRuns& toolRuns,
              IDocumentsHost& host, ICoreInstance* previewDocument, ICoreRenderer* previewRenderer);
    // Closes without a question what CloseUnasked left.
    ~Documents() override;

    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    // Null outside the list.
    DocumentTab* GetTab(int index) const;
    DocumentTab* GetCurrentTab() const { return m_pCurrentTab; }
    IScene* GetCurrentScene() const { return m_pCurrentScene; }
    // Null for a uuid of no open document.
    DocumentTab* FindTab(const QString& uuid) const;

    // An empty path makes a new document. False when the file is missing, a new document was made or the load
    // failed (waited) or did not start; true for a load that runs on.
    bool Open(const QString& path, bool asynchronous);
    // Loads the file into the current document, waiting. False without a current document or an existing file.
    bool Import(const QString& fileName);
    // Makes the tab at the index current, or none outside the list.
    void SetCurrent(int index);
    // Makes the document of the uuid current; nothing for an unknown uuid.
    void Activate(const QString& uuid);
    // Saves the current document through a temporary file that replaces the target once written. Asks for a name
    // when there is none, when saveAs is set or the suffix is not exactly "mivoScene". False when the user
    // cancelled; true otherwise, also without a current document.
    bool Save(const QString& path, bool saveAs);
    // Closes the current document, asking to save its changes when ask is set. False when nothing closed.
    bool CloseCurrent(bool ask);
    // Closes one document after the other, asking, each close guarded by the host; false once one stays.
    bool CloseAll();
    // For a quit that bypassed the window's close event: running saves complete first, then every document goes
    // without a question, its tool runs ended and its renderer detached before the QML that shows it would ask for
    // another frame.
    void CloseUnasked();

    // Puts the path at the front of the "recentFiles" setting (at most 50); nothing for an internal resource or,
    // with checkExists, a missing file.
    void AddRecentFile(const QString& path, bool checkExists);
    QStringList GetRecentFiles() const;
    void ClearRecentFiles();

signals:
    // A document's load or save reports progress.
    void beginProgress(const QString& operation);
    void updateProgress(float progress);
    void endProgress();

private:
    int IndexOfTab(const DocumentTab* tab) const;
    // Builds the tab's presenters once its first load has ended (at once for a new document), attaching them when
    // the tab is current.
    void BuildPresenters(DocumentTab* tab);
    // After a failed or cancelled opening load: the tab becomes "Untitled" without a file, so that Save asks for a
    // name instead of writing over the file with what the document holds.
    void ForgetFile(DocumentTab* tab);
    void SetWindowTitle(const QString& filePath);
    bool SaveTab(DocumentTab* tab, const QString& path, bool saveAs, bool wait);
    // Replaces the tab's target with its written temporary file; nothing without a pending save. False when the
    // target was not replaced.
    bool CompleteSave(DocumentTab* tab);
    // Waits until the tab's save, if any, has ended and completed, running the event loop without user input. False
    // when the tab went meanwhile, or when another wait runs.
    bool FinishSave(DocumentTab* tab);
    void OnLoadingDone(DocumentTab* tab);
    void OnLoadingError(DocumentTab* tab, const QString& error);
    void OnSavingError(DocumentTab* tab, const QString& error);

    QQuickWidget& m_view;
    QWidget* m_pMainWindow;
    IApplicationContext& m_context;
    ToolRuns& m_toolRuns;
    IDocumentsHost& m_host;
    ICoreInstance* m_pPreviewDocument;
    ICoreRenderer* m_pPreviewRenderer;
    std::vector<std::unique_ptr<DocumentTab>> m_tabs;
    DocumentTab* m_pCurrentTab = nullptr;
    IScene* m_pCurrentScene = nullptr;
    // The loop FinishSave runs, which every save's completion ends.
    QEventLoop* m_pSaveWait = nullptr;
};
