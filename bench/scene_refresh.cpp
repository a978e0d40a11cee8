// The scene's refresh at the end of a geometric modification (world matrices, instance transforms, boxes and
// the ray scene's commit over the whole tree) on a 100,000-node tree with fan-out 4 to 8, against a flat pass
// that does the same matrix products, inversions and box carries over contiguous arrays in tree order. Also
// one position edit of a node, which refreshes the tree twice (its undo lock and its transform lock).

#include "RatioReporter.h"
#include "TestDocument.h"

#include "scene/Node.h"
#include "scene/Scene.h"

#include "ICoreInstance.h"
#include "IVec3Parameter.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int NodeCount = 100000;
constexpr int MaxDepth = 12;

// A node with content of its own, so that every child's box is carried into its parent.
class ContentNode : public Node
{
public:
    ContentNode(const QString& name, Scene* scene, const sBoundingBox& content) : Node(name, scene), m_content(content)
    {
    }

    void UpdateBoundingBox() override
    {
        Node::UpdateBoundingBox();
        sBoundingBox box = GetBoundingBox();
        box.min = glm::min(box.min, m_content.min);
        box.max = glm::max(box.max, m_content.max);
        SetBoundingBox(box);
    }

private:
    sBoundingBox m_content;
};

struct sTransform
{
    glm::vec3 position;
    glm::vec3 rotation;
    glm::vec3 scale;
};

// The tree's shape and values, in breadth-first order (every parent before its children).
struct sTreeShape
{
    std::vector<int> parents; // -1 for the root
    std::vector<sTransform> transforms;
    std::vector<sBoundingBox> contents;

    sTreeShape()
    {
        std::mt19937 engine(7);
        std::uniform_int_distribution<int> fanOut(4, 8);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::deque<std::pair<int, int>> open{{0, 0}};
        Add(-1, engine, unit);
        while (int(parents.size()) < NodeCount && !open.empty()) {
            const auto [parent, depth] = open.front();
            open.pop_front();
            if (depth >= MaxDepth)
                continue;
            for (int child = fanOut(engine); child > 0 && int(parents.size()) < NodeCount; --child) {
                open.emplace_back(int(parents.size()), depth + 1);
                Add(parent, engine, unit);
            }
        }
    }

    void Add(int parent, std::mt19937& engine, std::uniform_real_distribution<float>& unit)
    {
        parents.push_back(parent);
        transforms.push_back({glm::vec3(unit(engine), unit(engine), unit(engine)) * 10.0f,
                              glm::vec3(unit(engine), unit(engine), unit(engine)) * 180.0f,
                              glm::vec3(1.0f) + 0.5f * glm::vec3(unit(engine), unit(engine), unit(engine))});
        const glm::vec3 centre(unit(engine), unit(engine), unit(engine));
        contents.push_back({centre - 0.5f, centre + 0.5f});
    }
};

const sTreeShape& Shape()
{
    static const sTreeShape shape;
    return shape;
}

// The document with the tree under its root; the first node of the shape is the root's only child.
struct sDocumentTree
{
    TestDocument document{nullptr};
    std::vector<Node*> nodes;

    sDocumentTree()
    {
        const sTreeShape& shape = Shape();
        Scene& scene = document.GetSceneImpl();
        nodes.reserve(shape.parents.size());
        for (size_t index = 0; index < shape.parents.size(); ++index) {
            auto* node = new ContentNode(QStringLiteral("node"), &scene, shape.contents[index]);
            const sTransform& transform = shape.transforms[index];
            node->SetTransform(transform.position, transform.rotation, transform.scale);
            Node& parent = shape.parents[index] < 0 ? scene.GetRoot() : *nodes[size_t(shape.parents[index])];
            parent.AddChild(node, false);
            nodes.push_back(node);
        }
    }
};

sDocumentTree& DocumentTree()
{
    static sDocumentTree tree;
    return tree;
}

void SceneRefresh(benchmark::State& state)
{
    Scene& scene = DocumentTree().document.GetSceneImpl();
    for (auto _ : state) {
        scene.LockScene(SceneModificationTransform);
        scene.UnlockScene(SceneModificationTransform);
    }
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
