// Three MCP tools through CallTool on the GUI thread, each against the Qt step that bounds it from below:
// get_scene_info with every section on 20,000 mesh nodes over 2,000 materials against Qt's compact JSON writing of
// the answer it gave; update_animation with one translate track of 50,000 keys against Qt's parsing of the same
// request body; take_screenshot of a 1920 x 1080 window picture as PNG against QImageWriter writing that picture.

#include "RampPicture.h"
#include "RatioReporter.h"
#include "TestEnvironment.h"

#include "GuiApplication.h"
#include "McpEditorAccess.h"
#include "McpToolCall.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "ICoreInstance.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScene.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The editor as the tools see it: one document, and a fixed picture of the window.
class BenchEditorAccess : public McpEditorAccess
{
public:
    BenchEditorAccess(ICoreInstance* document, IApplicationContext* context, QImage window)
        : m_pDocument(document), m_pContext(context), m_window(std::move(window))
    {
    }

    IScene* GetActiveScene() override { return m_pDocument->GetScene(); }
    ICoreInstance* GetCurrentDocument() override { return m_pDocument; }
    QImage GrabMainWindow() override { return m_window; }
    IApplicationContext* GetApplicationContext() override { return m_pContext; }

private:
    ICoreInstance* m_pDocument;
    IApplicationContext* m_pContext;
    QImage m_window;
};

// The ramp of the picture benchmarks: a window shows less detail, so PNG encoding weighs at least as much there.
QImage WindowPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(RampByte(x, y, 0, width), RampByte(x, y, 1, width), RampByte(x, y, 2, width));
    }
    return picture;
}

// Mesh nodes under the root, one triangle each, their materials taken in turn; and one animation.
class ToolsBench
{
public:
    explicit ToolsBench(GuiApplication& application)
        : m_document(application.CreateCoreInstance()),
          m_access(m_document.get(), &application, WindowPicture(SmokeOr(1920, 192), SmokeOr(1080, 108)))
    {
        IScene* scene = m_document ? m_document->GetScene() : nullptr;
        if (!scene)
            return;
        std::vector<IMaterial*> materials;
        for (int index = 0; index < SmokeOr(2000, 20); ++index)
            materials.push_back(scene->GetMaterialManager()->CreateMaterial(QStringLiteral("material %1").arg(index)));
        std::vector<sImportVertex> triangle(3);
        triangle[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
        triangle[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
        for (sImportVertex& vertex : triangle)
            vertex.normal = glm::vec3(0.0f, 0.0f, 1.0f);
        INode* root = scene->GetRootNode();
        const int nodeCount = SmokeOr(20000, 200);
        for (int index = 0; index < nodeCount; ++index) {
            INode* node = root->CreateChildNode(QStringLiteral("mesh %1").arg(index), SceneElementMeshNode, true);
            qobject_cast<IMeshNode*>(node)->AddGeometryFromVertices(materials[size_t(index) % materials.size()],
                                                                    triangle, {0, 1, 2});
            if (index == 0)
                m_animatedNodeId = node->GetId();
        }
        IAnimation* animation = scene->GetAnimationManager()->CreateAnimation(0.0f, 240.0f);
        if (animation)
            m_animationId = animation->GetId();
    }

    bool IsReady() const { return !m_animationId.isEmpty() && !m_animatedNodeId.isEmpty(); }
    BenchEditorAccess* Access() { return &m_access; }
    IScene* Scene() const { return m_document->GetScene(); }
    const QString& AnimationId() const { return m_animationId; }
    const QString& AnimatedNodeId() const { return m_animatedNodeId; }

private:
    std::unique_ptr<ICoreInstance> m_document;
    BenchEditorAccess m_access;
    QString m_animationId;
    QString m_animatedNodeId;
};

ToolsBench* g_pBench = nullptr;

QJsonObject ToolCall(const char* name, const QJsonObject& arguments = {})
{
    return QJsonObject{{"name", name}, {"arguments", arguments}};
}

// The text of the result's first item; empty when the tool is unknown.
QString FirstText(const std::optional<QJsonObject>& result)
{
    return result ? (*result)["content"].toArray()[0].toObject()["text"].toString() : QString();
}

void GetSceneInfo(benchmark::State& state)
{
    const QJsonObject call = ToolCall("get_scene_info");
    for (auto _ : state)
        benchmark::DoNotOptimize(CallTool(call, g_pBench->Access()));
    if (!FirstText(CallTool(call, g_pBench->Access())).startsWith('{'))
        state.SkipWithError("get_scene_info gave no description");
}

void WriteSceneInfoJson(benchmark::State& state)
{
    const QJsonDocument answer =
        QJsonDocument::fromJson(FirstText(CallTool(ToolCall("get_scene_info"), g_pBench->Access())).toUtf8());
    if (!answer.isObject())
        state.SkipWithError("get_scene_info gave no description");
    for (auto _ : state)
        benchmark::DoNotOptimize(answer.toJson(QJsonDocument::Compact));
}

// The "tools/call" request that sets one translate track of keyCount keys on the animated node.
QByteArray UpdateAnimationRequest(int keyCount)
{
    QJsonObject samples;
    for (int key = 0; key < keyCount; ++key)
        samples.insert(QString::number(key), QJsonArray{key, 0.5 * key, 1.0});
    const QJsonObject arguments{
        {"id", g_pBench->AnimationId()},
        {"keyframes", QJsonArray{QJsonObject{
                          {"node_id", g_pBench->AnimatedNodeId()},
                          {"tracks", QJsonArray{QJsonObject{{"type", "translate"}, {"time_samples", samples}}}}}}}};
    const QJsonObject request{
        {"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", ToolCall("update_animation", arguments)}};
    return QJsonDocument(request).toJson(QJsonDocument::Compact);
}

int AnimationKeyCount()
{
    return SmokeOr(50000, 500);
}

void UpdateAnimation(benchmark::State& state)
{
    const QJsonObject call =
        QJsonDocument::fromJson(UpdateAnimationRequest(AnimationKeyCount())).object()["params"].toObject();
    QUndoStack* undoStack = g_pBench->Scene()->GetUndoStack();
    QString answer;
    for (auto _ : state) {
        answer = FirstText(CallTool(call, g_pBench->Access()));
        // The history would otherwise keep every iteration's tracks.
        state.PauseTiming();
        undoStack->clear();
        state.ResumeTiming();
    }
    if (!answer.startsWith(QLatin1String("Successfully")))
        state.SkipWithError(qPrintable(answer));
}

void ParseUpdateAnimationBody(benchmark::State& state)
{
    const QByteArray body = UpdateAnimationRequest(AnimationKeyCount());
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(body));
}

void TakeScreenshot(benchmark::State& state)
{
    const QJsonObject call = ToolCall("take_screenshot");
    std::optional<QJsonObject> result;
    for (auto _ : state)
        result = CallTool(call, g_pBench->Access());
    const QJsonObject image = result ? (*result)["content"].toArray()[0].toObject() : QJsonObject();
    if (image["mimeType"] != QLatin1String("image/png") || image["data"].toString().isEmpty())
        state.SkipWithError("take_screenshot gave no PNG");
}

void WritePng(benchmark::State& state)
{
    const QImage picture = g_pBench->Access()->GrabMainWindow();
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "PNG");
        if (!writer.write(picture))
            state.SkipWithError("QImageWriter wrote no PNG");
        benchmark::DoNotOptimize(bytes);
    }
}

