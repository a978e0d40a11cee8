// The scene's refresh at the end of a geometric modification (world matrices, instance transforms, boxes and
// the ray scene's commit over the whole tree) on a 100,000-node tree with fan-out 4 to 8, against a flat pass
// that does the same matrix products, inversions and box carries over contiguous arrays in tree order. Also
// one position edit of a node, which refreshes the tree twice (its undo lock and its transform lock).

#include "RatioReporter.h"
#include "RefreshTree.h"

#include "scene/Node.h"
#include "scene/Scene.h"

#include "ICoreInstance.h"
#include "IVec3Parameter.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <vector>

namespace {

constexpr int NodeCount = 100000;

const sTreeShape& Shape()
{
    static const sTreeShape shape(NodeCount);
    return shape;
}

sDocumentTree& DocumentTree()
{
    static sDocumentTree tree(Shape());
    return tree;
}

void SceneRefresh(benchmark::State& state)
{
    sDocumentTree& tree = DocumentTree();
    for (auto _ : state)
        tree.Refresh();
    state.SetItemsProcessed(state.iterations() * NodeCount);
}
BENCHMARK(SceneRefresh)->Unit(benchmark::kMillisecond);

void PositionEdit(benchmark::State& state)
{
    IVec3Parameter* position = DocumentTree().nodes[1]->GetPositionParameter();
    float x = 0.0f;
    for (auto _ : state)
        position->SetValue(glm::vec3(x += 1.0f, 0.0f, 0.0f));
    state.SetItemsProcessed(state.iterations() * NodeCount);
}
BENCHMARK(PositionEdit)->Unit(benchmark::kMillisecond);

// The same work over arrays: world = parent world x local and its inverse in tree order, then boxes carried
// by centre and half extent from the last node to the first.
void FlatRefresh(benchmark::State& state)
{
    const sTreeShape& shape = Shape();
    const size_t count = shape.parents.size();
    std::vector<glm::mat4> locals(count);
    for (size_t index = 0; index < count; ++index)
        locals[index] = DocumentTree().nodes[index]->GetLocalMatrix();
    std::vector<glm::mat4> worlds(count);
    std::vector<glm::mat4> inverses(count);
    std::vector<sBoundingBox> boxes(count);

    for (auto _ : state) {
        for (size_t index = 0; index < count; ++index) {
            const int parent = shape.parents[index];
            worlds[index] = parent < 0 ? locals[index] : worlds[size_t(parent)] * locals[index];
            inverses[index] = glm::inverse(worlds[index]);
        }
        for (size_t index = 0; index < count; ++index)
            boxes[index] = shape.contents[index];
        for (size_t index = count; index-- > 0;) {
            const int parent = shape.parents[index];
            if (parent < 0)
                continue;
            const sBoundingBox& box = boxes[index];
            const glm::vec3 centre = (box.min + box.max) * 0.5f;
            const glm::vec3 extent = centre - box.min;
            const glm::mat4& m = locals[index];
            const glm::vec3 carriedCentre(m * glm::vec4(centre, 1.0f));
            const glm::vec3 carriedExtent = glm::abs(glm::vec3(m[0]) * extent.x) +
                                            glm::abs(glm::vec3(m[1]) * extent.y) + glm::abs(glm::vec3(m[2]) * extent.z);
            sBoundingBox& into = boxes[size_t(parent)];
            into.min = glm::min(into.min, carriedCentre - carriedExtent);
            into.max = glm::max(into.max, carriedCentre + carriedExtent);
        }
        benchmark::DoNotOptimize(inverses.data());
        benchmark::DoNotOptimize(boxes.data());
    }
    state.SetItemsProcessed(state.iterations() * NodeCount);
}
BENCHMARK(FlatRefresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, "SceneRefresh", {{"SceneRefresh", "FlatRefresh", 3.0}});
}
