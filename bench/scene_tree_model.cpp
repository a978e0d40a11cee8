// The scene tree's models on a document of 50,000 elements (fan-out 4 to 8, 8 levels deep, one geometry per mesh
// node), fully expanded and watched by its filter proxy as in the program: the rebuild against a plain pre-order
// walk reading each element's name, type and child count; a filter matching 1 % of the names against one pass
// matching every name against the same wildcard; mirroring a selection change of 10,000 elements against a plain
// difference of the two selection sets.

#include "RatioReporter.h"
#include "TestEnvironment.h"

#include "GuiApplication.h"
#include "NodeFilterProxyModel.h"
#include "NodeItem.h"
#include "SceneTree.h"
#include "SceneTreeModel.h"

#include "IApplicationContext.h"
#include "ICoreInstance.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScene.h"
#include "ISceneElement.h"

#include <QRegExp>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// One name in a hundred holds the filter's word; the other words do not contain it.
const char* const FilterWord = "zircon";
const char* const Words[] = {"Oak",   "Pine",  "Birch", "Maple", "Cedar", "Elm",    "Ash",    "Willow",
                             "Beech", "Alder", "Larch", "Yew",   "Fir",   "Spruce", "Poplar", "Hazel",
                             "Lime",  "Rowan", "Holly", "Aspen", "Plane", "Cherry", "Pear",   "Walnut"};
constexpr int MaxDepth = 8;

// A document of about the element count below the root, split evenly over each node's four to eight children.
class TreeBench
{
public:
    explicit TreeBench(IApplicationContext* context) : m_pDocument(context->CreateCoreInstance())
    {
        if (!m_pDocument)
            return;
        IScene* scene = m_pDocument->GetScene();
        Grow(scene->GetRootNode(), 1, SmokeOr(50000, 500));
        m_pTree = std::make_unique<SceneTree>(scene);
        INode* root = scene->GetRootNode();
        for (size_t i = 0; i < root->GetChildCount(SceneElementNode); ++i)
            m_pTree->GetModel()->SetExpanded(root->GetChild(i, SceneElementNode), true, true);
    }

    bool IsReady() const { return m_pTree && m_pTree->GetModel()->rowCount() > 0; }
    IScene* Scene() const { return m_pDocument->GetScene(); }
    SceneTree& Tree() const { return *m_pTree; }
    int ElementCount() const { return m_iElementCount; }

private:
    // Makes at most budget elements below the parent and returns how many it made.
    int Grow(INode* parent, int depth, int budget)
    {
        if (depth > MaxDepth || budget <= 0)
            return 0;
        const int childCount = std::min(budget, 4 + int(Next() % 5));
        int madeCount = 0;
        for (int i = 0; i < childCount && madeCount < budget; ++i) {
            const bool mesh = Next() % 2 == 0;
            const int index = m_iElementCount;
            const QString word = index % 100 == 0 ? QString(FilterWord) : QString(Words[index % 24]);
            INode* child = parent->CreateChildNode(QStringLiteral("%1 %2").arg(word).arg(index),
                                                   mesh ? SceneElementMeshNode : SceneElementNode, true);
            ++m_iElementCount;
            ++madeCount;
            if (mesh) {
                qobject_cast<IMeshNode*>(child)->AddGeometry(nullptr);
                ++m_iElementCount;
                ++madeCount;
            }
            madeCount += Grow(child, depth + 1, (budget - madeCount) / (childCount - i));
        }
        return madeCount;
    }

    unsigned Next()
    {
        m_uSeed = m_uSeed * 1103515245u + 12345u;
        return m_uSeed >> 8;
    }

    std::unique_ptr<ICoreInstance> m_pDocument;
    std::unique_ptr<SceneTree> m_pTree;
    unsigned m_uSeed = 7u;
    int m_iElementCount = 0;
};

TreeBench* g_pBench = nullptr;

void Settings(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<1>);
}

void Rebuild(benchmark::State& state)
{
    SceneTreeModel* model = g_pBench->Tree().GetModel();
    for (auto _ : state)
        model->onSceneCompletelyChanged();
    state.counters["rows"] = model->rowCount();
}

void Walk(INode* node, int& count)
{
    const size_t childCount = node->GetChildCount(SceneElementAll);
    for (size_t i = 0; i < childCount; ++i) {
        ISceneElement* child = node->GetChild(i, SceneElementAll);
        benchmark::DoNotOptimize(child->GetName());
        ++count;
        if (child->GetType() != SceneElementGeometry)
            Walk(static_cast<INode*>(child), count);
    }
}

