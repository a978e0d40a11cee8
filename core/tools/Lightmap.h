#pragma once

#include "scene/parameters/EnumParameterImpl.h"
#include "tools/BakeOptions.h"
#include "tools/GeometryUpdate.h"
#include "tools/LightmapTexels.h"
#include "tools/SceneTool.h"
#include "tools/ToolEditCommand.h"

#include "ILightmap.h"

#include <QString>
#include <QStringList>

#include <glm/glm.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class IImage;
class Scene;

// The lightmap pictures a bake replaces: the document's and, by snapshot id, each snapshot's (null: none).
struct sLightmapImages
{
    std::shared_ptr<IImage> scene;
    std::vector<std::pair<QString, std::shared_ptr<IImage>>> snapshots;
};

// The ambient-occlusion baker of a whole document (see ILightmap.h).
//
// It records every geometry in tree order when made: those whose mesh node uses the lightmap are baked, the
// others lose their atlas coordinates (UV set 3). A bake runs as the tool's one task on its own copies: chart
// building, packing and rasterising hold nothing; the document's render holds the scene mutex shared one block
// of texels at a time, so edits and drawing go on; a snapshot's render moves nodes, so it holds the mutex
// exclusively with a transform lock nested inside, one snapshot at a time; the result goes in under an exclusive hold
// with the structure lock nested, and only then becomes the tool's. Every hold is asked for in short tries that test
// cancel, so Stop returns within one try. Emits only the interface's signals, from the task and its render
// workers.
class Lightmap final : public ILightmap, public SceneTool
{
    Q_OBJECT

public:
    explicit Lightmap(Scene* scene);
    ~Lightmap() override;

    IEnumParameter* GetResolutionParameter() override;
    IEnumParameter* GetQualityParameter() override;
    // Disables both parameters and starts a bake; nothing while one runs or once detached.
    void Compute() override;
    void Stop() override;
    // Waits for a running bake; one LightmapCommand when some bake applied, else nothing.
    void Accept() override;

    // Implementation only API.
    // Returns once a running bake has ended.
    void Wait();

    // The options take effect at the next Compute.
    void OnParameterChanged(int) override {}

    // Test hooks. The steps of a bake, in order; the renders' steps come at their first row, on a render worker.
    enum eBakeStep
    {
        StepCharts,
        StepPacking,
        StepRasterizing,
        StepRender,
        StepSnapshots,        // each snapshot's hold taken and the state captured
        StepSnapshotRender,   // each snapshot render, its nodes moved
        StepBetweenSnapshots, // before each snapshot but the first, nothing held
    };
    // Called on the task (or a render worker) as a step starts, with the tool's cancel flag; may be empty.
    std::function<void(eBakeStep step, const std::atomic<bool>& cancel)> stepReached;
    // Render workers of the next bakes; 0: the default of sBakeOptions.
    int workerCount = 0;

protected:
    void ForgetRecords() override;

private:
    struct sBakeResult;

    // The task's body: the bake, then failure handling, the parameters' enabling and the signals.
    void Run(int side, int raysPerTexel);
    // True when the result was applied; names the meshes to report when it failed for want of room or of triangles.
    bool Bake(int side, int raysPerTexel, QStringList& failedNames);
    // The snapshot phase, one hold per snapshot; ends early, with the state restored, on cancel.
    void RenderSnapshots(sBakeResult& result, const sTexelGrid& grid, int raysPerTexel, sBakeOptions options);
    // Writes the result and hands it to the tool; false when cancelled or detached first.
    bool Apply(sBakeResult& result);
    // Closing without Accept: each picture back where the bake's still shows.
    void RestoreImages();
    void SetParametersEnabled(bool enabled);
    // At most five names of the mesh nodes with the largest non-zero counts (indexed by mesh node), equal counts in
    // tree order.
    QStringList HeaviestMeshes(const std::vector<uint64_t>& countByMesh) const;
    std::vector<uint64_t> TrianglesByMesh() const;
    void EmitProgress(int stage, double fraction);
    void ReachStep(eBakeStep step);

    // One per geometry of the tree, in tree order, beside m_records.
    struct sGeometryEntry
    {
        bool baked = false;
        size_t mesh = 0; // into m_meshNames
        glm::mat4 world{1.0f};
        glm::mat4 inverseWorld{1.0f};
    };

    std::vector<sGeometryUpdate> m_records;
    std::vector<sGeometryEntry> m_entries;
    std::vector<size_t> m_baked; // record numbers of the baked geometries; a chart's owner indexes it
    QStringList m_meshNames;     // by mesh node, tree order, as named when the tool was made
    sLightmapImages m_imagesBefore;
    sLightmapImages m_imagesAfter; // the last applied bake's
    bool m_bApplied = false;
    bool m_bAccepted = false;
    EnumParameterImpl m_resolution;
    EnumParameterImpl m_quality;
};

// The undo step of an accepted bake (see ToolEditCommand.h): every geometry's buffers and the lightmap pictures,
// before or after, under one structure lock. Snapshots are found by id: a removed one is skipped.
class LightmapCommand final : public ToolEditCommand
{
public:
    LightmapCommand(Scene* scene, std::vector<sGeometryUpdate> records, sLightmapImages before, sLightmapImages after);

private:
    void WriteBefore() override;
    void WriteAfter() override;

    std::vector<sGeometryUpdate> m_records;
    sLightmapImages m_before;
    sLightmapImages m_after;
};
