#include "LightmapTestScene.h"

#include "LogCapture.h"

#include "scene/SceneMutex.h"

#include "Exceptions.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <vector>

namespace {

using LightmapFailureTest = LightmapTest;

} // namespace

// A failure on the task, on a render worker or inside the snapshot phase: logged, nothing applied, the nodes back,
// every hold released, and failed names the meshes with the most triangles.
TEST_F(LightmapFailureTest, AFailureAnywhereRestoresReleasesAndReportsTheHeaviestMeshes)
{
    AddGroundAndCube();
    MoveNode(m_cube->GetOwner(), glm::vec3(20.0f, 20.0f, 0.5f));
    AddSnapshot(true, true);
    MoveNode(m_cube->GetOwner(), glm::vec3(0.0f, 0.0f, 0.5f));
    const std::vector<sGeometryData> before = Copies();
    const std::vector<glm::vec3> positions = Positions();
    const std::unique_ptr<Lightmap> tool = MakeTool();
    sBakeSpies spies(tool.get());
    const struct
    {
        Lightmap::eBakeStep step;
        bool standard;
        const char* logged;
    } rows[] = {
        {Lightmap::StepCharts, false, "ERROR Lightmap baking failed: a step failed"},
        {Lightmap::StepRender, true, "ERROR Lightmap baking failed: std::bad_alloc"},
        {Lightmap::StepSnapshotRender, false, "ERROR Lightmap baking failed: a step failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.step));
        spies.failed.clear();
        tool->stepReached = [&row](Lightmap::eBakeStep step, const std::atomic<bool>&) {
            if (step != row.step)
                return;
            if (row.standard)
                throw std::bad_alloc();
            throw LogicException(QStringLiteral("a step failed"));
        };
        LogCapture log;
        tool->Compute();
        tool->Wait();

        EXPECT_TRUE(log.Captured().contains(QString::fromLatin1(row.logged)))
            << log.Captured().join('\n').toStdString();
        ASSERT_EQ(spies.failed.count(), 1);
        EXPECT_EQ(spies.failed.at(0).at(0).toStringList(), QStringList({"Ground", "Cube"}));
        EXPECT_EQ(Positions(), positions);
        EXPECT_EQ(m_scene.GetLockCount(), 0);
        EXPECT_TRUE(m_scene.GetSceneMutex().try_lock());
        m_scene.GetSceneMutex().unlock();
    }
    EXPECT_EQ(spies.ready.count(), 0);
    ExpectGeometriesAre(before);
    EXPECT_FALSE(m_scene.GetBakedLightmap());
}

// Above 4,194,304 triangles nothing is allocated for the bake: a warning and failed, heaviest first.
TEST_F(LightmapFailureTest, MoreTrianglesThanTheLimitFailAtOnce)
{
    const struct
    {
        const char* name;
        size_t triangles;
    } meshes[] = {{"Light", 194306}, {"Heavy", 4000000}};
    for (const auto& mesh : meshes) {
        // Every triangle on the same three corners, laid out by doubling copies: appending four million triangles one
        // corner at a time made most of the test's time under the sanitizers. Their winding does not matter here.
        std::vector<uint32_t> indices(mesh.triangles * 3);
        std::iota(indices.begin(), indices.begin() + 3, 0u);
        for (size_t filled = 3; filled < indices.size(); filled *= 2)
            std::copy_n(indices.begin(), std::min(filled, indices.size() - filled), indices.begin() + filled);
        auto* geometry = static_cast<Geometry*>(AddMeshNode(m_scene.GetRoot(), mesh.name)->AddGeometry(m_material));
        geometry->SetVertices(MakeFlatCube().vertices);
        geometry->SetIndices(indices);
    }
    auto tool = std::make_unique<Lightmap>(&m_scene);
    sBakeSpies spies(tool.get());
    LogCapture log;

    tool->Compute();
    tool->Wait();

    EXPECT_TRUE(
        log.Captured().contains(QStringLiteral("WARNING Lightmap: 4194306 triangles exceed the limit of 4194304")));
    ASSERT_EQ(spies.failed.count(), 1);
    EXPECT_EQ(spies.failed.at(0).at(0).toStringList(), QStringList({"Heavy", "Light"}));
    EXPECT_EQ(spies.ready.count(), 0);
}

// Snapshot pictures go by id: one removed after the tool was made is skipped, one added later is left alone.
TEST_F(LightmapFailureTest, SnapshotsRemovedOrAddedMeanwhileAreLeftAlone)
{
    AddGroundAndCube();
    AddSnapshot(true, true);
    SnapshotImpl* kept = AddSnapshot(true, true);
    const std::unique_ptr<Lightmap> tool = MakeTool();
    const std::unique_ptr<SnapshotImpl> removed(m_scene.GetSnapshotManagerImpl().TakeSnapshot(0));
    SnapshotImpl* added = AddSnapshot(true, true);
    const std::shared_ptr<IImage> addedImage = GreyImage(11);
    added->SetLightmap(addedImage);
    sBakeSpies spies(tool.get());

    tool->Compute();
    tool->Wait();
    tool->Accept();
    m_scene.GetUndoStack()->undo();
    m_scene.GetUndoStack()->redo();

    EXPECT_EQ(spies.ready.count(), 1);
    EXPECT_TRUE(kept->GetLightmap());
    EXPECT_FALSE(removed->GetLightmap());
    EXPECT_EQ(added->GetLightmap(), addedImage);
}

// A later bake that fails after the document's render leaves the shown result whole: Accept makes a step of it.
TEST_F(LightmapFailureTest, AFailedRebakeKeepsTheShownResultForAccept)
{
    AddGroundAndCube();
    SnapshotImpl* snapshot = AddSnapshot(true, true);
    const std::vector<sGeometryData> before = Copies();
    const std::unique_ptr<Lightmap> tool = MakeTool();
    tool->Compute();
    tool->Wait();
    const std::shared_ptr<IImage> baked = m_scene.GetBakedLightmap();
    const std::shared_ptr<IImage> bakedSnapshot = snapshot->GetLightmap();
    const std::vector<sGeometryData> after = Copies();
    ASSERT_TRUE(baked);
    ASSERT_TRUE(bakedSnapshot);
    tool->stepReached = [](Lightmap::eBakeStep step, const std::atomic<bool>&) {
        if (step == Lightmap::StepSnapshotRender)
            throw LogicException(QStringLiteral("a step failed"));
    };
    tool->GetResolutionParameter()->SetValue(1);
    sBakeSpies spies(tool.get());

    tool->Compute();
    tool->Wait();
    ASSERT_EQ(spies.failed.count(), 1);
    EXPECT_EQ(m_scene.GetBakedLightmap(), baked);
    ExpectGeometriesAre(after);
    const int steps = m_scene.GetUndoStack()->count();
    tool->Accept();
    ASSERT_EQ(m_scene.GetUndoStack()->count(), steps + 1);
    m_scene.GetUndoStack()->undo();
    ExpectGeometriesAre(before);
    m_scene.GetUndoStack()->redo();

    ExpectGeometriesAre(after);
    EXPECT_EQ(m_scene.GetBakedLightmap(), baked);
    EXPECT_EQ(snapshot->GetLightmap(), bakedSnapshot);
}