void PlainWalk(benchmark::State& state)
{
    int count = 0;
    for (auto _ : state) {
        count = 0;
        Walk(g_pBench->Scene()->GetRootNode(), count);
    }
    state.counters["rows"] = count;
}

void SetFilter(benchmark::State& state)
{
    SceneTree& tree = g_pBench->Tree();
    for (auto _ : state) {
        tree.setFilter(FilterWord);
        state.PauseTiming();
        if (tree.GetProxy()->rowCount() == 0)
            state.SkipWithError("the filter kept no row");
        tree.setFilter(QString());
        state.ResumeTiming();
    }
}

void MatchNames(INode* node, const QRegExp& expression, int& matches)
{
    const size_t childCount = node->GetChildCount(SceneElementAll);
    for (size_t i = 0; i < childCount; ++i) {
        ISceneElement* child = node->GetChild(i, SceneElementAll);
        if (child->GetName().contains(expression))
            ++matches;
        if (child->GetType() != SceneElementGeometry)
            MatchNames(static_cast<INode*>(child), expression, matches);
    }
}

void PlainMatch(benchmark::State& state)
{
    const QRegExp expression(FilterWord, Qt::CaseInsensitive, QRegExp::Wildcard);
    int matches = 0;
    for (auto _ : state) {
        matches = 0;
        MatchNames(g_pBench->Scene()->GetRootNode(), expression, matches);
    }
    state.counters["matches"] = matches;
}

// The first 10,000 elements below the root in pre-order, as a Shift click or Select All picks them.
std::set<ISceneElement*> SelectionOfTenThousand()
{
    std::set<ISceneElement*> selection;
    SceneTreeModel* model = g_pBench->Tree().GetModel();
    for (int row = 0; row < model->rowCount() && selection.size() < size_t(SmokeOr(10000, 100)); ++row)
        selection.insert(model->GetItem(row)->GetElement());
    return selection;
}

// Alternates between no selection and the 10,000 elements; the scene's own selection work is not timed.
void MirrorSelection(benchmark::State& state)
{
    IScene* scene = g_pBench->Scene();
    SceneTreeModel* model = g_pBench->Tree().GetModel();
    const std::set<ISceneElement*> selection = SelectionOfTenThousand();
    bool selected = false;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const QSignalBlocker quiet(scene);
            scene->SetSelection(selected ? std::set<ISceneElement*>() : selection, SelectionReplace);
        }
        selected = !selected;
        state.ResumeTiming();
        model->onSceneSelectionChanged();
    }
    scene->SetSelection({}, SelectionReplace);
}

// The copy of the new selection kept for the next change, and its differences from the one kept before.
void PlainDifference(benchmark::State& state)
{
    const std::set<ISceneElement*> selection = SelectionOfTenThousand();
    const std::set<ISceneElement*> none;
    std::set<ISceneElement*> before;
    bool selected = false;
    for (auto _ : state) {
        std::set<ISceneElement*> after = selected ? none : selection;
        std::vector<ISceneElement*> left;
        std::vector<ISceneElement*> joined;
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(left));
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(joined));
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(joined.data());
        before = std::move(after);
        selected = !selected;
    }
}

BENCHMARK(Rebuild)->Apply(Settings);
BENCHMARK(PlainWalk)->Apply(Settings);
BENCHMARK(SetFilter)->Apply(Settings);
BENCHMARK(PlainMatch)->Apply(Settings);
BENCHMARK(MirrorSelection)->Apply(Settings);
BENCHMARK(PlainDifference)->Apply(Settings);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + "/mivo-bench-XXXXXX");
    if (!home.isValid())
        return 2;
    IsolateUserFolders(home.path());
    GuiApplication application(argc, argv);
    application.Init(LoggingModeNowhere);
    application.StartPlugins();
    {
        TreeBench bench(&application);
        if (!bench.IsReady()) {
            std::fprintf(stderr, "The document of the benchmark could not be made\n");
            return 1;
        }
        std::printf("%d elements below the root\n", bench.ElementCount());
        g_pBench = &bench;
        const int result = RunBenchmarksWithRatios(argc, argv, "Rebuild",
                                                   {{"Rebuild", "PlainWalk", 3.0},
                                                    {"SetFilter", "PlainMatch", 3.0},
                                                    {"MirrorSelection", "PlainDifference", 3.0}});
        g_pBench = nullptr;
        if (result != 0)
            return result;
    }
    return 0;
}
