// The lightmap baker's whole bake through the tool on a document with the scene's own materials and ray casting:
// how much memory a bake takes, and how soon Stop returns.
//
// Memory: a 2048 x 2048 Draft bake of the rays scene (LightmapBoxScene.h: 256 boxes of 768 triangles, floor shown);
// target: the process's resident peak (getrusage's ru_maxrss) at most 1 GiB. It runs first, since the peak never
// goes down, and prints the peak before the bake beside it (the document built and the tool made).
//
// Cancel: a 1024 x 1024 Good bake of the same boxes standing on a ground of 1,000,000 triangles, stopped at 40
// moments spread evenly over its progress signal ((k + 0.5) / 40 of the whole bake), each moment once with the
// scene free and once while another thread holds it exclusively, as a load does. Target: every Stop returns within
// 250 ms; the worst and the mean are printed for both, with the bake's step at every moment over the bound, and the
// steps' times of one whole bake. Packing and rasterizing report no progress, so a Stop as each starts is printed
// beside them; it comes before the step's first test of cancel, so it shows no stretch inside the step.

#include "BareTriangleScene.h"
#include "BenchApplication.h"
#include "LightmapBoxScene.h"
#include "RatioReporter.h"
#include "TestDocument.h"

#include "tools/Lightmap.h"

#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "scene/SceneMutex.h"
#include "scene/parameters/SceneLockGuard.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IMaterialManager.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The tool's parameter indices: side 256 << resolution, 64 << (2 x quality) rays a texel.
constexpr int Resolution1024 = 2;
constexpr int Resolution2048 = 3;
constexpr int QualityDraft = 0;
constexpr int QualityGood = 1;

constexpr double StopBoundMs = 250.0;
constexpr double PeakBoundMiB = 1024.0;

double PeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

double MillisecondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

const char* const StepNames[] = {"charts", "packing", "rasterizing", "render", "snapshots", "snapshot render"};
constexpr size_t StepCount = std::size(StepNames);

const char* StepName(int step)
{
    return step >= 0 && step < int(StepCount) ? StepNames[step] : "start";
}

// What the tool reports of its running bake, from whichever thread it reports on; the document's thread waits
// here for a share of the progress or the bake's end.
class BakeWatch
{
public:
    explicit BakeWatch(Lightmap& tool)
    {
        QObject::connect(
            &tool, &ILightmap::progress, &tool, [this](int, float value) { Update([&] { m_progress = value; }); },
            Qt::DirectConnection);
        QObject::connect(
            &tool, &ILightmap::ready, &tool, [this] { Update([&] { m_ready = m_ended = true; }); },
            Qt::DirectConnection);
        QObject::connect(
            &tool, &ILightmap::failed, &tool, [this] { Update([&] { m_ended = true; }); }, Qt::DirectConnection);
        tool.stepReached = [this](Lightmap::eBakeStep step, const std::atomic<bool>&) {
            const Clock::time_point now = Clock::now();
            Update([&] {
                m_step = int(step);
                m_stepTimes[size_t(step)] = now;
            });
        };
    }

    // Before each bake.
    void Reset()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_progress = 0.0f;
        m_ready = m_ended = false;
        m_step = -1;
        m_stepTimes.fill(Clock::time_point());
    }
    // Until the bake has reached the step and the share of its progress; false when it ended first.
    bool WaitFor(int step, float fraction)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ended || (m_step >= step && m_progress >= fraction); });
        return !m_ended;
    }
    bool IsReady()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_ready;
    }
    int GetStep()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_step;
    }
    // When the bake reached each step; the epoch for a step it did not reach.
    std::array<Clock::time_point, StepCount> GetStepTimes()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_stepTimes;
    }

private:
    template <typename Change>
    void Update(Change change)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            change();
        }
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    float m_progress = 0.0f;
    bool m_ready = false;
    bool m_ended = false;
    int m_step = -1;
    std::array<Clock::time_point, StepCount> m_stepTimes{};
};

