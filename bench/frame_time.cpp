// The document viewport's frames on GL, driven as Qt Quick drives the renderer of a core instance: render() with an
// 800 x 600 framebuffer bound, then glFinish. Scene A holds 16 mesh nodes, each a displaced grid of 182 x 182
// vertices (65,522 triangles, one draw chunk); scene B about the same triangles as 1,024 nodes of 1,024 triangles.
// One diffuse layer, no floor, the glow at its defaults, the radial gradient background.
//
// Frame times the frames that add to the accumulation (counter 1 to 15; the frame of counter 0, which also runs the
// glow chain, is FirstAccumulationFrame); Accumulation the 16 render calls after a reset, then one glFinish. The
// baseline is a bare program (position and normal, uMVPM, N.L) drawing the same draw chunks' GL buffers, one
// glDrawElements per chunk with the depth test, into an 800 x 600 RGBA16F target with depth: once (BareDraw) and 16
// times (SixteenBareDraws). RenderImage is the off-screen picture of the same view, with no target.
//
// Frames are timed by hand around render() and glFinish, so the frames of counter 0 that restart the accumulation
// stay out of Frame. The cpu_ms counters are the render thread's CPU time before glFinish: inside render() (DrawFrame
// and the driver's share on that thread, which on llvmpipe includes the vertex shading) and, for the bare draws, per
// draw. The whole machine's CPU column counts the rasterizer's threads too. On a busy machine run with
// --benchmark_repetitions=3: ratios and figures take the fastest repetition.
//
// Needs a display (Xvfb in the test run): without an OpenGL context the program says so and exits 0. Each scene is
// built when its first benchmark runs; --benchmark_enable_random_interleaving keeps both alive at once.

#include "BenchApplication.h"
#include "RatioReporter.h"

#include "app/CoreInstance.h"
#include "render/viewport/CoreRenderer.h"
#include "render/viewport/RenderTarget.h"
#include "scene/camera/Camera.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IImage.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "ISceneProperties.h"
#include "IVec3Parameter.h"

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Width = 800;
constexpr int Height = 600;
constexpr int AccumulationFrames = 16;
constexpr float AreaSide = 4.0f; // both scenes cover the same square

// A scene's node grid: tiles x tiles nodes, each a grid of columns x rows vertices.
struct sShape
{
    const char* name;
    int tiles;
    int columns;
    int rows;
};

// The smoke run draws a small scene A only.
const sShape SceneA{"A", 4, SmokeOr(182, 24), SmokeOr(182, 24)};
const sShape SceneB{"B", 32, 17, 33};

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ThreadCpuTime()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

// A smooth relief in world coordinates, so that neighbouring tiles meet.
float Relief(float x, float y)
{
    return 0.08f * std::sin(3.0f * x) * std::cos(2.5f * y);
}

glm::vec3 Normal(float x, float y)
{
    const float dx = 0.24f * std::cos(3.0f * x) * std::cos(2.5f * y);
    const float dy = -0.2f * std::sin(3.0f * x) * std::sin(2.5f * y);
    return glm::normalize(glm::vec3(-dx, -dy, 1.0f));
}

// One tile at origin in the node's coordinates; triangles wound clockwise seen from above (the front faces).
void MakeTile(const sShape& shape, const glm::vec2& origin, std::vector<sVertex>& vertices,
              std::vector<uint32_t>& indices)
{
    const float tile = AreaSide / float(shape.tiles);
    const glm::vec2 step(tile / float(shape.columns - 1), tile / float(shape.rows - 1));
    vertices.clear();
    indices.clear();
    for (int row = 0; row < shape.rows; ++row) {
        for (int column = 0; column < shape.columns; ++column) {
            const glm::vec2 local(float(column) * step.x, float(row) * step.y);
            const glm::vec2 world = origin + local;
            vertices.push_back({glm::vec3(local, Relief(world.x, world.y)), Normal(world.x, world.y)});
        }
    }
    const auto columns = uint32_t(shape.columns);
    for (uint32_t row = 0; row + 1 < uint32_t(shape.rows); ++row) {
        for (uint32_t column = 0; column + 1 < columns; ++column) {
            const uint32_t a = row * columns + column;
            const uint32_t b = a + 1;
            const uint32_t c = a + columns + 1;
            const uint32_t d = a + columns;
            indices.insert(indices.end(), {a, c, b, a, d, c});
        }
    }
}

GLuint CompileShader(QOpenGLExtraFunctions* gl, GLenum type, const char* source)
{
    const GLuint shader = gl->glCreateShader(type);
    gl->glShaderSource(shader, 1, &source, nullptr);
    gl->glCompileShader(shader);
    return shader;
}

