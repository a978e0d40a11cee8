/*
 * Builds a progressive mesh for each geometry once, on a task, and then cuts the geometries to any
 * wanted size from those meshes on the tool's thread. Compute starts Generate, which posts
 * FinishGeneration; that runs the first Reduce and enables the parameters, whose changes call
 * Reduce again. m_records, m_welded and m_meshes share one index. m_bGenerated tells that the
 * meshes are complete and m_bReduced that a result is in the scene, which Accept, the parameters
 * and the destructor all depend on.
 */
#include "tools/PolygonReduction.h"

#include "scene/Geometry.h"
#include "scene/Scene.h"
#include "scene/SceneToolLink.h"
#include "tools/ToolSelection.h"

#include "geometry/OptimizeMesh.h"

#include "Exceptions.h"
#include "Loggers.h"
#include "ParameterIds.h"
#include "ThreadCalls.h"

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs work; logs what escapes it as the reduction's failure. False when it failed.
template <typename TWork>
bool RunLoggingFailure(TWork work)
{
    // Caught here because the work runs on the task or in a parameter callback; the caller gets
    // only the result, and the text goes to the log.
    QString failure;
    try {
        work();
        return true;
    } catch (const Exception& error) {
        failure = error.GetErrorText();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    LogError() << QStringLiteral("Polygon reduction failed: %1").arg(failure);
    return false;
}

} // namespace

std::unique_ptr<IPolygonReduction> CreatePolygonReductionTool(Scene* scene, const std::vector<IGeometry*>& geometries)
{
    return std::make_unique<PolygonReduction>(scene, ListedToolGeometries(*scene, geometries));
}

PolygonReduction::PolygonReduction(Scene* scene, const std::vector<Geometry*>& geometries)
    : SceneTool(scene, SceneModificationGeometry),
      m_records(MakeGeometryUpdates({geometries.begin(), geometries.end()})),
      m_levelOfDetail(20.0f, 0.0f, 100.0f, 1, ParameterIds::PolygonReductionLevelOfDetail, this, 0.01f),
      m_maxVertexCount(65535, 0, 2147483647, ParameterIds::PolygonReductionMaxVertexCount, this)
{
    scene->SetShowWireframe(true);
    // Welded, so that equal vertices are shared before the reduction counts them; before stays as it was.
    m_welded.reserve(m_records.size());
    for (const sGeometryUpdate& record : m_records) {
        m_welded.push_back(record.before);
        OptimizeMesh(m_welded.back(), false);
    }
    // Until the meshes exist there is nothing for the parameters to act on; FinishGeneration
    // enables them.
    SetParametersEnabled(false);
}

PolygonReduction::~PolygonReduction()
{
    // First of all, since the task reads m_welded and fills m_meshes, which must outlive it.
    Stop();
    // Detached, the scene may be gone; attached, only this thread could destroy it.
    if (!IsDetached())
        GetScene()->SetShowWireframe(false);
    // Before the first reduction nothing was written.
    if (!m_bAccepted && m_bReduced.load())
        RestoreGeometries(*this, m_records);
}

IScalarParameter* PolygonReduction::GetLevelOfDetailParameter()
{
    return &m_levelOfDetail;
}

IIntegerParameter* PolygonReduction::GetMaxVertexCountParameter()
{
    return &m_maxVertexCount;
}

void PolygonReduction::Compute()
{
    if (m_bComputed || IsDetached())
        return;
    // Keeps the outcome of the start, so a task that did not start can be asked for again.
    m_bComputed = StartTask([this] { Generate(); });
}

void PolygonReduction::Stop()
{
    CancelTask();
    WaitForTask();
}

void PolygonReduction::Accept()
{
    if (m_bAccepted)
        return;
    WaitForTask();
    // The posted step may still wait in this thread's queue, so it is run directly. When the
    // queued call arrives later, it finds m_bReduced set and returns.
    FinishGeneration();
    if (m_bReduced.load())
        m_bAccepted = PushGeometryUpdates(*this, m_records);
}

