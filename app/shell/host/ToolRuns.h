#pragma once

#include "ToolRun.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

class DocumentTab;
class IApplicationContext;
class IScene;
class QQuickWidget;
class QWidget;

// The tool windows, in the order their runs are listed; runs end in the reverse order.
enum eToolWindow
{
    ToolWindowFitToView,
    ToolWindowEditNormals,
    ToolWindowUVMapping,
    ToolWindowPivotParameters,
    ToolWindowPolygonReduction,
    ToolWindowLightmap,
    ToolWindowExport,
    ToolWindowMetadata,
    ToolWindowStartupAnimations,
    ToolWindowAppSettings,
    ToolWindowResourceManager,
    ToolWindowEditScript,
    ToolWindowCount
};

// The tool windows' runs, at most one of each kind. A window's opening calls Begin, its OK Accept and its closing
// End. A begin that finds no document or no suitable selection does nothing; otherwise it ends the run of its kind
// first. A run belongs to the document current at its begin and ends before that document goes. What each kind
// makes, accepts and publishes is one row of the table in ToolRuns.cpp. GUI thread.
//
// Begin and Accept throw what the tools throw; the caller catches.
class ToolRuns
{
public:
    // The view publishes the presenters and parents the resource manager's dialogs, whose folder memory is the main
    // window's. All of them must outlive the runs; the current tab is asked at each begin.
    ToolRuns(QQuickWidget& view, QWidget* mainWindow, IApplicationContext& context,
             std::function<DocumentTab*()> currentTab);
    // Ends every run still open, in the order EndAll has.
    ~ToolRuns();

    ToolRuns(const ToolRuns&) = delete;
    ToolRuns& operator=(const ToolRuns&) = delete;

    // The index picks a snapshot for the metadata (none: the selected node) and the startup animations (-1: the
    // scene's own list); the other kinds ignore it.
    void Begin(eToolWindow kind, std::optional<int> index = {});
    // Nothing without a run or for a kind without OK.
    void Accept(eToolWindow kind);
    void End(eToolWindow kind);
    // An operation of the open run's presenter; nothing without one.
    template <class Presenter, class Operation>
    void Call(eToolWindow kind, Operation operation)
    {
        if (Presenter* presenter = Get<Presenter>(kind))
            (presenter->*operation)();
    }

    // Null without a run of the kind or for another type than the kind's.
    template <class Presenter>
    Presenter* Get(eToolWindow kind) const
    {
        return m_runs[kind].GetPresenter().Get<Presenter>();
    }
    bool IsOpen(eToolWindow kind) const { return !m_runs[kind].GetPresenter().IsEmpty(); }
    // The uuid of the document the run began on; empty without a run and for a run of no document.
    const QString& GetDocument(eToolWindow kind) const { return m_runs[kind].GetDocument(); }

    // The scene the tools work on: the current one, once its first load has ended.
    IScene* GetScene() const;
    // Ends every run that began on the document, in reverse table order.
    void EndRunsOf(const QString& document);
    // A run of the document holds a tool that writes its preview into the scene outside undo until OK or Cancel.
    bool HasPreview(const QString& document) const;
    // Ends every run in reverse table order.
    void EndAll();

private:
    QQuickWidget& m_view;
    QWidget* m_pMainWindow;
    IApplicationContext& m_context;
    std::function<DocumentTab*()> m_currentTab;
    std::array<ToolRun, ToolWindowCount> m_runs;
};