// The baseline's program: the chunk layout's position and normal, N.L against a fixed light.
GLuint LinkBareProgram(QOpenGLExtraFunctions* gl)
{
    const GLuint vertex = CompileShader(gl, GL_VERTEX_SHADER,
                                        "attribute vec3 aP;\n"
                                        "attribute vec3 aN;\n"
                                        "uniform mat4 uMVPM;\n"
                                        "varying vec3 vN;\n"
                                        "void main() {\n"
                                        "    vN = aN;\n"
                                        "    gl_Position = uMVPM * vec4(aP, 1.0);\n"
                                        "}\n");
    const GLuint fragment = CompileShader(gl, GL_FRAGMENT_SHADER,
                                          "varying vec3 vN;\n"
                                          "void main() {\n"
                                          "    float l = max(dot(normalize(vN), vec3(0.3, 0.4, 0.866)), 0.0);\n"
                                          "    gl_FragColor = vec4(vec3(l), 1.0);\n"
                                          "}\n");
    const GLuint program = gl->glCreateProgram();
    gl->glAttachShader(program, vertex);
    gl->glAttachShader(program, fragment);
    gl->glBindAttribLocation(program, 0, "aP");
    gl->glBindAttribLocation(program, 1, "aN");
    gl->glLinkProgram(program);
    gl->glDeleteShader(vertex);
    gl->glDeleteShader(fragment);
    GLint linked = 0;
    gl->glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        gl->glDeleteProgram(program);
        return 0;
    }
    return program;
}

// One scene's core instance with its renderer and framebuffer, and the bare draw of the same chunks.
class SceneBench
{
public:
    SceneBench(Application* application, QOpenGLContext* context, const sShape& shape)
        : m_gl(context->extraFunctions()), m_instance(application)
    {
        Build(shape);
        m_pRenderer = static_cast<CoreRenderer*>(m_instance.GetRenderer(1.0f, false));
        delete m_pRenderer->createFramebufferObject(QSize(Width, Height));
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        m_framebuffer = std::make_unique<QOpenGLFramebufferObject>(QSize(Width, Height), format);

        const double start = Now();
        RenderFrame();
        m_gl->glFinish();
        m_firstFrame = Now() - start;

        // The meshes must show: their green diffuse over the blue background at the centre.
        const QColor centre = m_framebuffer->toImage(true).pixelColor(Width / 2, Height / 2);
        if (centre.green() <= centre.blue() + 16)
            m_error = "the meshes do not show in the frame (centre " + std::to_string(centre.red()) + ", " +
                      std::to_string(centre.green()) + ", " + std::to_string(centre.blue()) + ")";
        PrepareBareDraw();
    }

    ~SceneBench()
    {
        m_gl->glDeleteProgram(m_bareProgram);
        m_bareTarget.Release();
        m_framebuffer.reset();
    }

    const std::string& GetError() const { return m_error; }
    CoreRenderer& Renderer() { return *m_pRenderer; }
    double GetFirstFrameTime() const { return m_firstFrame; }
    size_t GetChunkCount() const { return m_draws.size(); }
    size_t GetTriangleCount() const { return m_triangles; }

    // render() with the framebuffer bound, as the item renderer calls it; the CPU time it took on this thread.
    double RenderFrame()
    {
        m_framebuffer->bind();
        m_gl->glViewport(0, 0, Width, Height);
        const double start = ThreadCpuTime();
        m_pRenderer->render();
        const double cpu = ThreadCpuTime() - start;
        m_framebuffer->release();
        return cpu;
    }

    void BareDraw()
    {
        QOpenGLExtraFunctions* gl = m_gl;
        m_bareTarget.Bind();
        gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glDepthFunc(GL_LEQUAL);
        gl->glUseProgram(m_bareProgram);
        gl->glEnableVertexAttribArray(0);
        gl->glEnableVertexAttribArray(1);
        for (const sBareDraw& draw : m_draws) {
            gl->glUniformMatrix4fv(m_mvpLocation, 1, GL_FALSE, glm::value_ptr(draw.mvp));
            gl->glBindBuffer(GL_ARRAY_BUFFER, draw.vertexBuffer);
            gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, draw.indexBuffer);
            gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
            gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(12));
            gl->glDrawElements(GL_TRIANGLES, draw.indexCount, GL_UNSIGNED_SHORT, nullptr);
        }
        gl->glDisableVertexAttribArray(1);
        gl->glDisableVertexAttribArray(0);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glUseProgram(0);
        gl->glDisable(GL_DEPTH_TEST);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void Finish() { m_gl->glFinish(); }
    bool HasGlError() const { return m_gl->glGetError() != GL_NO_ERROR; }