void Settings(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(MinSeconds<1>);
}

BENCHMARK(GetSceneInfo)->Apply(Settings);
BENCHMARK(WriteSceneInfoJson)->Apply(Settings);
BENCHMARK(UpdateAnimation)->Apply(Settings);
BENCHMARK(ParseUpdateAnimationBody)->Apply(Settings);
BENCHMARK(TakeScreenshot)->Apply(Settings);
BENCHMARK(WritePng)->Apply(Settings);

} // namespace

int main(int argc, char** argv)
{
    // The application prepares a user folder and the tools read settings: both go to a folder of their own.
    QTemporaryDir home(QDir::tempPath() + "/mivo-bench-XXXXXX");
    if (!home.isValid())
        return 2;
    IsolateUserFolders(home.path());
    // The tools need no window: the picture of the window is the benchmark's own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    GuiApplication application(argc, argv);
    application.Init(LoggingModeNowhere);
    application.StartPlugins();
    ToolsBench bench(application);
    if (!bench.IsReady()) {
        std::fprintf(stderr, "The document of the benchmark could not be made\n");
        return 1;
    }
    g_pBench = &bench;
    const int result = RunBenchmarksWithRatios(argc, argv, "GetSceneInfo",
                                               {{"GetSceneInfo", "WriteSceneInfoJson", 4.0},
                                                {"UpdateAnimation", "ParseUpdateAnimationBody", 3.0},
                                                {"TakeScreenshot", "WritePng", 1.3}},
                                               [](const RatioReporter& reporter) {
                                                   std::printf("get_scene_info: %.1f ms (aim: at most 200 ms)\n",
                                                               reporter.GetBestTime("GetSceneInfo"));
                                               });
    g_pBench = nullptr;
    return result;
}