// The rays scene on a document, with a ground mesh of the given quads under it (none: 0), its ray casting built,
// the floor shown, and the baker made on it at the given options.
class BakeDocument
{
public:
    BakeDocument(IApplicationContext* context, int groundColumns, int groundRows, int resolution, int quality)
        : m_document(context)
    {
        Scene& scene = m_document.GetSceneImpl();
        {
            const SceneLockGuard lock(&scene, SceneModificationStructure);
            IMaterial* material = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("Surface"));
            if (groundColumns > 0) {
                // Under the whole grid of boxes, a margin of two units around it.
                const float span = 3.0f * float(SmokeOr(16, 2)) + 2.0f;
                const sGeometryData ground = MakeQuadGrid(
                    groundColumns, groundRows, glm::vec2(span / float(groundColumns), span / float(groundRows)));
                AddPlacedMesh(scene, QStringLiteral("ground"), glm::vec3(-2.5f, -2.5f, 0.0f), glm::vec3(0.0f),
                              ground.vertices, ground.indices, material);
            }
            for (const sPlacedGeometry& placed : BoxScene()) {
                AddPlacedMesh(scene, QStringLiteral("box"), glm::vec3(placed.world[3]), glm::vec3(0.0f),
                              placed.data.vertices, placed.data.indices, material);
            }
            scene.GetRoot().BuildRayTracingScene();
            scene.GetFloorEnabledParameter()->SetValueNoUndo(true);
        }
        m_tool = std::make_unique<Lightmap>(&scene);
        m_tool->GetResolutionParameter()->SetValue(resolution);
        m_tool->GetQualityParameter()->SetValue(quality);
        m_watch = std::make_unique<BakeWatch>(*m_tool);
    }
    ~BakeDocument()
    {
        m_watch.reset();
        m_tool.reset();
    }

    Scene& GetScene() { return m_document.GetSceneImpl(); }
    Lightmap& GetTool() { return *m_tool; }
    BakeWatch& GetWatch() { return *m_watch; }

    // Starts a bake, with the enabling the last one posted to this thread delivered first.
    void Compute()
    {
        QCoreApplication::sendPostedEvents();
        m_watch->Reset();
        m_tool->Compute();
    }

private:
    TestDocument m_document;
    std::unique_ptr<Lightmap> m_tool;
    std::unique_ptr<BakeWatch> m_watch;
};

IApplicationContext* g_pContext = nullptr;

// The memory figures.
double g_beforeMiB = 0.0;
double g_peakMiB = 0.0;

void DraftBake2048(benchmark::State& state)
{
    BakeDocument document(g_pContext, 0, 0, SmokeOr(Resolution2048, 0), QualityDraft);
    g_beforeMiB = PeakResidentMiB();
    for (auto _ : state) {
        document.Compute();
        document.GetTool().Wait();
        if (!document.GetWatch().IsReady())
            state.SkipWithError("the bake did not end ready");
    }
    g_peakMiB = PeakResidentMiB();
    state.counters["peak_MiB"] = g_peakMiB;
}
BENCHMARK(DraftBake2048)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(FixedIterations<1>);

// Another thread's exclusive hold of the scene, as a load takes it, from when the constructor returns until the
// destructor.
class ExclusiveHolder
{
public:
    explicit ExclusiveHolder(SceneMutex& mutex)
    {
        std::future<void> held = m_held.get_future();
        m_thread = std::thread([this, &mutex, release = m_release.get_future()] {
            const std::lock_guard<SceneMutex> hold(mutex);
            m_held.set_value();
            release.wait();
        });
        held.wait();
    }
    ~ExclusiveHolder()
    {
        m_release.set_value();
        m_thread.join();
    }
    ExclusiveHolder(const ExclusiveHolder&) = delete;
    ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;

private:
    std::promise<void> m_held;
    std::promise<void> m_release;
    std::thread m_thread;
};

// Where a bake is stopped: once it reached the step and the share of its progress.
struct sMoment
{
    int step = -1;
    float fraction = 0.0f;
};

std::vector<sMoment> StopMoments()
{
    std::vector<sMoment> moments;
    const int count = SmokeOr(40, 2);
    for (int moment = 0; moment < count; ++moment)
        moments.push_back({-1, (float(moment) + 0.5f) / float(count)});
    moments.push_back({Lightmap::StepPacking, 0.0f});
    moments.push_back({Lightmap::StepRasterizing, 0.0f});
    return moments;
}

struct sStop
{
    sMoment moment;
    bool held = false;
    int step = -1;     // the last step the bake reached before Stop
    double ms = 0.0;   // Stop's time
    bool late = false; // the bake ended before the moment
};

std::vector<sStop> g_stops;
// One whole bake of the same document: when it reached each step, and its end.
std::array<Clock::time_point, StepCount> g_wholeSteps{};
Clock::time_point g_wholeEnd;

