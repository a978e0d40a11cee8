// The main widget's refresh of what a selection allows, on a document of 10,000 mesh nodes with one geometry
// each, all nodes selected and then all their geometries, against a plain pass over the selection reading each
// element's type, parent and material once. And the Hide/Show command on the 10,000 selected nodes, with the
// event-loop turn that relabels the action, against the scene's SetNodesVisibility with no shell connected.

#include "RatioReporter.h"
#include "TestEnvironment.h"

#include "GuiApplication.h"
#include "MainWindow.h"
#include "host/DocumentTab.h"
#include "host/Documents.h"
#include "host/MainWidget.h"

#include "IBooleanParameter.h"
#include "ICoreInstance.h"
#include "IGeometry.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScene.h"

#include <QAction>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <set>
#include <vector>

namespace {

// One main window whose widget has one current document of mesh nodes under the root.
class SelectionBench
{
public:
    explicit SelectionBench(GuiApplication* application)
    {
        m_pWindow = std::make_unique<MainWindow>(application);
        m_pWidget = new MainWidget(m_pWindow.get(), application);
        m_pWindow->setCentralWidget(m_pWidget);
        m_pWidget->openFile(QString(), true);
        DocumentTab* tab = m_pWidget->GetDocuments().GetTab(0);
        if (!tab)
            return;
        m_pWidget->activateTab(tab->GetUuid());
        m_pScene = m_pWidget->GetCurrentScene();
        if (!m_pScene)
            return;

        const int nodeCount = SmokeOr(10000, 100);
        INode* root = m_pScene->GetRootNode();
        for (int i = 0; i < nodeCount; ++i) {
            INode* node = root->CreateChildNode(QStringLiteral("mesh %1").arg(i), SceneElementMeshNode, true);
            m_nodes.insert(node);
            m_geometries.insert(qobject_cast<IMeshNode*>(node)->AddGeometry(nullptr));
        }
        for (QAction* action : m_pWindow->menuBar()->findChildren<QAction*>()) {
            if (action->text() == QLatin1String("Hide Selection"))
                m_pShowHideAction = action;
        }
    }

    bool IsReady() const { return m_pScene && m_pShowHideAction && !m_nodes.empty(); }
    MainWidget* Widget() const { return m_pWidget; }
    IScene* Scene() const { return m_pScene; }
    QAction* ShowHideAction() const { return m_pShowHideAction; }
    const std::set<ISceneElement*>& Nodes() const { return m_nodes; }
    const std::set<ISceneElement*>& Geometries() const { return m_geometries; }

    // Connects the widget to the document again, or leaves it with no document.
    void ConnectShell(bool connected) { m_pWidget->GetDocuments().SetCurrent(connected ? 0 : -1); }

private:
    // Owns the widget, which closes the document without a question.
    std::unique_ptr<MainWindow> m_pWindow;
    MainWidget* m_pWidget = nullptr;
    IScene* m_pScene = nullptr;
    QAction* m_pShowHideAction = nullptr;
    std::set<ISceneElement*> m_nodes;
    std::set<ISceneElement*> m_geometries;
};

SelectionBench* g_pBench = nullptr;

const std::set<ISceneElement*>& Selected(bool geometries)
{
    return geometries ? g_pBench->Geometries() : g_pBench->Nodes();
}

void SelectionRefresh(benchmark::State& state, bool geometries)
{
    g_pBench->ConnectShell(true);
    g_pBench->Scene()->SetSelection(Selected(geometries), SelectionReplace);
    for (auto _ : state)
        g_pBench->Widget()->onSelectionChanged();
    if (g_pBench->Widget()->getHasGeomSelection() != geometries)
        state.SkipWithError("the selection is not the benchmark's");
}

void PlainPass(benchmark::State& state, bool geometries)
{
    g_pBench->Scene()->SetSelection(Selected(geometries), SelectionReplace);
    for (auto _ : state) {
        for (ISceneElement* element : g_pBench->Scene()->GetSelection()) {
            const eSceneElementType type = element->GetType();
            benchmark::DoNotOptimize(element->GetParent(SceneElementAll));
            if (type == SceneElementGeometry)
                benchmark::DoNotOptimize(static_cast<IGeometry*>(element)->GetMaterial());
        }
    }
}

// Hides the selected nodes, then shows them again, each followed by the turn of the event loop; afterTurn checks
// the state then. The undo history is cleared between iterations, untimed, so that it does not grow with them.
template <typename HideOrShow, typename AfterTurn>
void ShowHideRounds(benchmark::State& state, HideOrShow hideOrShow, AfterTurn afterTurn)
{
    IScene* scene = g_pBench->Scene();
    scene->SetSelection(g_pBench->Nodes(), SelectionReplace);
    for (auto _ : state) {
        for (bool visible : {false, true}) {
            hideOrShow(visible);
            QCoreApplication::processEvents();
            afterTurn(visible);
        }
        state.PauseTiming();
        scene->GetUndoStack()->clear();
        state.ResumeTiming();
    }
}

void EditShowHide(benchmark::State& state)
{
    g_pBench->ConnectShell(true);
    QAction* action = g_pBench->ShowHideAction();
    bool relabelled = true;
    ShowHideRounds(
        state, [](bool) { g_pBench->Widget()->editShowHide(); },
        [&](bool visible) {
            relabelled = relabelled && action->text() == (visible ? "Hide Selection" : "Show Selection");
        });
    if (!relabelled)
        state.SkipWithError("the Hide/Show text did not follow the visibility");
}

void SetNodesVisibility(benchmark::State& state)
{
    g_pBench->ConnectShell(false);
    IScene* scene = g_pBench->Scene();
    ShowHideRounds(
        state, [scene](bool visible) { scene->SetNodesVisibility(scene->GetSelectedNodes(), visible); }, [](bool) {});
    g_pBench->ConnectShell(true);
}

void Settings(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<1>);
}

BENCHMARK_CAPTURE(SelectionRefresh, Nodes, false)->Apply(Settings);
BENCHMARK_CAPTURE(PlainPass, Nodes, false)->Apply(Settings);
BENCHMARK_CAPTURE(SelectionRefresh, Geometries, true)->Apply(Settings);
BENCHMARK_CAPTURE(PlainPass, Geometries, true)->Apply(Settings);
BENCHMARK(EditShowHide)->Apply(Settings);
BENCHMARK(SetNodesVisibility)->Apply(Settings);

} // namespace

int main(int argc, char** argv)
{
    // The widget stores settings and the application prepares a user folder: both go to a folder of their own.
    QTemporaryDir home(QDir::tempPath() + "/mivo-bench-XXXXXX");
    if (!home.isValid())
        return 2;
    IsolateUserFolders(home.path());
    GuiApplication application(argc, argv);
    application.Init(LoggingModeNowhere);
    application.StartPlugins();
    {
        SelectionBench bench(&application);
        if (!bench.IsReady()) {
            std::fprintf(stderr, "The document of the benchmark could not be made\n");
            return 1;
        }
        g_pBench = &bench;
        const int result = RunBenchmarksWithRatios(argc, argv, "SelectionRefresh/Nodes",
                                                   {{"SelectionRefresh/Nodes", "PlainPass/Nodes", 3.0},
                                                    {"SelectionRefresh/Geometries", "PlainPass/Geometries", 3.0},
                                                    {"EditShowHide", "SetNodesVisibility", 1.5}});
        g_pBench = nullptr;
        if (result != 0)
            return result;
    }
    return 0;
}
