// One step of a move-gizmo drag against one refresh of the same tree.
//
// The tree is scene_refresh's shape with 10,000 nodes; 1,000 of them are selected, every eighth leaf, so that no
// selected node lies below another. A step is what the viewport does at each pointer move of a drag along the X
// handle: DragGizmo for the pointer's segment, then TransformationCommand::ApplyMatrix, whose transform lock places
// the nodes and, at its release, refreshes the tree. The pointer goes back and forth, so every step moves the nodes.
// The reference is the refresh alone (a transform lock and its release), which every step pays once.

#include "RatioReporter.h"
#include "RefreshTree.h"

#include "render/viewport/GizmoMath.h"
#include "scene/commands/TransformCommands.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int NodeCount = 10000;
constexpr int SelectedCount = 1000;

struct sDragScene
{
    sTreeShape shape{NodeCount};
    sDocumentTree tree{shape};
    std::unique_ptr<TransformationCommand> command;
    Node* firstSelected = nullptr;
    sGizmoDrag drag;

    sDragScene()
    {
        std::vector<bool> hasChildren(shape.parents.size(), false);
        for (int parent : shape.parents) {
            if (parent >= 0)
                hasChildren[size_t(parent)] = true;
        }
        std::vector<INode*> selected;
        int leaves = 0;
        for (size_t index = 0; index < shape.parents.size() && int(selected.size()) < SelectedCount; ++index) {
            if (!hasChildren[index] && leaves++ % 8 == 0)
                selected.push_back(tree.nodes[index]);
        }
        firstSelected = static_cast<Node*>(selected.front());
        // As the first move of a drag makes it.
        command = std::make_unique<TransformationCommand>(&tree.document.GetSceneImpl(), selected, true);

        // The move gizmo at the origin with world axes, its X handle pressed one unit out; a screen scale of 0.01
        // makes the handle two units long.
        drag.gizmoMode = GizmoMove;
        drag.handle = 0;
        drag.startMatrix = glm::mat4(1.0f);
        drag.axes = GizmoAxes(drag.startMatrix, false);
        drag.startHandlePoint = glm::vec3(1.0f, 0.0f, 0.0f);
        drag.screenScale = 0.01f;
    }
};

sDragScene& DragScene()
{
    static sDragScene scene;
    return scene;
}

// The pointer's segment crossing the X axis at x, seen from above and in front.
sPointerSegment PointerAt(float x)
{
    return {glm::vec3(x, -5.0f, 5.0f), glm::vec3(x, 5.0f, -5.0f)};
}

void DragStep(benchmark::State& state)
{
    sDragScene& scene = DragScene();
    int step = 0;
    for (auto _ : state) {
        const float x = (step++ % 2 == 0) ? 1.5f : 2.0f;
        const glm::mat4 gizmo = DragGizmo(scene.drag, PointerAt(x), 0.0f, true);
        scene.command->ApplyMatrix(gizmo * glm::inverse(scene.drag.startMatrix));
    }
    state.SetItemsProcessed(state.iterations() * SelectedCount);
}
BENCHMARK(DragStep)->Unit(benchmark::kMicrosecond)->Apply(MinSeconds<2>);

void TreeRefresh(benchmark::State& state)
{
    sDocumentTree& tree = DragScene().tree;
    for (auto _ : state)
        tree.Refresh();
    state.SetItemsProcessed(state.iterations() * NodeCount);
}
BENCHMARK(TreeRefresh)->Unit(benchmark::kMicrosecond)->Apply(MinSeconds<2>);

// The drag must move the selection, or the step times nothing: the first selected node ends one unit further in x.
bool CheckDrag()
{
    sDragScene& scene = DragScene();
    Node* node = scene.firstSelected;
    const float before = node->GetWorldMatrix()[3].x;
    const glm::mat4 gizmo = DragGizmo(scene.drag, PointerAt(2.0f), 0.0f, true);
    scene.command->ApplyMatrix(gizmo * glm::inverse(scene.drag.startMatrix));
    const float after = node->GetWorldMatrix()[3].x;
    scene.command->ApplyMatrix(glm::mat4(1.0f));
    std::printf("A step to x = 2 moves a selected node by %.3f in x\n", double(after - before));
    return std::abs(after - before - 1.0f) < 1e-3f;
}

} // namespace

int main(int argc, char** argv)
{
    if (!CheckDrag()) {
        std::fprintf(stderr, "The drag did not move the selection by one unit\n");
        return 1;
    }
    return RunBenchmarksWithRatios(argc, argv, "DragStep", {{"DragStep", "TreeRefresh", 1.5}});
}
