/*
 * Bakes the lighting of the scene and of its snapshots into images on a task of its own. The
 * constructor records buffers, matrices and old images; Compute starts Run, and Bake goes from
 * charts through packing and rasterizing to the renders, collecting everything in a local result
 * that Apply writes in one pass. Accept makes an undo step of an applied result, and destruction
 * without it restores geometries and images. m_records and m_entries share one index, m_baked
 * lists the indices that take part, and an owner number is a position in m_baked.
 */
#include "tools/Lightmap.h"

#include "scene/CancellableHold.h"
#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "scene/SceneMutex.h"
#include "scene/SceneToolLink.h"
#include "scene/parameters/SceneLockGuard.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"
#include "tools/AtlasPacking.h"
#include "tools/BakeOptions.h"
#include "tools/LightmapCharts.h"
#include "tools/LightmapRender.h"
#include "tools/LightmapTexels.h"

#include "geometry/OptimizeMesh.h"

#include "Exceptions.h"
#include "IImage.h"
#include "Loggers.h"
#include "ParameterIds.h"
#include "ThreadCalls.h"

#include <QUndoStack>

#include <algorithm>
#include <numeric>

namespace {

// The order matters, because Compute turns the position into a size by shifting: entry 2 gives 256
// << 2 = 1024.
const char* const Resolutions[] = {"256x256", "512x512", "1024x1024", "2048x2048", nullptr};
const char* const Qualities[] = {"Draft", "Good", "High", nullptr};

// Progress is a fraction of the whole bake: chart building takes 0.333 of a render's share, then one share per
// render (the document's, then each snapshot's).
constexpr double ChartShare = 0.333;

// What a snapshot switch changes and the restore puts back: transforms, visibility and materials.
constexpr unsigned SwitchedParts = SceneStateTransforms | SceneStateVisibility | SceneStateGeometries;

// Every mesh node of the subtree in tree pre-order, with its geometries.
void CollectMeshNodes(Node& node, std::vector<MeshNode*>& meshNodes)
{
    if (node.IsMeshNode())
        meshNodes.push_back(static_cast<MeshNode*>(&node));
    for (Node* child : node.GetChildren())
        CollectMeshNodes(*child, meshNodes);
}

// The images into the scene: the document's (null: none) and each listed snapshot's; inside the caller's lock.
void WriteImages(Scene& scene, const sLightmapImages& images)
{
    if (images.scene)
        scene.SetLightmap(images.scene);
    else
        scene.ClearLightmap();
    SnapshotManager& snapshots = scene.GetSnapshotManagerImpl();
    for (const auto& [id, image] : images.snapshots) {
        const int index = snapshots.FindSnapshotIndex(id);
        // Looked up by id because positions shift when snapshots are added or removed. One that
        // has been deleted since is skipped.
        if (index >= 0)
            snapshots.GetSnapshotImpl(size_t(index))->SetLightmap(image);
    }
}

// A snapshot render's last step, also when it ends by cancel or failure: the state captured before its nodes moved.
class CapturedStateRestore
{
public:
    CapturedStateRestore(Scene& scene, QVariantMap state) : m_scene(scene), m_state(std::move(state)) {}
    // Runs during stack unwinding too, where an exception leaving a destructor would end the
    // program, so both kinds are caught and logged.
    ~CapturedStateRestore()
    {
        try {
            const SceneLockGuard lock(&m_scene, SceneModificationTransform);
            // Applies all switched parts, even if the snapshot changed fewer of them: the captured
            // state then simply writes back what is there.
            m_scene.GetRoot().ApplyStates(m_state.value(QStringLiteral("nodes")).toMap(),
                                          m_state.value(QStringLiteral("geometries")).toMap(), int(SwitchedParts),
                                          nullptr);
        } catch (const Exception& error) {
            LogError() << QStringLiteral("Lightmap: the scene state was not restored: %1").arg(error.GetErrorText());
        } catch (const std::exception& error) {
            LogError() << QStringLiteral("Lightmap: the scene state was not restored: %1").arg(error.what());
        }
    }
    CapturedStateRestore(const CapturedStateRestore&) = delete;
    CapturedStateRestore& operator=(const CapturedStateRestore&) = delete;

private:
    Scene& m_scene;
    QVariantMap m_state;
};

// The baked geometries' before buffers, lent by the tool's records for the rebuild and given back at the end,
// whatever happens: the records stay the tool's, and no second copy is made.
class BorrowedBefores
{
public:
    BorrowedBefores(std::vector<sGeometryUpdate>& records, const std::vector<size_t>& baked)
        : m_records(records), m_baked(baked)
    {
        m_befores.reserve(baked.size());
        // Until the destructor runs, the records' own before buffers are moved from and must not
        // be read. The position in m_befores equals the owner number of the charts.
        for (size_t record : baked)
            m_befores.push_back(std::move(records[record].before));
    }
    ~BorrowedBefores()
    {
        // Relies on the list of baked records being unchanged since construction, as it is held by
        // reference.
        for (size_t owner = 0; owner < m_baked.size(); ++owner)
            m_records[m_baked[owner]].before = std::move(m_befores[owner]);
    }
    BorrowedBefores(const BorrowedBefores&) = delete;
    BorrowedBefores& operator=(const BorrowedBefores&) = delete;

