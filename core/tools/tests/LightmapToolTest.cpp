/*
 * Runs whole bakes on small documents and checks what they leave behind. Compute starts a bake,
 * Wait lets it finish and shows its result in the document, and Stop abandons it. A shown bake is
 * provisional: Accept turns it into one undo step, while destroying the tool without Accept puts
 * the earlier state back. Tests therefore copy the document before Compute and compare after undo,
 * closing, failure or Stop. Where a Stop must hit a chosen step, the stepReached hook holds the
 * bake there until it sees the cancel flag.
 */
#include "LightmapTestScene.h"

#include "ParameterIds.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QUndoStack>

#include <set>

namespace {

// methodCount includes inherited methods, so equal counts for a class and its base mean that the
// class declares no signal of its own.
int SignalCount(const QMetaObject& meta)
{
    int count = 0;
    for (int index = 0; index < meta.methodCount(); ++index)
        count += meta.method(index).methodType() == QMetaMethod::Signal ? 1 : 0;
    return count;
}

// Every atlas coordinate of every geometry lies in the atlas.
void ExpectAtlasCoordinates(const std::vector<Geometry*>& geometries)
{
    for (Geometry* geometry : geometries) {
        // A fatal assertion leaves just this helper; the calling test goes on.
        ASSERT_EQ(geometry->UvSet(3).size(), geometry->Vertices().size());
        for (const glm::vec2& uv : geometry->UvSet(3)) {
            EXPECT_GE(uv.x, 0.0f);
            EXPECT_LE(uv.x, 1.0f);
            EXPECT_GE(uv.y, 0.0f);
            EXPECT_LE(uv.y, 1.0f);
        }
    }
}

// A second document built alike, at other addresses.
class AlikeDocument final : public LightmapTest
{
public:
    std::vector<uint8_t> Bake()
    {
        AddGroundAndCube();
        const std::unique_ptr<Lightmap> tool = MakeTool();
        tool->Compute();
        tool->Wait();
        // The bytes are copied before the local tool is destroyed, which takes the unaccepted
        // lightmap back out of the scene.
        return Bytes(m_scene.GetBakedLightmap());
    }

private:
    void TestBody() override {}
};

} // namespace

TEST_F(LightmapTest, TheOptionsAreEditedWithoutUndoAndTheToolAddsNoSignal)
{
    AddGroundAndCube();
    // The tool comes from the scene and not from MakeTool, which sets both options to 0 and would
    // hide the defaults, index 2 (1024x1024) and index 1 (Good).
    const std::unique_ptr<ILightmap> tool = m_scene.CreateLightmap();
    ASSERT_TRUE(dynamic_cast<Lightmap*>(tool.get()));
    const struct
    {
        IEnumParameter* parameter;
        int id;
        QStringList texts;
        int index;
    } rows[] = {
        {tool->GetResolutionParameter(),
         ParameterIds::LightmapResolution,
         {"256x256", "512x512", "1024x1024", "2048x2048"},
         2},
        {tool->GetQualityParameter(), ParameterIds::LightmapQuality, {"Draft", "Good", "High"}, 1},
    };
    const int steps = m_scene.GetUndoStack()->count();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(static_cast<EnumParameterImpl*>(row.parameter)->GetId(), row.id);
        QStringList texts;
        for (int index = 0; index < row.parameter->GetCount(); ++index)
            texts.append(row.parameter->GetItemText(index));
        EXPECT_EQ(texts, row.texts);
        EXPECT_EQ(row.parameter->GetValue(), row.index);
        // Moves each option off its default, so an undo step pushed by the edit would show in the
        // count below.
        row.parameter->SetValue(0);
        EXPECT_EQ(row.parameter->GetValue(), 0);
    }
    EXPECT_EQ(m_scene.GetUndoStack()->count(), steps);
    EXPECT_EQ(SignalCount(Lightmap::staticMetaObject), SignalCount(ILightmap::staticMetaObject));
}