void PolygonReduction::OnParameterChanged(int id)
{
    const bool reducing =
        id == ParameterIds::PolygonReductionLevelOfDetail || id == ParameterIds::PolygonReductionMaxVertexCount;
    // Earlier changes need no action: the first reduction reads the values as they then stand.
    if (reducing && m_bReduced.load())
        RunLoggingFailure([this] { Reduce(); });
}

void PolygonReduction::ForgetRecords()
{
    m_records.clear();
    m_welded.clear();
    m_meshes.clear();
}

void PolygonReduction::Generate()
{
    const std::atomic<bool>& cancel = CancelFlag();
    const bool generated = RunLoggingFailure([&] {
        if (generationStarted)
            generationStarted(cancel);
        for (const sGeometryData& welded : m_welded) {
            if (cancel.load())
                return;
            const Clock::time_point start = Clock::now();
            sProgressiveMesh mesh;
            if (!BuildProgressiveMesh(welded.vertices, welded.indices, mesh, &cancel))
                return;
            m_meshes.push_back(std::move(mesh));
            // The two numbers are the vertices and triangles of the welded copy, not a progress
            // count.
            LogInformation() << QString::asprintf("Progressive mesh generation %d/%d: %.1f ms ",
                                                  int(welded.vertices.size()), int(welded.indices.size() / 3),
                                                  MillisecondsSince(start));
        }
    });
    // Leaving the lambda early counts as success for RunLoggingFailure, so the mesh count is what
    // shows an incomplete list.
    if (!generated || cancel.load() || m_meshes.size() != m_records.size())
        return;
    // Set after the last mesh is stored: the tool's thread reads m_meshes only once it has seen
    // this flag.
    m_bGenerated.store(true);
    PostToThreadOf(this, [this] { FinishGeneration(); });
}

void PolygonReduction::FinishGeneration()
{
    // A Stop or a detach after the last mesh cancels the step too.
    if (!m_bGenerated.load() || m_bReduced.load() || CancelFlag().load() || IsDetached())
        return;
    // After a failure the parameters stay disabled and ready is not emitted; m_bReduced is still
    // false, so Accept tries once more.
    if (!RunLoggingFailure([this] { Reduce(); }))
        return;
    SetParametersEnabled(true);
    emit ready();
}

void PolygonReduction::Reduce()
{
    const float share = m_levelOfDetail.GetInternalValue();
    const int64_t maxVertexCount = m_maxVertexCount.GetValue();
    // All results are built aside first, so a failure while reducing leaves the scene as it was.
    std::vector<sGeometryData> results(m_records.size());
    for (size_t index = 0; index < m_records.size(); ++index) {
        const Clock::time_point start = Clock::now();
        // Taken from the welded copy and not from the last result, so raising the level of detail
        // brings vertices back.
        const sGeometryData& before = m_welded[index];
        // 1001 vertices at a share of 0.5 give 500.5, cut to 500; a maximum count of 300 lowers
        // that to 300.
        const uint64_t target = ReductionTarget(before.vertices.size(), share, maxVertexCount);
        sGeometryData& after = results[index];
        ReduceGeometry(before, m_meshes[index], target, after);
        // Logged before OptimizeMesh, so the counts and the time are those of the reduction alone.
        LogInformation() << QString::asprintf("Polygon reduction %d/%d -> %d/%d: %.1f ms ", int(before.vertices.size()),
                                              int(before.indices.size() / 3), int(after.vertices.size()),
                                              int(after.indices.size() / 3), MillisecondsSince(start));
        OptimizeMesh(after, false);
    }
    // Reduced without the lock, written under it.
    WriteGeometryResults(*this, m_records, [&](const sGeometryData& before, sGeometryData& after) {
        // The callback gets no index, so the record is found by the address of its before, which
        // must therefore be the record's own object and not a copy.
        const auto record = std::find_if(m_records.begin(), m_records.end(), [&](const sGeometryUpdate& candidate) {
            return &candidate.before == &before;
        });
        after = std::move(results[size_t(record - m_records.begin())]);
    });
    // Set last: from here on parameter changes reduce again, Accept has something to push and
    // closing has something to restore.
    m_bReduced.store(true);
}

void PolygonReduction::SetParametersEnabled(bool enabled)
{
    m_levelOfDetail.SetEnabled(enabled);
    m_maxVertexCount.SetEnabled(enabled);
}
