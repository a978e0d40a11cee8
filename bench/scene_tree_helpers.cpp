// The scene-tree helpers over a 100,000-node tree with every node listed in reverse order (what "select
// all" followed by a delete hands them), against a plain pre-order walk of the same tree.

#include "RatioReporter.h"
#include "SceneTreeUtils.h"
#include "TestSceneObjects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// Times two scene-tree helpers and a recursive walk on one shared in-memory tree, whose test nodes
// answer child queries from a plain vector. The tree is built on first use and not changed
// afterwards, so each benchmark sees the same input whatever order they run in. The walk is the
// base of both ratios in main.
constexpr int NodeCount = 100000;
constexpr int ChildrenPerNode = 4;

class BenchNode : public TestNode
{
public:
    QString GetName() override { return QString(); }
    size_t GetChildCount(eSceneElementType mask) const override
    {
        return (mask & SceneElementNode) ? m_children.size() : 0;
    }
    // Gives null past the last child or for a mask without the node bit, in step with the count
    // above.
    ISceneElement* GetChild(size_t index, eSceneElementType mask) const override
    {
        return (mask & SceneElementNode) && index < m_children.size() ? m_children[index] : nullptr;
    }

    // Not owned: the tree's nodes vector owns them.
    std::vector<BenchNode*> m_children;
};

struct sTree
{
    // Held by pointer so that node addresses, which m_children and reversed store, survive the
    // growth of this vector.
    std::vector<std::unique_ptr<BenchNode>> nodes;
    std::vector<INode*> reversed;

    sTree()
    {
        for (int index = 0; index < NodeCount; ++index) {
            nodes.push_back(std::make_unique<BenchNode>());
            // Children of node p have the indices 4p + 1 to 4p + 4: nodes 1 to 4 go under 0, node
            // 5 under 1. The parent's index is smaller, so it already exists.
            if (index > 0)
                nodes[(index - 1) / ChildrenPerNode]->m_children.push_back(nodes.back().get());
        }
        // Indices run level by level, so the reversed list has every child ahead of its parent and
        // the root last.
        for (auto node = nodes.rbegin(); node != nodes.rend(); ++node)
            reversed.push_back(node->get());
    }
};

const sTree& Tree()
{
    static const sTree tree;
    return tree;
}

// Adds a node before its subtree. Recursion stays ten levels deep here, as nine full levels hold
// 87,381 nodes.
void PreOrder(INode* node, std::vector<INode*>& out)
{
    out.push_back(node);
    for (size_t index = 0; index < node->GetChildCount(SceneElementAll); ++index) {
        ISceneElement* child = node->GetChild(index, SceneElementAll);
        if (child->GetType() != SceneElementGeometry)
            PreOrder(qobject_cast<INode*>(child), out);
    }
}

void PlainPreOrderWalk(benchmark::State& state)
{
    INode* root = Tree().nodes.front().get();
    for (auto _ : state) {
        // A fresh vector each time keeps its allocations within the measured work.
        std::vector<INode*> out;
        PreOrder(root, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * NodeCount);
}
BENCHMARK(PlainPreOrderWalk)->Unit(benchmark::kMillisecond);

void CollectAllChildrenOfEveryNode(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CollectAllChildren(Tree().reversed).data());
    state.SetItemsProcessed(state.iterations() * NodeCount);
}
BENCHMARK(CollectAllChildrenOfEveryNode)->Unit(benchmark::kMillisecond);

void SortEveryNode(benchmark::State& state)
{
    INode* root = Tree().nodes.front().get();
    for (auto _ : state)
        benchmark::DoNotOptimize(SortAccordingToTheSceneTree(Tree().reversed, root, true).data());
    state.SetItemsProcessed(state.iterations() * NodeCount);
}
BENCHMARK(SortEveryNode)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, "CollectAllChildrenOfEveryNode",
                                   {{"CollectAllChildrenOfEveryNode", "PlainPreOrderWalk", 2.0},
                                    {"SortEveryNode", "PlainPreOrderWalk", 2.0}});
}
