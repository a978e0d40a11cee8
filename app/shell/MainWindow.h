#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>

class FolderHistory;
class IApplicationContext;
class MainView;
class QLabel;

// The editor's one top-level window. It shows a waiting label at once and makes its main view 10 ms later through
// the factory set with SetMainViewFactory (without one the label stays). Files asked for before the view exists
// are opened once it does. The window's frame and state are kept in the settings from one run to the next, and
// it owns the file dialogs' folder memory. GUI thread.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    using MainViewFactory = std::function<MainView*(MainWindow*, IApplicationContext*)>;

    // The context must outlive the window (the program destroys the window first).
    explicit MainWindow(IApplicationContext* context);
    // Deletes the main view, then the folder memory writes its folders to the settings.
    ~MainWindow() override;

    // How every later window makes its main view; an empty factory makes none.
    static void SetMainViewFactory(MainViewFactory factory);

    // "<base name>[*] — Mivo", else "Untitled[*] — Mivo" with a document open, else "Mivo"; the window's file path
    // becomes filePath.
    void SetTitle(const QString& filePath, bool hasDocument);
    // With a base scene, each file asked for at start-up becomes a new document loaded from the base scene with
    // the file imported into it.
    void SetBaseScenePath(const QString& path);
    // The frame saved in the settings, kept on a screen, and the saved window state.
    void RestoreGeometry();
    // Saves the state, and the frame when the window is in its normal state; nothing when it is minimized.
    void SaveGeometry();
    // Opens the files asked for before the main view existed; nothing while it does not exist.
    void OpenPendingFiles();
    // The rect unchanged when some screen shows more than 2500 square pixels of it; otherwise moved, keeping its
    // size, to the centre of the primary screen.
    static QRect KeepRectOnScreen(QRect rect);

    std::weak_ptr<FolderHistory> GetFolderHistory() const;

public slots:
    // Makes the main view (replacing an earlier one), removes the label and queues the pending files.
    void delayedInitWindow();
    // Opens the file in the main view, or queues it until the view exists.
    void OpenFile(const QString& fileName);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    IApplicationContext* m_pContext;
    // Shared only so that dialogs can hold it weakly; the window alone keeps it.
    std::shared_ptr<FolderHistory> m_pFolderHistory;
    QString m_sBaseScenePath;
    QStringList m_pendingFiles;
    QPointer<QLabel> m_pWaitingLabel;
    std::unique_ptr<MainView> m_pMainView;
};

// The window made at start-up; null before it is made and once it is destroyed.
MainWindow* GetMainWindow();
