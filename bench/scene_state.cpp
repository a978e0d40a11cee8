// A snapshot's capture and application of the whole document state (camera, environment, background, node and
// geometry states, selection) on 10,000 mesh nodes with one 12-triangle geometry each, 1,000 of them selected,
// against Qt's compact JSON round trip of the same map: the work a snapshot's save and load does with it.

#include "RatioReporter.h"
#include "TestDocument.h"

#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <deque>
#include <random>
#include <vector>

namespace {

// Builds one document of cube meshes and times three operations on it: capturing its state into a
// map, applying such a map, and turning the map into JSON text and back. The three benchmarks
// share that document, and the last two take their map from it before their timed loops. The JSON
// time is the base that main sets both others against.
constexpr int NodeCount = 10000;
constexpr int SelectedEvery = 10;

// A unit cube: 8 corners, 12 triangles.
void SetCube(Geometry& geometry)
{
    std::vector<sVertex> vertices;
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 of the corner number give x, y and z, so corner 5 (binary 101) lies at
        // (1, 0, 1). The normal points away from the cube's centre, for corner 5 along (0.5, -0.5,
        // 0.5), and its length is never zero before scaling because each component is 0.5 or -0.5.
        const glm::vec3 position(corner & 1, (corner >> 1) & 1, (corner >> 2) & 1);
        vertices.push_back({position, glm::normalize(position - 0.5f)});
    }
    geometry.SetVertices(vertices);
    // The winding turns each triangle outwards: 0, 2, 1 lies in the z = 0 side and faces -z.
    geometry.SetIndices({0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5});
}

// Breadth first with fan-out 4 to 8; every tenth node selected.
struct sDocument
{
    TestDocument document{nullptr};

    sDocument()
    {
        Scene& scene = document.GetSceneImpl();
        // The fixed seed repeats the same tree on every run of one build.
        std::mt19937 engine(11);
        std::uniform_int_distribution<int> fanOut(4, 8);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::deque<Node*> open{&scene.GetRoot()};
        std::set<ISceneElement*> selection;
        int count = 0;
        while (count < NodeCount) {
            Node* parent = open.front();
            open.pop_front();
            // Testing the count here too cuts the last family short at exactly NodeCount nodes.
            // The queue cannot run empty earlier, since a parent taken off it adds at least four
            // children.
            for (int child = fanOut(engine); child > 0 && count < NodeCount; --child, ++count) {
                auto* node =
                    static_cast<MeshNode*>(parent->CreateChildNode(QStringLiteral("mesh"), SceneElementMeshNode, true));
                node->SetTransform(glm::vec3(unit(engine), unit(engine), unit(engine)) * 10.0f,
                                   glm::vec3(unit(engine), unit(engine), unit(engine)) * 180.0f, glm::vec3(1.0f));
                SetCube(*static_cast<Geometry*>(node->AddGeometry(nullptr)));
                if (count % SelectedEvery == 0)
                    selection.insert(node);
                open.push_back(node);
            }
        }
        scene.LockScene(SceneModificationStructure);
        scene.UnlockScene(SceneModificationStructure);
        scene.SetSelection(selection, SelectionReplace);
    }
};

// Callers ask for the document ahead of their timed loops, so its construction is not measured.
sDocument& Document()
{
    static sDocument document;
    return document;
}

void GetSceneState(benchmark::State& state)
{
    Scene& scene = Document().document.GetSceneImpl();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.GetSceneState(1));
}
BENCHMARK(GetSceneState)->Unit(benchmark::kMillisecond);

void SetSceneState(benchmark::State& state)
{
    Scene& scene = Document().document.GetSceneImpl();
    const QVariantMap captured = scene.GetSceneState(1);
    for (auto _ : state)
        scene.SetSceneState(captured, 0x1BE);
}
BENCHMARK(SetSceneState)->Unit(benchmark::kMillisecond);

void JsonRoundTrip(benchmark::State& state)
{
    const QVariantMap captured = Document().document.GetSceneImpl().GetSceneState(1);
    for (auto _ : state) {
        // One iteration covers both directions, so each ratio sets a capture or an application
        // against writing and parsing together.
        const QByteArray text = QJsonDocument::fromVariant(captured).toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text).toVariant());
    }
}
BENCHMARK(JsonRoundTrip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, "GetSceneState",
                                   {{"GetSceneState", "JsonRoundTrip", 3.0}, {"SetSceneState", "JsonRoundTrip", 3.0}});
}