private:
    struct sBareDraw
    {
        GLuint vertexBuffer;
        GLuint indexBuffer;
        GLsizei indexCount;
        glm::mat4 mvp;
    };

    void Build(const sShape& shape)
    {
        Scene& scene = m_instance.GetSceneImpl();
        scene.LockScene(SceneModificationStructure);
        scene.GetFloorEnabledParameter()->SetValueNoUndo(false);
        scene.GetBackgroundModeParameter()->SetValueNoUndo(BackgroundRadialGradient);
        scene.GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(0.1f, 0.1f, 0.6f, 1.0f));
        scene.GetBackgroundColor2Parameter()->SetValueNoUndo(glm::vec4(0.0f, 0.0f, 0.3f, 1.0f));

        IMaterial* material = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Diffuse"));
        IMaterialLayer* layer = material->GetLayer(0);
        layer->GetSpecularEnabledParameter()->SetValueNoUndo(false);
        layer->GetDiffuseColorParameter()->SetValueNoUndo(glm::vec4(0.2f, 0.8f, 0.2f, 1.0f));

        std::vector<sVertex> vertices;
        std::vector<uint32_t> indices;
        const float tile = AreaSide / float(shape.tiles);
        for (int index = 0; index < shape.tiles * shape.tiles; ++index) {
            const glm::vec2 origin(-AreaSide / 2.0f + tile * float(index % shape.tiles),
                                   -AreaSide / 2.0f + tile * float(index / shape.tiles));
            MakeTile(shape, origin, vertices, indices);
            auto* node = static_cast<MeshNode*>(scene.GetRoot().CreateChildNode(QStringLiteral("tile"),
                                                                                SceneElementMeshNode, true));
            node->SetTransform(glm::vec3(origin, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f));
            auto* geometry = static_cast<Geometry*>(node->AddGeometry(material));
            geometry->SetVertices(vertices);
            geometry->SetIndices(indices);
            m_nodes.push_back(node);
        }
        scene.UnlockScene(SceneModificationStructure);

        // Looking down on the whole square, at the viewport's aspect so that no letterbox bar shows.
        Camera& camera = scene.GetCameraImpl();
        sCameraState view = camera.GetState();
        view.target = glm::vec3(0.0f);
        view.distance = 6.5f;
        view.yaw = 30.0f;
        view.pitch = 45.0f;
        view.aspect = float(Width) / float(Height);
        camera.SetState(view);
    }

    // After the first frame, which uploaded the chunks.
    void PrepareBareDraw()
    {
        m_bareProgram = LinkBareProgram(m_gl);
        if (!m_bareProgram) {
            m_error = "the bare program did not link";
            return;
        }
        m_mvpLocation = m_gl->glGetUniformLocation(m_bareProgram, "uMVPM");
        m_bareTarget.Create(m_gl, Width, Height, GL_FLOAT, true);
        if (!m_bareTarget.Exists()) {
            m_error = "no RGBA16F target with depth";
            return;
        }
        const glm::mat4 viewProjection = m_pRenderer->GetCameraBlock().viewProjection;
        for (MeshNode* node : m_nodes) {
            const Geometry* geometry = node->GetGeometryImpl(0);
            for (const sDrawChunk& chunk : geometry->GetDrawChunks()) {
                if (!chunk.vertexBuffer || !chunk.indexBuffer) {
                    m_error = "a draw chunk without GL buffers after the first frame";
                    return;
                }
                m_draws.push_back({chunk.vertexBuffer, chunk.indexBuffer, GLsizei(chunk.indices.size()),
                                   viewProjection * node->GetWorldMatrix()});
                m_triangles += chunk.indices.size() / 3;
            }
        }
    }

    QOpenGLExtraFunctions* m_gl;
    CoreInstance m_instance;
    CoreRenderer* m_pRenderer = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> m_framebuffer;
    std::vector<MeshNode*> m_nodes;
    GLuint m_bareProgram = 0;
    GLint m_mvpLocation = -1;
    RenderTarget m_bareTarget;
    std::vector<sBareDraw> m_draws;
    size_t m_triangles = 0;
    double m_firstFrame = 0.0;
    std::string m_error;
};

// The GL context and the scenes, made in main after the application object.
class FrameBench
{
public:
    explicit FrameBench(Application* application) : m_pApplication(application) {}

