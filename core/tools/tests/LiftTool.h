#pragma once

#include "scene/parameters/ScalarParameterImpl.h"
#include "tools/GeometryUpdate.h"
#include "tools/SceneTool.h"

#include "Exceptions.h"

#include <atomic>
#include <thread>
#include <vector>

// The smallest geometry tool: one scalar parameter that lifts every vertex of its geometries by its value along z,
// under the geometry lock, with the frame's records, write passes, Accept and restore.
class LiftTool final : public SceneTool
{
public:
    static constexpr int LiftId = 7001;

    LiftTool(Scene& scene, const std::vector<IGeometry*>& geometries)
        : SceneTool(&scene, SceneModificationGeometry), m_records(MakeGeometryUpdates(geometries)),
          m_lift(0.0f, -1000.0f, 1000.0f, 3, LiftId, this)
    {
    }
    ~LiftTool() override
    {
        CancelTask();
        WaitForTask();
        if (!m_bAccepted)
            RestoreGeometries(*this, m_records);
    }

    IScalarParameter* GetLiftParameter() { return &m_lift; }
    void Accept()
    {
        if (!m_bAccepted)
            m_bAccepted = PushGeometryUpdates(*this, m_records);
    }
    void OnParameterChanged(int id) override
    {
        changedIds.push_back(id);
        if (id == LiftId)
            Compute();
    }
    size_t GetRecordCount() const { return m_records.size(); }

    // A task that runs until it is cancelled; taskStarted once it runs.
    bool StartTaskUntilCancelled()
    {
        return StartTask([this] {
            taskStarted.store(true);
            while (!CancelFlag().load())
                std::this_thread::yield();
        });
    }
    bool IsTaskRunningNow() { return IsTaskRunning(); }

    std::vector<int> changedIds;
    // The next computation throws inside its write pass.
    bool failNextCompute = false;
    std::atomic<bool> taskStarted{false};

protected:
    void ForgetRecords() override { m_records.clear(); }

private:
    void Compute()
    {
        const float lift = m_lift.GetInternalValue();
        WriteGeometryResults(*this, m_records, [&](const sGeometryData& before, sGeometryData& after) {
            if (failNextCompute) {
                failNextCompute = false;
                throw LogicException(QStringLiteral("The lift failed"));
            }
            after = before;
            for (sVertex& vertex : after.vertices)
                vertex.position.z += lift;
        });
    }

    std::vector<sGeometryUpdate> m_records;
    ScalarParameterImpl m_lift;
    bool m_bAccepted = false;
};