    const std::vector<sGeometryData>& Get() const { return m_befores; }

private:
    std::vector<sGeometryUpdate>& m_records;
    const std::vector<size_t>& m_baked;
    std::vector<sGeometryData> m_befores;
};

} // namespace

// What one bake makes, on its own until it is applied: by baked number, the rebuilt buffers (empty where the
// geometry got no chart) and the pictures.
struct Lightmap::sBakeResult
{
    std::vector<sGeometryData> after;
    std::vector<bool> charted;
    sLightmapImages images;
};

std::unique_ptr<ILightmap> CreateLightmapTool(Scene* scene)
{
    return std::make_unique<Lightmap>(scene);
}

Lightmap::Lightmap(Scene* scene)
    : SceneTool(scene, SceneModificationStructure),
      m_resolution(2, Resolutions, ParameterIds::LightmapResolution, this),
      m_quality(1, Qualities, ParameterIds::LightmapQuality, this)
{
    std::vector<MeshNode*> meshNodes;
    CollectMeshNodes(scene->GetRoot(), meshNodes);
    std::vector<IGeometry*> geometries;
    for (size_t mesh = 0; mesh < meshNodes.size(); ++mesh) {
        MeshNode* node = meshNodes[mesh];
        m_meshNames.append(node->GetNameParameter()->GetValue());
        const bool baked = node->GetUsesLightmapParameter()->GetValue();
        // Geometries outside the bake are recorded as well: Apply empties their UV set 3, and
        // closing or undoing has to bring it back.
        for (size_t index = 0; index < node->GetGeometryImplCount(); ++index) {
            geometries.push_back(node->GetGeometryImpl(index));
            sGeometryEntry entry;
            entry.baked = baked;
            entry.mesh = mesh;
            if (baked) {
                // The matrices of the tool's start. The charts are built with world, and
                // inverseWorld later takes a baked position back into the geometry's own space for
                // the snapshots.
                entry.world = node->GetWorldMatrix();
                entry.inverseWorld = glm::inverse(entry.world);
                m_baked.push_back(m_entries.size());
            }
            m_entries.push_back(entry);
        }
    }
    // Each geometry gathered above has to yield a record here, or the indices of m_records and
    // m_entries would drift apart.
    m_records = MakeGeometryUpdates(geometries);

    m_imagesBefore.scene = scene->GetBakedLightmap();
    SnapshotManager& snapshots = scene->GetSnapshotManagerImpl();
    // This list also fixes which snapshots get rendered: one added after the tool was made is not
    // baked.
    for (size_t index = 0; index < snapshots.GetSnapshotCount(); ++index) {
        const SnapshotImpl* snapshot = snapshots.GetSnapshotImpl(index);
        m_imagesBefore.snapshots.emplace_back(snapshot->GetId(), snapshot->GetLightmap());
    }
}

Lightmap::~Lightmap()
{
    // The task reads the records and may still apply its result, so it has to end before anything
    // is restored.
    Stop();
    if (!m_bAccepted) {
        RestoreGeometries(*this, m_records);
        RestoreImages();
    }
}

IEnumParameter* Lightmap::GetResolutionParameter()
{
    return &m_resolution;
}

IEnumParameter* Lightmap::GetQualityParameter()
{
    return &m_quality;
}