// Chart building, the document's render and both snapshots' renders report, in stages and fractions of the whole.
TEST_F(LightmapTest, ABakeReportsEveryStageThenReadyOnce)
{
    AddGroundAndCube();
    // Two snapshots that restore a lightmap add two renders to chart building and the document's
    // own render, which makes the four stages 0 to 3 expected below.
    SnapshotImpl* first = AddSnapshot(true, true);
    SnapshotImpl* second = AddSnapshot(true, true);
    const std::unique_ptr<Lightmap> tool = MakeTool();
    ProgressLog progress(tool.get());
    sBakeSpies spies(tool.get());

    tool->Compute();
    // The options stay locked from Compute until the bake has ended, so its settings cannot change
    // under it.
    EXPECT_FALSE(tool->GetResolutionParameter()->IsEnabled());
    EXPECT_FALSE(tool->GetQualityParameter()->IsEnabled());
    tool->Wait();
    // Delivers what is still queued for this thread, so that a second ready would be counted.
    QCoreApplication::processEvents();

    EXPECT_EQ(spies.ready.count(), 1);
    EXPECT_EQ(spies.failed.count(), 0);
    EXPECT_TRUE(tool->GetResolutionParameter()->IsEnabled());
    EXPECT_TRUE(tool->GetQualityParameter()->IsEnabled());
    std::set<int> stages;
    for (const auto& [stage, value] : progress.Reports()) {
        stages.insert(stage);
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 1.0f);
    }
    EXPECT_EQ(stages, (std::set<int>{0, 1, 2, 3}));
    ASSERT_TRUE(m_scene.GetBakedLightmap());
    EXPECT_EQ(m_scene.GetBakedLightmap()->GetWidth(), 256);
    EXPECT_TRUE(first->GetLightmap());
    EXPECT_TRUE(second->GetLightmap());
    ExpectAtlasCoordinates(Geometries());
}

// Geometries whose mesh nodes do not use the lightmap only lose their atlas coordinates, which closing without
// Accept gives back.
TEST_F(LightmapTest, WithoutMeshesUsingTheLightmapTheImageIsBlackAndUvSet3Empties)
{
    AddGroundAndCube();
    for (Geometry* geometry : Geometries()) {
        // Fills the set with a known value first; otherwise neither the emptying nor the restoring
        // could be told from a set that was empty all along.
        geometry->SetUVSet(3, std::vector<glm::vec2>(geometry->Vertices().size(), glm::vec2(0.5f)));
        geometry->GetOwner()->GetUsesLightmapParameter()->SetValueNoUndo(false);
    }
    const std::vector<sGeometryData> before = Copies();
    std::unique_ptr<Lightmap> tool = MakeTool();
    sBakeSpies spies(tool.get());

    tool->Compute();
    tool->Wait();

    EXPECT_EQ(spies.ready.count(), 1);
    const std::vector<uint8_t> bytes = Bytes(m_scene.GetBakedLightmap());
    ASSERT_EQ(bytes.size(), 256u * 256u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), uint8_t(0)), 256 * 256);
    for (Geometry* geometry : Geometries())
        EXPECT_TRUE(geometry->UvSet(3).empty());

    // Closes the tool without Accept. The scene had no lightmap before the bake, so it must end
    // without one.
    tool.reset();
    ExpectGeometriesAre(before);
    EXPECT_FALSE(m_scene.GetBakedLightmap());
}