sStop StopAt(BakeDocument& document, const sMoment& moment, bool holdScene)
{
    sStop stop;
    stop.moment = moment;
    stop.held = holdScene;
    document.Compute();
    stop.late = !document.GetWatch().WaitFor(moment.step, moment.fraction);
    std::unique_ptr<ExclusiveHolder> holder;
    if (holdScene)
        holder = std::make_unique<ExclusiveHolder>(document.GetScene().GetSceneMutex());
    stop.step = document.GetWatch().GetStep();
    const Clock::time_point start = Clock::now();
    document.GetTool().Stop();
    stop.ms = MillisecondsBetween(start, Clock::now());
    return stop;
}

void StopDuringBake(benchmark::State& state)
{
    BakeDocument document(g_pContext, SmokeOr(1000, 20), SmokeOr(500, 10), SmokeOr(Resolution1024, 0), QualityGood);
    // One whole bake first, for the steps' times.
    document.Compute();
    document.GetTool().Wait();
    g_wholeSteps = document.GetWatch().GetStepTimes();
    g_wholeEnd = Clock::now();
    for (auto _ : state) {
        g_stops.clear();
        double worst = 0.0;
        for (const sMoment& moment : StopMoments()) {
            for (const bool held : {false, true}) {
                g_stops.push_back(StopAt(document, moment, held));
                worst = std::max(worst, g_stops.back().ms);
                if (g_stops.back().late)
                    state.SkipWithError("a bake ended before its moment");
            }
        }
        state.SetIterationTime(worst / 1000.0);
    }
}
BENCHMARK(StopDuringBake)->Unit(benchmark::kMillisecond)->UseManualTime()->Apply(FixedIterations<1>);

void PrintStops(bool held)
{
    const sStop* worst = nullptr;
    double sum = 0.0;
    int count = 0;
    for (const sStop& stop : g_stops) {
        if (stop.held != held || stop.moment.step >= 0)
            continue;
        if (!worst || stop.ms > worst->ms)
            worst = &stop;
        sum += stop.ms;
        ++count;
        if (stop.ms > StopBoundMs) {
            std::printf("  over the bound at %.4f of the bake (%s): %.1f ms\n", double(stop.moment.fraction),
                        StepName(stop.step), stop.ms);
        }
    }
    if (worst) {
        std::printf("Stop %s, %d moments: worst %.1f ms (at %.4f, %s), mean %.1f ms (target: at most %.0f ms)\n",
                    held ? "while another thread holds the scene" : "with the scene free", count, worst->ms,
                    double(worst->moment.fraction), StepName(worst->step), sum / double(count), StopBoundMs);
    }
    for (const sStop& stop : g_stops) {
        if (stop.held == held && stop.moment.step >= 0) {
            std::printf("  and as %s starts: %.1f ms%s\n", StepName(stop.moment.step), stop.ms,
                        stop.ms > StopBoundMs ? " (over the bound)" : "");
        }
    }
}

// The steps of the whole bake, each until the next one reached or the bake's end.
void PrintWholeBake()
{
    if (g_wholeSteps[0] == Clock::time_point())
        return;
    std::printf("The whole 1024 x 1024 Good bake with the ground:");
    for (size_t step = 0; step < StepCount; ++step) {
        if (g_wholeSteps[step] == Clock::time_point())
            continue;
        Clock::time_point end = g_wholeEnd;
        for (size_t next = step + 1; next < StepCount; ++next) {
            if (g_wholeSteps[next] != Clock::time_point()) {
                end = g_wholeSteps[next];
                break;
            }
        }
        std::printf(" %s %.0f ms,", StepNames[step], MillisecondsBetween(g_wholeSteps[step], end));
    }
    std::printf(" %.0f ms in all\n", MillisecondsBetween(g_wholeSteps[0], g_wholeEnd));
}

void PrintFigures(const RatioReporter&)
{
    if (g_peakMiB > 0.0) {
        std::printf("Resident peak of the 2048 x 2048 Draft bake: %.0f MiB, %.0f MiB before it (target: at most "
                    "%.0f MiB)\n",
                    g_peakMiB, g_beforeMiB, PeakBoundMiB);
    }
    PrintWholeBake();
    PrintStops(false);
    PrintStops(true);
}

} // namespace

int main(int argc, char** argv)
{
    BenchApplication application(argc, argv);
    g_pContext = &application;
    const int result = RunBenchmarksWithRatios(argc, argv, "StopDuringBake", {}, PrintFigures);
    g_pContext = nullptr;
    return result;
}
