// Deleting every child of one group of 10,000 mesh nodes (one 12-triangle box each, placed on a grid, in the
// scene's ray casting) as one undo step, its undo and its redo, each against one refresh of the same tree at
// the end of a geometric modification (world matrices, instance transforms, boxes and the ray scene's commit):
// the work the step's own unlock does once. A step that refreshed boxes for every removed or inserted sibling
// would grow with the square of the count.

#include "RatioReporter.h"
#include "TestDocument.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <set>
#include <vector>

namespace {

constexpr int ChildCount = 10000;
constexpr int GridColumns = 100;

// A unit cube: 8 corners, 12 triangles.
void SetCube(Geometry& geometry)
{
    std::vector<sVertex> vertices;
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 position(corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f);
        vertices.push_back({position, glm::normalize(position)});
    }
    geometry.SetVertices(vertices);
    geometry.SetIndices({0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5});
}

struct sDocumentTree
{
    TestDocument document{nullptr};
    std::set<ISceneElement*> children;

    sDocumentTree()
    {
        Scene& scene = document.GetSceneImpl();
        INode* group = scene.GetRoot().CreateChildNode(QStringLiteral("Group"), SceneElementNode, true);
        for (int index = 0; index < ChildCount; ++index) {
            auto* node =
                static_cast<MeshNode*>(group->CreateChildNode(QStringLiteral("box"), SceneElementMeshNode, true));
            SetCube(*static_cast<Geometry*>(node->AddGeometry(nullptr)));
            node->SetTransform(glm::vec3(float(index % GridColumns) * 2.0f, float(index / GridColumns) * 2.0f, 0.0f),
                               glm::vec3(0.0f, 0.0f, float(index % 90)), glm::vec3(1.0f));
            children.insert(node);
        }
        scene.LockScene(SceneModificationStructure);
        scene.GetRoot().BuildRayTracingScene();
        scene.UnlockScene(SceneModificationStructure);
    }
};

sDocumentTree& DocumentTree()
{
    static sDocumentTree tree;
    return tree;
}

void FullRefresh(benchmark::State& state)
{
    Scene& scene = DocumentTree().document.GetSceneImpl();
    for (auto _ : state) {
        scene.LockScene(SceneModificationTransform);
        scene.UnlockScene(SceneModificationTransform);
    }
    state.SetItemsProcessed(state.iterations() * ChildCount);
}
BENCHMARK(FullRefresh)->Unit(benchmark::kMillisecond);

// Each run starts and ends with all children in the tree and an empty undo stack; the undone deletion is
// dropped without freeing anything.
void DeleteAll(benchmark::State& state)
{
    sDocumentTree& tree = DocumentTree();
    Scene& scene = tree.document.GetSceneImpl();
    for (auto _ : state) {
        scene.DeleteElements(tree.children);
        state.PauseTiming();
        scene.GetUndoStack()->undo();
        scene.GetUndoStack()->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * ChildCount);
}
BENCHMARK(DeleteAll)->Unit(benchmark::kMillisecond);

void UndoDeleteAll(benchmark::State& state)
{
    sDocumentTree& tree = DocumentTree();
    Scene& scene = tree.document.GetSceneImpl();
    for (auto _ : state) {
        state.PauseTiming();
        scene.DeleteElements(tree.children);
        state.ResumeTiming();
        scene.GetUndoStack()->undo();
        state.PauseTiming();
        scene.GetUndoStack()->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * ChildCount);
}
BENCHMARK(UndoDeleteAll)->Unit(benchmark::kMillisecond);

void RedoDeleteAll(benchmark::State& state)
{
    sDocumentTree& tree = DocumentTree();
    Scene& scene = tree.document.GetSceneImpl();
    for (auto _ : state) {
        state.PauseTiming();
        scene.DeleteElements(tree.children);
        scene.GetUndoStack()->undo();
        state.ResumeTiming();
        scene.GetUndoStack()->redo();
        state.PauseTiming();
        scene.GetUndoStack()->undo();
        scene.GetUndoStack()->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * ChildCount);
}
BENCHMARK(RedoDeleteAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, "DeleteAll",
                                   {{"DeleteAll", "FullRefresh", 10.0},
                                    {"UndoDeleteAll", "FullRefresh", 10.0},
                                    {"RedoDeleteAll", "FullRefresh", 10.0}});
}