// Seven meshes of single-triangle charts, more than 256 x 256 texels hold at any scale.
TEST_F(LightmapTest, ChartsThatCannotFitNameTheFiveMeshesWithTheMostCharts)
{
    // 8,400 charts in all, against 65,536 texels: fewer than 8 texels for each. The counts are out
    // of order so that the expected list proves sorting by chart count and not by the order of
    // creation; 1000 and 900 drop off its end.
    const int charts[] = {900, 1500, 1100, 1400, 1000, 1300, 1200};
    for (int mesh = 0; mesh < 7; ++mesh) {
        sGeometryData data;
        for (int triangle = 0; triangle < charts[mesh]; ++triangle) {
            // A spacing of 2 between unit triangles, each with its own three vertices, keeps them
            // from joining into larger charts.
            const glm::vec3 at(float(triangle) * 2.0f, float(mesh) * 2.0f, 0.0f);
            for (const glm::vec3& corner : {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)}) {
                data.indices.push_back(uint32_t(data.vertices.size()));
                data.vertices.push_back({at + corner, glm::vec3(0.0f, 0.0f, 1.0f)});
            }
        }
        AddMesh(qPrintable(QStringLiteral("Mesh %1").arg(charts[mesh])), data);
    }
    // The scene gets a lightmap beforehand, and the pointer comparison below shows that the failed
    // bake left that very image in place.
    const std::shared_ptr<IImage> lightmap = GreyImage(77);
    m_scene.SetLightmap(lightmap);
    SnapshotImpl* snapshot = AddSnapshot(true, true);
    const std::vector<sGeometryData> before = Copies();
    const std::unique_ptr<Lightmap> tool = MakeTool();
    sBakeSpies spies(tool.get());
    const int steps = m_scene.GetUndoStack()->count();

    tool->Compute();
    tool->Wait();

    EXPECT_EQ(spies.ready.count(), 0);
    ASSERT_EQ(spies.failed.count(), 1);
    EXPECT_EQ(spies.failed.at(0).at(0).toStringList(),
              QStringList({"Mesh 1500", "Mesh 1400", "Mesh 1300", "Mesh 1200", "Mesh 1100"}));
    ExpectGeometriesAre(before);
    EXPECT_EQ(m_scene.GetBakedLightmap(), lightmap);
    EXPECT_FALSE(snapshot->GetLightmap());
    // A failed bake leaves nothing to accept, so no undo step may appear.
    tool->Accept();
    EXPECT_EQ(m_scene.GetUndoStack()->count(), steps);
}

// Snapshot A moves the cube away and keeps its own lightmap; B restores no lightmap and ends with none. The nodes
// stand where they stood, also when A's render is stopped.
TEST_F(LightmapTest, SnapshotsThatMoveNodesGetLightmapsOfTheirOwn)
{
    for (const bool stopInA : {false, true}) {
        SCOPED_TRACE(stopInA ? "stopped in A's render" : "whole bake");
        ClearDocument();
        AddGroundAndCube();
        // A snapshot records the state at its creation, so the cube is moved to its place for A
        // first and moved back before B is made.
        MoveNode(m_cube->GetOwner(), glm::vec3(20.0f, 20.0f, 0.5f));
        SnapshotImpl* a = AddSnapshot(true, true);
        MoveNode(m_cube->GetOwner(), glm::vec3(0.0f, 0.0f, 0.5f));
        SnapshotImpl* b = AddSnapshot(false, false);
        // B starts with an image so that its removal by the whole bake, and its survival after a
        // Stop, can both be seen.
        b->SetLightmap(GreyImage(99));
        const std::vector<glm::vec3> positions = Positions();
        const std::unique_ptr<Lightmap> tool = MakeTool();
        sBakeSpies spies(tool.get());
        std::atomic<bool> inA{false};
        if (stopInA) {
            // The bake reports here and is then held until it is cancelled. Together with the wait
            // for inA below, this makes the Stop land inside A's render, when the nodes may stand
            // in A's positions, and not by chance before or after it.
            tool->stepReached = [&inA](Lightmap::eBakeStep step, const std::atomic<bool>& cancel) {
                if (step != Lightmap::StepSnapshotRender)
                    return;
                inA.store(true);
                WaitUntil([&] { return cancel.load(); });
            };
        }

        tool->Compute();
        if (stopInA) {
            WaitUntil([&] { return inA.load(); });
            tool->Stop();
        }
        tool->Wait();

        EXPECT_EQ(Positions(), positions);
        if (stopInA) {
            EXPECT_EQ(spies.ready.count(), 0);
            EXPECT_FALSE(m_scene.GetBakedLightmap());
            EXPECT_FALSE(a->GetLightmap());
            // A stopped bake applies none of its results, so B keeps the grey image it was given.
            EXPECT_TRUE(b->GetLightmap());
            continue;
        }
        EXPECT_EQ(spies.ready.count(), 1);
        ASSERT_TRUE(a->GetLightmap());
        // The cube stands at (20, 20) in A and at the origin in the document, so its shading of
        // the ground falls on different texels.
        EXPECT_NE(Bytes(a->GetLightmap()), Bytes(m_scene.GetBakedLightmap()));
        EXPECT_FALSE(b->GetLightmap());
    }
}