void Lightmap::Compute()
{
    // A call during a running bake is ignored, not queued.
    if (IsDetached() || IsTaskRunning())
        return;
    // Read here, on the tool's thread: the task sees the options of its start.
    const int side = 256 << m_resolution.GetValue();
    // Each quality step multiplies the rays by four: Draft gives 64, Good 64 << 2 = 256 and High
    // 64 << 4 = 1024.
    const int raysPerTexel = 64 << (2 * m_quality.GetValue());
    // Disabled before the start, because Run posts the enabling when it ends. If no task starts,
    // nothing would post it, so it is undone here.
    SetParametersEnabled(false);
    if (!StartTask([this, side, raysPerTexel] { Run(side, raysPerTexel); }))
        SetParametersEnabled(true);
}

void Lightmap::Stop()
{
    CancelTask();
    WaitForTask();
}

void Lightmap::Wait()
{
    WaitForTask();
}

void Lightmap::Accept()
{
    // Lets a running bake finish instead of cancelling it, so its result is the one accepted.
    WaitForTask();
    if (m_bAccepted || !m_bApplied)
        return;
    std::vector<sGeometryUpdate> copies;
    // Nothing is pushed for a detached tool, and m_bAccepted stays false.
    if (!CopyGeometryUpdates(*this, m_records, copies))
        return;
    Scene* scene = GetScene();
    scene->GetUndoStack()->push(new LightmapCommand(scene, std::move(copies), m_imagesBefore, m_imagesAfter));
    // From here on the destructor leaves the result in the scene, and a second Accept does
    // nothing.
    m_bAccepted = true;
}

// With the lists empty and m_bApplied false, neither the destructor nor Accept has anything left
// to write.
void Lightmap::ForgetRecords()
{
    m_records.clear();
    m_entries.clear();
    m_baked.clear();
    m_imagesBefore = {};
    m_imagesAfter = {};
    m_bApplied = false;
}

