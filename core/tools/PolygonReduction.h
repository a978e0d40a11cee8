#pragma once

#include "scene/parameters/IntegerParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "tools/GeometryUpdate.h"
#include "tools/ProgressiveMesh.h"
#include "tools/SceneTool.h"

#include "IPolygonReduction.h"

#include <atomic>
#include <functional>
#include <vector>

class Geometry;
class Scene;

// Lowers the vertex count of the listed geometries by edge collapse (see IPolygonReduction.h).
//
// Each record's before is the geometry's copy as it was, which Cancel and undo give back bit for bit; the reduction
// works on welded copies of them. Compute starts the one generation on the tool's task: it reads only the welded
// copies, takes no lock and fills the progressive meshes. When it completes uncancelled it queues
// one step to the tool's thread (the tool as context, so a destroyed tool drops it): the first reduction, the
// enabling of both parameters, then ready(). Later reductions follow the parameters on the tool's thread. The scene
// shows the wireframe while the tool lives.
class PolygonReduction final : public IPolygonReduction, public SceneTool
{
    Q_OBJECT

public:
    // The geometries must be the scene's mesh geometries, each once (ListedToolGeometries).
    PolygonReduction(Scene* scene, const std::vector<Geometry*>& geometries);
    ~PolygonReduction() override;

    IScalarParameter* GetLevelOfDetailParameter() override;
    IIntegerParameter* GetMaxVertexCountParameter() override;
    // Starts the generation; nothing once one was started, or once detached.
    void Compute() override;
    void Stop() override;
    // Waits for the generation, runs the first reduction if its step has not yet, then pushes one step; nothing
    // before the first reduction (not computed, stopped or failed).
    void Accept() override;

    void OnParameterChanged(int id) override;

    // Test hook: called on the task before the first progressive mesh, with the tool's cancel flag; may be empty.
    std::function<void(const std::atomic<bool>& cancel)> generationStarted;

protected:
    void ForgetRecords() override;

private:
    // The task's body.
    void Generate();
    // The step the generation queues; at most once.
    void FinishGeneration();
    void Reduce();
    void SetParametersEnabled(bool enabled);

    std::vector<sGeometryUpdate> m_records;
    std::vector<sGeometryData> m_welded;    // entry k: record k's before, welded
    std::vector<sProgressiveMesh> m_meshes; // the task's until it ends; then entry k is record k's
    ScalarParameterImpl m_levelOfDetail;
    IntegerParameterImpl m_maxVertexCount;
    bool m_bComputed = false;
    bool m_bAccepted = false;
    std::atomic<bool> m_bGenerated{false};
    std::atomic<bool> m_bReduced{false};
};