    ~FrameBench()
    {
        if (!m_context.isValid())
            return;
        m_context.makeCurrent(&m_surface);
        // A renderer releases its GL objects on a surface of its own, which it leaves current.
        for (std::unique_ptr<SceneBench>& scene : m_scenes) {
            scene.reset();
            m_context.makeCurrent(&m_surface);
        }
        m_context.doneCurrent();
    }

    // False without an OpenGL context.
    bool MakeContext()
    {
        m_surface.create();
        return m_context.create() && m_context.makeCurrent(&m_surface);
    }

    // The scene, built on first use; null after an error given to the benchmark.
    SceneBench* Get(const sShape& shape, benchmark::State& state)
    {
        std::unique_ptr<SceneBench>& scene = m_scenes[&shape == &SceneA ? 0 : 1];
        m_context.makeCurrent(&m_surface);
        if (!scene)
            scene = std::make_unique<SceneBench>(m_pApplication, &m_context, shape);
        if (!scene->GetError().empty()) {
            state.SkipWithError(scene->GetError().c_str());
            return nullptr;
        }
        return scene.get();
    }

    const SceneBench* Find(const sShape& shape) const { return m_scenes[&shape == &SceneA ? 0 : 1].get(); }

    // Render-thread CPU times, seconds, for the figures: the smallest mean of the repetitions.
    double frameCpu[2] = {};
    double firstAccumulationCpu[2] = {};
    double bareCpu[2] = {};

private:
    Application* m_pApplication;
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    std::unique_ptr<SceneBench> m_scenes[2];
};

FrameBench* g_pBench = nullptr;

int Index(const sShape& shape)
{
    return &shape == &SceneA ? 0 : 1;
}

// Keeps the smallest mean CPU time of the repetitions and shows this one's in milliseconds.
void ReportCpu(benchmark::State& state, double total, double* best)
{
    const double mean = total / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (best && (*best <= 0.0 || mean < *best))
        *best = mean;
    state.counters["cpu_ms"] = 1e3 * mean;
}

void CheckGl(SceneBench& scene, benchmark::State& state)
{
    if (scene.HasGlError())
        state.SkipWithError("a GL error");
}

// One timed frame per iteration: of counter 0 after a reset (with the glow chain), or of counters 1 to 15, the frame
// of counter 0 that restarts the accumulation then running untimed.
void TimeFrames(benchmark::State& state, const sShape* shape, bool counterZero)
{
    SceneBench* scene = g_pBench->Get(*shape, state);
    if (!scene)
        return;
    CoreRenderer& renderer = scene->Renderer();
    double cpu = 0.0;
    for (auto _ : state) {
        const uint32_t counter = renderer.GetAccumulatedFrames();
        if (counterZero || counter == 0 || counter >= AccumulationFrames) {
            renderer.ResetAccumulation();
            if (!counterZero) {
                scene->RenderFrame();
                scene->Finish();
            }
        }
        const double start = Now();
        cpu += scene->RenderFrame();
        scene->Finish();
        state.SetIterationTime(Now() - start);
    }
    double* best = counterZero ? g_pBench->firstAccumulationCpu : g_pBench->frameCpu;
    ReportCpu(state, cpu, &best[Index(*shape)]);
    CheckGl(*scene, state);
}

void Frame(benchmark::State& state, const sShape* shape)
{
    TimeFrames(state, shape, false);
}

void FirstAccumulationFrame(benchmark::State& state, const sShape* shape)
{
    TimeFrames(state, shape, true);
}

void Accumulation(benchmark::State& state, const sShape* shape)
{
    SceneBench* scene = g_pBench->Get(*shape, state);
    if (!scene)
        return;
    for (auto _ : state) {
        scene->Renderer().ResetAccumulation();
        const double start = Now();
        for (int frame = 0; frame < AccumulationFrames; ++frame)
            scene->RenderFrame();
        scene->Finish();
        state.SetIterationTime(Now() - start);
    }
    if (scene->Renderer().GetAccumulatedFrames() != uint32_t(AccumulationFrames))
        state.SkipWithError("the accumulation did not count 16 frames");
    CheckGl(*scene, state);
}

void BareDraws(benchmark::State& state, const sShape* shape, int count)
{
    SceneBench* scene = g_pBench->Get(*shape, state);
    if (!scene)
        return;
    double cpu = 0.0;
    for (auto _ : state) {
        const double start = Now();
        const double cpuStart = ThreadCpuTime();
        for (int draw = 0; draw < count; ++draw)
            scene->BareDraw();
        cpu += (ThreadCpuTime() - cpuStart) / double(count);
        scene->Finish();
        state.SetIterationTime(Now() - start);
    }
    ReportCpu(state, cpu, count == 1 ? &g_pBench->bareCpu[Index(*shape)] : nullptr);
    state.counters["chunks"] = double(scene->GetChunkCount());
    state.counters["triangles"] = double(scene->GetTriangleCount());
    CheckGl(*scene, state);
}