void Lightmap::Run(int side, int raysPerTexel)
{
    QStringList failedNames;
    bool applied = false;
    QString failure;
    try {
        applied = Bake(side, raysPerTexel, failedNames);
    } catch (const Exception& error) {
        failure = error.GetErrorText();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    if (!failure.isNull()) {
        LogError() << QStringLiteral("Lightmap baking failed: %1").arg(failure);
        applied = false;
        // An exception names no mesh itself, so the baked meshes with the most triangles are
        // reported instead.
        failedNames = HeaviestMeshes(TrianglesByMesh());
    }
    // The parameters are the tool thread's; the event goes with the tool if it is destroyed first.
    PostToThreadOf(this, [this] { SetParametersEnabled(true); });
    // A bake that was cancelled returns false without names and without an exception, and then
    // neither signal is emitted.
    if (applied)
        emit ready();
    else if (!failure.isNull() || !failedNames.isEmpty())
        emit failed(failedNames);
}

bool Lightmap::Bake(int side, int raysPerTexel, QStringList& failedNames)
{
    std::atomic<bool>& cancel = CancelFlag();
    // The number of renders sets the scale of the progress. With two snapshots it is 3, the whole
    // is 3.333 shares, and chart building ends at 0.333 / 3.333, about 0.1.
    const double renders = double(1 + m_imagesBefore.snapshots.size());
    uint64_t total = 0;
    for (size_t record : m_baked)
        total += m_records[record].before.indices.size() / 3;
    LogInformation() << QStringLiteral("Total number of triangles: %1").arg(total);
    // Checked before any chart is built, so a scene over the limit fails at once.
    if (ExceedsBakedTriangleLimit(total)) {
        failedNames = HeaviestMeshes(TrianglesByMesh());
        return false;
    }

    sBakeOptions options;
    options.cancel = &cancel;
    if (workerCount > 0)
        options.workerCount = workerCount;
    options.progress = [this, renders](uint64_t processed, uint64_t all) {
        // The lower bound of 1 avoids dividing by zero when there are no triangles.
        EmitProgress(0, double(processed) / double(std::max<uint64_t>(all, 1)) * ChartShare / (renders + ChartShare));
    };

    ReachStep(StepCharts);
    sBakeResult result;
    result.after.resize(m_baked.size());
    result.charted.assign(m_baked.size(), false);
    std::vector<sChart> charts;
    sBakeCounters counters;
    counters.total = total;
    for (size_t owner = 0; owner < m_baked.size(); ++owner) {
        if (cancel.load())
            return false;
        // Every bake starts from the original buffers, so baking again does not build on an
        // earlier result.
        const sGeometryData& before = m_records[m_baked[owner]].before;
        sGeometryData& welded = result.after[owner];
        // Only indices and vertices go into the working copy. The original indices are handed to
        // BuildCharts next to it, since OptimizeMesh may have changed those of the copy.
        welded.indices = before.indices;
        welded.vertices = before.vertices;
        OptimizeMesh(welded, false);
        const size_t first = charts.size();
        const bool built = BuildCharts(charts, welded, before.indices, m_entries[m_baked[owner]].world, uint32_t(owner),
                                       options, counters);
        // Counts as charted only if the call succeeded and added at least one chart. Otherwise the
        // buffers are emptied, and Apply goes by the flag to leave the geometry's mesh alone.
        result.charted[owner] = built && charts.size() > first;
        if (!result.charted[owner])
            welded = sGeometryData();
    }
    // Repeated after the loop, which tests the flag only before each geometry: a cancel during the
    // last one would otherwise go on to packing.
    if (cancel.load())
        return false;

    ReachStep(StepPacking);
    const float scale = FindAtlasScale(charts, side, side, 1, options);
    if (cancel.load())
        return false;
    // The cancel test comes first, so that an interrupted search is not reported as a failure.
    // Here the meshes are ranked by their number of charts, not of triangles, since it is the
    // charts that did not fit.
    if (scale <= 0.0f) {
        std::vector<uint64_t> chartsByMesh(size_t(m_meshNames.size()), 0);
        for (const sChart& chart : charts)
            ++chartsByMesh[m_entries[m_baked[chart.owner]].mesh];
        failedNames = HeaviestMeshes(chartsByMesh);
        return false;
    }

    ReachStep(StepRasterizing);
    sTexelGrid grid(side, side);
    {
        // The scope ends the loan before the renders. An exception ends it as well, before Run's
        // handler counts triangles in the same before buffers.
        const BorrowedBefores befores(m_records, m_baked);
        if (!RebuildAndRasterize(charts, result.after, befores.Get(), scale, grid, options))
            return false;
    }
    // Assigning a new vector frees the memory before the long renders; clear() would keep the
    // capacity.
    charts = std::vector<sChart>();

    sTexelRenderSettings settings;
    settings.raysPerTexel = raysPerTexel;
    // Atomic because rows may start on several threads: exchange returns false to the first one
    // only, so the step is reached once per render.
    std::atomic<bool> rendering{false};
    options.rowStarted = [&](int row, int height) {
        if (!rendering.exchange(true))
            ReachStep(StepRender);
        // Without snapshots, row 512 of 1024 gives (0.5 + 0.333) / 1.333, about 0.62.
        EmitProgress(1, (double(row) / double(height) + ChartShare) / (renders + ChartShare));
    };
    result.images.scene = RenderLightmap(*GetScene(), grid, settings, options);
    // Returning without names makes Run emit nothing.
    if (!result.images.scene)
        return false;

    RenderSnapshots(result, grid, settings.raysPerTexel, options);
    // RenderSnapshots returns nothing, and after a cancel its list is incomplete, so the flag
    // decides whether the result may be applied.
    if (cancel.load())
        return false;
    return Apply(result);
}

// Takes its options by value, because each snapshot puts its own rowStarted into them.
void Lightmap::RenderSnapshots(sBakeResult& result, const sTexelGrid& grid, int raysPerTexel, sBakeOptions options)
{
    std::atomic<bool>& cancel = CancelFlag();
    Scene& scene = *GetScene();
    const double renders = double(1 + m_imagesBefore.snapshots.size());
    for (size_t number = 0; number < m_imagesBefore.snapshots.size(); ++number) {
        if (cancel.load())
            return;
        if (number > 0)
            ReachStep(StepBetweenSnapshots);
        const QString& id = m_imagesBefore.snapshots[number].first;
        // Added before any of the checks: a snapshot that is skipped below keeps a null image, and
        // Apply writes that null over its earlier picture.
        result.images.snapshots.emplace_back(id, nullptr);
        // A snapshot's render moves nodes: nobody may see or edit that arrangement, so each render holds the mutex
        // alone, and edits and Stop get in between two renders.
        const CancellableHold hold(scene.GetSceneMutex(), CancellableHold::Exclusive, cancel, true);
        if (!hold.IsHeld())
            return;
        SnapshotManager& snapshots = scene.GetSnapshotManagerImpl();
        // Searched again under the hold, since snapshots can be removed between two renders.
        const int index = snapshots.FindSnapshotIndex(id);
        if (index < 0)
            continue;
        const SnapshotImpl* snapshot = snapshots.GetSnapshotImpl(size_t(index));
        const unsigned flags = snapshot->GetFlags();
        // A snapshot without the lightmap flag, or with neither transforms nor visibility, is not
        // rendered.
        if (!(flags & SceneStateLightmap) || !(flags & (SceneStateTransforms | SceneStateVisibility)))
            continue;
        const SceneLockGuard phase(&scene, SceneModificationTransform);
        // Has to be captured before ApplyStates moves anything. Declared after the hold and the
        // phase lock, it is destroyed before them, so the scene is back in place before others can
        // enter.
        const CapturedStateRestore restore(scene, scene.GetSceneState(SceneStateVisible));
        ReachStep(StepSnapshots);
        {
            const SceneLockGuard lock(&scene, SceneModificationTransform);
            scene.GetRoot().ApplyStates(snapshot->GetState().value(QStringLiteral("nodes")).toMap(),
                                        snapshot->GetState().value(QStringLiteral("geometries")).toMap(),
                                        int(flags & SwitchedParts), nullptr);
        }
        sTexelRenderSettings settings;
        settings.raysPerTexel = raysPerTexel;
        settings.takeHolds = false; // the snapshot's own hold covers the render
        settings.relocations.resize(m_baked.size());
        // Without warnings, as this lookup is repeated for each snapshot and Apply reports a
        // missing geometry anyway.
        const std::vector<Geometry*> geometries = FindGeometries(*this, m_records, false);
        for (size_t owner = 0; owner < m_baked.size(); ++owner) {
            if (const Geometry* geometry = geometries[m_baked[owner]]) {
                // Takes a position baked in world space to its place in the snapshot. A geometry
                // baked at x = 2 and now at x = 5 has its point at world x = 3 go to 1 in its own
                // space and then to 6. A missing geometry keeps the default relocation.
                settings.relocations[owner] =
                    sTexelRelocation(geometry->GetOwner()->GetWorldMatrix() * m_entries[m_baked[owner]].inverseWorld);
            }
        }
        std::atomic<bool> rendering{false};
        options.rowStarted = [&](int row, int height) {
            if (!rendering.exchange(true))
                ReachStep(StepSnapshotRender);
            // Stages 0 and 1 are the charts and the document's render, so snapshots count from 2.
            // With two snapshots, half of the first gives (0.5 + 0 + 1 + 0.333) / 3.333, about
            // 0.55.
            EmitProgress(int(2 + number),
                         (double(row) / double(height) + double(number) + 1.0 + ChartShare) / (renders + ChartShare));
        };
        std::shared_ptr<IImage> image = RenderLightmap(scene, grid, settings, options);
        if (!image)
            return;
        result.images.snapshots.back().second = std::move(image);
    }
}

bool Lightmap::Apply(sBakeResult& result)
{
    std::atomic<bool>& cancel = CancelFlag();
    Scene& scene = *GetScene();
    const CancellableHold hold(scene.GetSceneMutex(), CancellableHold::Exclusive, cancel, true);
    // Cancelling works only while waiting for the hold. Once the pass below has begun it does not
    // look at the flag, so a cancel cannot leave the bake half written.
    if (!hold.IsHeld())
        return false;
    // The structure lock nests into the hold; a tool detached meanwhile writes nothing.
    return RunWritePass([&] {
        const std::vector<Geometry*> geometries = FindGeometries(*this, m_records);
        std::vector<bool> written(m_records.size(), false);
        for (size_t owner = 0; owner < m_baked.size(); ++owner) {
            const size_t record = m_baked[owner];
            if (geometries[record] && result.charted[owner]) {
                // Buffers and images change in the same pass, so no reader that takes the lock
                // sees new geometry with an old picture.
                ApplyGeometryData(result.after[owner], geometries[record]);
                written[record] = true;
            }
        }
        for (size_t record = 0; record < m_records.size(); ++record) {
            Geometry* geometry = geometries[record];
            if (!geometry)
                continue;
            // Covers geometries outside the bake as well as baked ones that got no chart: their
            // mesh stays and only UV set 3 is emptied.
            if (!written[record])
                geometry->SetUVSet(3, {});
            // What the geometry holds now, its setters having repaired what they got: the restore compares it.
            CopyGeometryData(m_records[record].after, geometry, true);
            // Set for each geometry found, including those that only lost a UV set, so that
            // closing restores them too.
            m_records[record].written = true;
        }
        WriteImages(scene, result.images);
        m_imagesAfter = std::move(result.images);
        // Set last; Accept and RestoreImages do nothing until an image set has really been
        // written.
        m_bApplied = true;
    });
}

void Lightmap::RestoreImages()
{
    if (!m_bApplied)
        return;
    RunWritePass([this] {
        Scene& scene = *GetScene();
        // Only where the bake's picture still shows: a picture set elsewhere since stays.
        sLightmapImages restored;
        // Compares the image pointers, not their contents. WriteImages always sets or clears the
        // document's picture, so a foreign one has to be passed through to survive.
        if (scene.GetBakedLightmap() == m_imagesAfter.scene)
            restored.scene = m_imagesBefore.scene;
        else
            restored.scene = scene.GetBakedLightmap();
        SnapshotManager& snapshots = scene.GetSnapshotManagerImpl();
        for (const auto& [id, image] : m_imagesAfter.snapshots) {
            // A snapshot that is gone or shows another picture is left off the list, and
            // WriteImages touches only the listed ones.
            const int index = snapshots.FindSnapshotIndex(id);
            if (index < 0 || snapshots.GetSnapshotImpl(size_t(index))->GetLightmap() != image)
                continue;
            for (const auto& before : m_imagesBefore.snapshots) {
                if (before.first == id)
                    restored.snapshots.emplace_back(id, before.second);
            }
        }
        WriteImages(scene, restored);
    });
}

void Lightmap::SetParametersEnabled(bool enabled)
{
    m_resolution.SetEnabled(enabled);
    m_quality.SetEnabled(enabled);
}

// Sorts mesh numbers by falling count, drops zeros and returns at most five names. Counts of 10,
// 0, 30 and 10 give meshes 2, 0, 3: the stable sort keeps equal ones in tree order.
QStringList Lightmap::HeaviestMeshes(const std::vector<uint64_t>& countByMesh) const
{
    std::vector<size_t> order(countByMesh.size());
    std::iota(order.begin(), order.end(), size_t(0));
    order.erase(std::remove_if(order.begin(), order.end(), [&](size_t mesh) { return countByMesh[mesh] == 0; }),
                order.end());
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return countByMesh[a] > countByMesh[b]; });
    QStringList names;
    for (size_t index = 0; index < order.size() && index < 5; ++index)
        names.append(m_meshNames[int(order[index])]);
    return names;
}