// Accept makes the shown bake one step that undoes to the document before the tool and redoes the bake; closing
// without Accept restores the same. A document without a lightmap before gets none back.
TEST_F(LightmapTest, AcceptUndoRedoAndClosingWithoutAccept)
{
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted, undone and redone" : "closed without Accept");
        ClearDocument();
        AddGroundAndCube();
        SnapshotImpl* snapshot = AddSnapshot(true, true);
        const std::shared_ptr<IImage> snapshotBefore = GreyImage(33);
        snapshot->SetLightmap(snapshotBefore);
        const std::vector<sGeometryData> before = Copies();
        std::unique_ptr<Lightmap> tool = MakeTool();
        // Step counts are compared relative to this value, which is also the index of the step
        // Accept pushes.
        const int steps = m_scene.GetUndoStack()->count();
        tool->Compute();
        tool->Wait();
        const std::shared_ptr<IImage> baked = m_scene.GetBakedLightmap();
        const std::shared_ptr<IImage> bakedSnapshot = snapshot->GetLightmap();
        ASSERT_TRUE(baked);
        ASSERT_TRUE(bakedSnapshot);
        ASSERT_NE(bakedSnapshot, snapshotBefore);
        const std::vector<sGeometryData> after = Copies();
        // Created after the bake, so the signals of showing the result are not counted.
        QSignalSpy lightmapChanged(&m_scene, &Scene::lightmapChanged);

        if (accept) {
            tool->Accept();
            // The tool goes before the undo, so the pushed step has to carry both states by
            // itself.
            tool.reset();
            ASSERT_EQ(m_scene.GetUndoStack()->count(), steps + 1);
            EXPECT_TRUE(m_scene.GetUndoStack()->text(steps).isEmpty());
            EXPECT_EQ(lightmapChanged.count(), 0) << "the first redo changes nothing";
            // Pushing a command on a QUndoStack runs its redo at once, with the bake already
            // shown; this undo is thus the first change the spy sees.
            m_scene.GetUndoStack()->undo();
        } else {
            tool.reset();
            EXPECT_EQ(m_scene.GetUndoStack()->count(), steps);
        }
        ExpectGeometriesAre(before);
        EXPECT_FALSE(m_scene.GetBakedLightmap());
        EXPECT_FALSE(m_scene.GetDisplayedLightmap());
        EXPECT_EQ(lightmapChanged.count(), 1);
        EXPECT_EQ(snapshot->GetLightmap(), snapshotBefore);
        if (!accept)
            continue;
        m_scene.GetUndoStack()->redo();
        ExpectGeometriesAre(after);
        // Comparing pointers shows that redo brings back the same images and does not bake again.
        EXPECT_EQ(m_scene.GetBakedLightmap(), baked);
        EXPECT_EQ(snapshot->GetLightmap(), bakedSnapshot);
    }
}

// Both calls must cope with a tool that has no bake running and no result to keep.
TEST_F(LightmapTest, StopOrAcceptBeforeAnyComputeReturnAtOnceAndPushNothing)
{
    AddGroundAndCube();
    const std::unique_ptr<Lightmap> tool = MakeTool();
    const int steps = m_scene.GetUndoStack()->count();
    tool->Stop();
    tool->Accept();
    EXPECT_EQ(m_scene.GetUndoStack()->count(), steps);
}