void BareDraw(benchmark::State& state, const sShape* shape)
{
    BareDraws(state, shape, 1);
}

void SixteenBareDraws(benchmark::State& state, const sShape* shape)
{
    BareDraws(state, shape, AccumulationFrames);
}

void RenderImage(benchmark::State& state, const sShape* shape)
{
    SceneBench* scene = g_pBench->Get(*shape, state);
    if (!scene)
        return;
    for (auto _ : state) {
        const double start = Now();
        const std::shared_ptr<IImage> picture = scene->Renderer().RenderImage(Width, Height);
        state.SetIterationTime(Now() - start);
        if (!picture) {
            state.SkipWithError("RenderImage gave no picture");
            return;
        }
    }
    CheckGl(*scene, state);
}

void Settings(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)->UseManualTime();
    MinSeconds<2>(benchmark);
}

// Scene A's frame first: it is the smoke case.
BENCHMARK_CAPTURE(Frame, SceneA, &SceneA)->Apply(Settings);
BENCHMARK_CAPTURE(FirstAccumulationFrame, SceneA, &SceneA)->Apply(Settings);
BENCHMARK_CAPTURE(Accumulation, SceneA, &SceneA)->Apply(Settings);
BENCHMARK_CAPTURE(BareDraw, SceneA, &SceneA)->Apply(Settings);
BENCHMARK_CAPTURE(SixteenBareDraws, SceneA, &SceneA)->Apply(Settings);
BENCHMARK_CAPTURE(RenderImage, SceneA, &SceneA)->Apply(Settings);
BENCHMARK_CAPTURE(Frame, SceneB, &SceneB)->Apply(Settings);
BENCHMARK_CAPTURE(FirstAccumulationFrame, SceneB, &SceneB)->Apply(Settings);
BENCHMARK_CAPTURE(Accumulation, SceneB, &SceneB)->Apply(Settings);
BENCHMARK_CAPTURE(BareDraw, SceneB, &SceneB)->Apply(Settings);
BENCHMARK_CAPTURE(SixteenBareDraws, SceneB, &SceneB)->Apply(Settings);
BENCHMARK_CAPTURE(RenderImage, SceneB, &SceneB)->Apply(Settings);

void PrintFigures(const RatioReporter& reporter)
{
    for (const sShape* shape : {&SceneA, &SceneB}) {
        const SceneBench* scene = g_pBench->Find(*shape);
        if (!scene)
            continue;
        const std::string suffix = std::string("/Scene") + shape->name;
        const double bare = reporter.GetBestTime("BareDraw" + suffix);
        const double first = reporter.GetBestTime("FirstAccumulationFrame" + suffix);
        const int index = Index(*shape);
        std::printf("Scene %s (%zu nodes, %zu chunks, %zu triangles): first frame %.1f ms; DrawFrame CPU %.2f ms a "
                    "frame, %.2f ms at counter 0 (the bare draw's %.2f ms)",
                    shape->name, size_t(shape->tiles * shape->tiles), scene->GetChunkCount(), scene->GetTriangleCount(),
                    1e3 * scene->GetFirstFrameTime(), 1e3 * g_pBench->frameCpu[index],
                    1e3 * g_pBench->firstAccumulationCpu[index], 1e3 * g_pBench->bareCpu[index]);
        if (bare > 0.0 && first > 0.0)
            std::printf("; counter 0 frame %.2fx the bare draw", first / bare);
        std::printf("; RenderImage(800, 600) %.1f ms\n", reporter.GetBestTime("RenderImage" + suffix));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // As the GL tests: through the display when there is one, else offscreen, where no context is made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    BenchApplication application(argc, argv);
    FrameBench bench(&application);
    if (!bench.MakeContext()) {
        std::printf("No OpenGL context (no display?): frame_time skipped\n");
        return 0;
    }
    g_pBench = &bench;
    const int result = RunBenchmarksWithRatios(argc, argv, "Frame/SceneA",
                                               {{"Frame/SceneA", "BareDraw/SceneA", 2.0},
                                                {"Accumulation/SceneA", "SixteenBareDraws/SceneA", 2.0},
                                                {"Frame/SceneB", "BareDraw/SceneB", 2.0},
                                                {"Accumulation/SceneB", "SixteenBareDraws/SceneB", 2.0}},
                                               PrintFigures);
    g_pBench = nullptr;
    return result;
}