// Adds up the geometries of one mesh node under its number. It reads the before buffers, so it
// must not run while BorrowedBefores holds them.
std::vector<uint64_t> Lightmap::TrianglesByMesh() const
{
    std::vector<uint64_t> triangles(size_t(m_meshNames.size()), 0);
    for (size_t record : m_baked)
        triangles[m_entries[record].mesh] += m_records[record].before.indices.size() / 3;
    return triangles;
}

void Lightmap::EmitProgress(int stage, double fraction)
{
    emit progress(stage, float(fraction));
}

// The callback is optional and receives the cancel flag itself, so it can stop the bake at a
// chosen step.
void Lightmap::ReachStep(eBakeStep step)
{
    if (stepReached)
        stepReached(step, CancelFlag());
}

// Uses the structure modification, as the tool does, because the step changes images as well as
// geometry buffers.
LightmapCommand::LightmapCommand(Scene* scene, std::vector<sGeometryUpdate> records, sLightmapImages before,
                                 sLightmapImages after)
    : ToolEditCommand(scene, SceneModificationStructure), m_records(std::move(records)), m_before(std::move(before)),
      m_after(std::move(after))
{
}

void LightmapCommand::WriteBefore()
{
    WriteGeometryStates(m_records, &sGeometryUpdate::before);
    // A snapshot deleted since the bake is passed over, so the step can still run without it.
    WriteImages(GetScene(), m_before);
}

void LightmapCommand::WriteAfter()
{
    WriteGeometryStates(m_records, &sGeometryUpdate::after);
    WriteImages(GetScene(), m_after);
}