// The baked copy of a skinned mesh keeps its weights per corner, its bind matrix and its skeleton.
TEST_F(LightmapTest, ASkinnedMeshKeepsItsSkinThroughABakeAndItsUndo)
{
    // LightmapTest overrides SetUp with an empty body, so the skinned quads have to be asked for
    // by name.
    ToolTest::SetUp();
    const std::unique_ptr<Lightmap> tool = MakeTool();
    tool->Compute();
    tool->Wait();
    tool->Accept();

    for (size_t index = 0; index < m_geometries.size(); ++index) {
        SCOPED_TRACE(index);
        const Geometry* geometry = m_geometries[index];
        // Atlas coordinates prove that the bake replaced this geometry's data; without them the
        // skin checks below would pass on an untouched mesh.
        ASSERT_FALSE(geometry->UvSet(3).empty());
        ASSERT_EQ(geometry->Skin().size(), geometry->Vertices().size());
        for (const sVertexSkinning& vertex : geometry->Skin())
            EXPECT_EQ(vertex.weights[0], 1.0f);
        EXPECT_EQ(geometry->BindMatrix(), m_before[index].bindMatrix);
        // The handles are weak, so both are locked to compare the skeleton objects themselves.
        EXPECT_EQ(geometry->GetSkeletonHandle().lock(), m_before[index].skeleton.lock());
    }
    m_scene.GetUndoStack()->undo();
    ExpectAsBefore();
}

// A Stop in any step, or right after Compute, applies nothing and emits nothing; a second Compute while a bake
// runs changes nothing.
TEST_F(LightmapTest, AStopInAnyStepAppliesNothing)
{
    AddGroundAndCube();
    // Gives the bake a snapshot to render; without one, StepSnapshotRender would not be reached
    // and the wait for it would never end.
    AddSnapshot(true, true);
    const std::vector<sGeometryData> before = Copies();
    const std::vector<glm::vec3> positions = Positions();
    const std::unique_ptr<Lightmap> tool = MakeTool();
    // One tool and one pair of spies serve all seven stopped bakes, so a signal from any of them
    // shows in the final counts.
    sBakeSpies spies(tool.get());
    for (const Lightmap::eBakeStep stopAt :
         {Lightmap::StepCharts, Lightmap::StepPacking, Lightmap::StepRasterizing, Lightmap::StepRender,
          Lightmap::StepSnapshots, Lightmap::StepSnapshotRender}) {
        SCOPED_TRACE(int(stopAt));
        std::atomic<bool> reached{false};
        tool->stepReached = [&](Lightmap::eBakeStep step, const std::atomic<bool>& cancel) {
            if (step != stopAt)
                return;
            reached.store(true);
            WaitUntil([&] { return cancel.load(); });
        };
        tool->Compute();
        WaitUntil([&] { return reached.load(); });
        // The hook still holds the first bake at this point, so this call is certain to meet a
        // running one.
        tool->Compute();
        tool->Stop();
    }
    // The last hook refers to a loop variable that no longer exists, so it must be cleared before
    // another bake can call it.
    tool->stepReached = nullptr;
    tool->Compute();
    // Without a hook to wait for, this Stop may come before the bake has reached its first step.
    tool->Stop();

    EXPECT_EQ(spies.ready.count(), 0);
    EXPECT_EQ(spies.failed.count(), 0);
    ExpectGeometriesAre(before);
    EXPECT_EQ(Positions(), positions);
    EXPECT_FALSE(m_scene.GetBakedLightmap());
}

// The same document gives the same bytes whatever the worker count, the bake and the addresses.
TEST_F(LightmapTest, BakesAreByteIdentical)
{
    AddGroundAndCube();
    const std::unique_ptr<Lightmap> tool = MakeTool();
    std::vector<std::vector<uint8_t>> images;
    // The second bake runs on a document that already shows the first one, so equal bytes also
    // mean that an earlier result does not feed into a later one.
    for (const int workers : {1, 3}) {
        tool->workerCount = workers;
        tool->Compute();
        tool->Wait();
        images.push_back(Bytes(m_scene.GetBakedLightmap()));
    }
    AlikeDocument other;
    // This bake leaves the worker count at the tool's default.
    images.push_back(other.Bake());

    // Bytes returns an empty vector for a missing image; the size check keeps three missing images
    // from passing as equal.
    ASSERT_EQ(images[0].size(), 256u * 256u);
    EXPECT_EQ(images[1], images[0]);
    EXPECT_EQ(images[2], images[0]);
}
