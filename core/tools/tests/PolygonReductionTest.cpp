/*
 * Exercises the polygon reduction tool, which generates progressive meshes on a worker thread and
 * then writes reduced geometry into the scene. Compute starts the generation; its result arrives
 * on the calling thread with ready(), after which the level of detail and the vertex limit reshape
 * it. Accept turns the result into one undo step, while destroying an unaccepted tool restores the
 * geometries. The generationStarted hook lets a test hold the worker at a known point, so that
 * stopping, accepting, destroying or clearing surely meets a running generation.
 */
#include "LogCapture.h"
#include "ProgressiveMeshMeshes.h"
#include "ToolTestScene.h"

#include "tools/PolygonReduction.h"

#include "geometry/OptimizeMesh.h"

#include "IIntegerParameter.h"
#include "IScalarParameter.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QUndoStack>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// Two mesh nodes: a height field of 1,000 vertices with a skin whose weight follows x, and a flat grid of 100 with
// two more that the weld drops: a copy of a corner, which one triangle uses instead, and a vertex no triangle uses.
class PolygonReductionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 40 x 25 gives 1000 vertices and 39 x 24 x 2 = 1872 triangles, the numbers expected in
        // the log lines. The heights run from 0 to 0.2.
        sGeometryData field = GridMesh(40, 25, [](int x, int y) { return 0.05f * float((x * 7 + y * 3) % 5); });
        MeshNode* fieldNode = AddMeshNode(m_scene.GetRoot(), "Field");
        m_skeleton = fieldNode->CreateSkeleton("Bone", {"bone"}, {glm::mat4(1.0f)}, {glm::mat4(1.0f)});
        field.skin.resize(field.vertices.size());
        for (size_t vertex = 0; vertex < field.vertices.size(); ++vertex) {
            field.skin[vertex].joints[0] = 0;
            // x runs from 0 to 39, so the weights run from 0 to 0.975 and a weight tells which
            // column its vertex came from.
            field.skin[vertex].weights[0] = field.vertices[vertex].position.x / 40.0f;
        }
        m_bindMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
        Add(fieldNode, field);
        m_geometries[0]->SetSkin(field.skin, m_bindMatrix, m_skeleton);
        // Add took its copy before the skin was set, so the copy is taken again; otherwise the
        // comparison with the original would lack the skin.
        m_original[0] = Copy(m_geometries[0]);
        sGeometryData grid = Shifted(FlatGrid(10, 10), glm::vec3(0, 50, 0));
        grid.vertices.push_back(grid.vertices[grid.indices[0]]);
        // Index 0 now names the copy, vertex 100, while the second triangle still uses corner 0.
        // This must come before the next push_back, or the last vertex would be the one meant to
        // stay unused.
        grid.indices[0] = uint32_t(grid.vertices.size() - 1);
        grid.vertices.push_back({glm::vec3(-1.0f), glm::vec3(1, 0, 0)});
        Add(AddMeshNode(m_scene.GetRoot(), "Grid"), grid);
        // Checks that both extra vertices reached the scene and that welding removes both, 102 to
        // 100. A fatal failure here keeps the test body from running.
        ASSERT_EQ(m_original[1].vertices.size(), 102u);
        ASSERT_EQ(Welded(m_geometries[1]).vertices.size(), 100u);
    }

    // Pushes to both lists together, so an index means the same geometry in each: 0 is the field,
    // 1 the grid.
    void Add(MeshNode* node, const sGeometryData& data)
    {
        auto* geometry = static_cast<Geometry*>(node->AddGeometry(nullptr));
        ApplyGeometryData(data, geometry);
        m_geometries.push_back(geometry);
        m_original.push_back(Copy(geometry));
    }
    static sGeometryData Copy(const Geometry* geometry)
    {
        sGeometryData data;
        CopyGeometryData(data, geometry, true);
        return data;
    }
    static sGeometryData Welded(const Geometry* geometry)
    {
        // Welds a copy, so the geometry in the scene keeps its repeated and unused vertices.
        sGeometryData data = Copy(geometry);
        OptimizeMesh(data, false);
        return data;
    }

    std::unique_ptr<PolygonReduction> MakeTool()
    {
        std::unique_ptr<IPolygonReduction> tool =
            m_scene.CreatePolygonReduction({m_geometries.begin(), m_geometries.end()});
        // Ownership passes from the interface pointer to the concrete one, which the tests need
        // for generationStarted. The cast is unchecked and relies on the factory creating a
        // PolygonReduction.
        return std::unique_ptr<PolygonReduction>(static_cast<PolygonReduction*>(tool.release()));
    }
    bool Holds(size_t index, const sGeometryData& data) const { return GeometryHoldsData(m_geometries[index], data); }
    // Bit for bit as before the tool, unused and repeated vertices included.
    bool HoldsOriginal() const { return Holds(0, m_original[0]) && Holds(1, m_original[1]); }
    static bool Enabled(PolygonReduction& tool)
    {
        return tool.GetLevelOfDetailParameter()->IsEnabled() && tool.GetMaxVertexCountParameter()->IsEnabled();
    }
    // Not the negation of Enabled: with one parameter on and the other off, both helpers return
    // false, so a half-switched state fails either check.
    static bool Disabled(PolygonReduction& tool)
    {
        return !tool.GetLevelOfDetailParameter()->IsEnabled() && !tool.GetMaxVertexCountParameter()->IsEnabled();
    }
    static QStringList Lines(const LogCapture& log, const char* start)
    {
        // filter matches anywhere in a line, so the text passed must be distinctive enough by
        // itself.
        return log.Captured().filter(QString::fromLatin1(start));
    }

    TestDocument m_document{ToolsApplication()};
    Scene& m_scene = m_document.GetSceneImpl();
    ISkeleton* m_skeleton = nullptr;
    glm::mat4 m_bindMatrix{1.0f};
    std::vector<Geometry*> m_geometries;
    std::vector<sGeometryData> m_original;
};

// Holds the generation until the tool is cancelled, saying when it got there.
void HoldUntilCancelled(PolygonReduction& tool, std::atomic<bool>& held)
{
    // The hook keeps a reference to held, which therefore has to outlive the generation.
    tool.generationStarted = [&held](const std::atomic<bool>& cancel) {
        held.store(true);
        // There is no timeout: a test using this must stop, destroy or detach the tool, or the
        // worker spins forever.
        while (!cancel.load())
            std::this_thread::yield();
    };
}

} // namespace

TEST_F(PolygonReductionTest, GeneratesOnceThenShowsEachGeometrysReduction)
{
    LogCapture log;
    std::unique_ptr<PolygonReduction> tool = MakeTool();
    EXPECT_TRUE(m_scene.IsWireframeShown());
    EXPECT_TRUE(Disabled(*tool));
    QThread* readyThread = nullptr;
    bool enabledAtReady = false;
    // Records thread and state inside the signal, because looking afterwards could not tell
    // whether the parameters were enabled before or after it.
    QObject::connect(tool.get(), &IPolygonReduction::ready, tool.get(), [&] {
        readyThread = QThread::currentThread();
        enabledAtReady = Enabled(*tool);
    });
    QSignalSpy ready(tool.get(), &IPolygonReduction::ready);
    EXPECT_TRUE(Holds(0, Copy(m_geometries[0]))) << "nothing changes before Compute";

    ComputeAndWait(*tool, ready);
    // A second Compute after the result must not generate again. Processing events gives a wrongly
    // queued second ready() the chance to arrive before the count is checked.
    tool->Compute();
    QCoreApplication::processEvents();

    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(readyThread, QThread::currentThread());
    EXPECT_TRUE(enabledAtReady);
    // One line for each of the two geometries; a repeated generation would add more.
    EXPECT_EQ(Lines(log, "INFO Progressive mesh generation").size(), 2);
    EXPECT_EQ(Lines(log, "INFO Progressive mesh generation 1000/1872: ").size(), 1);
    // The limit is one below a fifth of the vertices: 199 for 1000, and 19 for the grid, which is
    // counted after welding as 100 rather than 102.
    EXPECT_EQ(Lines(log, "INFO Polygon reduction 1000/1872 -> 199/").size(), 1);
    EXPECT_EQ(Lines(log, "INFO Polygon reduction 100/162 -> 19/").size(), 1);
    EXPECT_LE(m_geometries[0]->Vertices().size(), 199u);
    EXPECT_LE(m_geometries[1]->Vertices().size(), 19u);
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);

    tool.reset();
    EXPECT_FALSE(m_scene.IsWireframeShown());
    EXPECT_TRUE(HoldsOriginal());
}

TEST_F(PolygonReductionTest, ParametersReshapeTheResultAndAcceptMakesOneStep)
{
    std::unique_ptr<PolygonReduction> tool = MakeTool();
    QSignalSpy ready(tool.get(), &IPolygonReduction::ready);
    ComputeAndWait(*tool, ready);
    const sGeometryData first = Copy(m_geometries[0]);

    tool->GetLevelOfDetailParameter()->SetValue(50.0f);
    EXPECT_GT(m_geometries[0]->Vertices().size(), first.vertices.size());
    // Coming back from 50 must give the same bits, so a result depends on the value and not on the
    // values set before it.
    tool->GetLevelOfDetailParameter()->SetValue(20.0f);
    EXPECT_TRUE(Holds(0, first)) << "the first result again";
    {
        LogCapture log;
        // The level alone allows 199, so the smaller limit of 150 decides.
        tool->GetMaxVertexCountParameter()->SetValue(150);
        EXPECT_EQ(Lines(log, "INFO Polygon reduction 1000/1872 -> 150/").size(), 1);
    }
    // Zero is a valid limit and empties vertices and indices together. The next value shows that
    // the tool can still bring the mesh back from nothing.
    tool->GetMaxVertexCountParameter()->SetValue(0);
    EXPECT_TRUE(m_geometries[0]->Vertices().empty());
    EXPECT_TRUE(m_geometries[0]->Indices().empty());
    tool->GetMaxVertexCountParameter()->SetValue(65535);
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);

    // The skin goes with the surviving vertices: each weight still follows its vertex's x.
    const Geometry& field = *m_geometries[0];
    // Fatal, because the loop below indexes the skin by vertex number.
    ASSERT_EQ(field.Skin().size(), field.Vertices().size());
    for (size_t vertex = 0; vertex < field.Vertices().size(); ++vertex)
        EXPECT_EQ(field.Skin()[vertex].weights[0], field.Vertices()[vertex].position.x / 40.0f);
    EXPECT_EQ(field.BindMatrix(), m_bindMatrix);
    EXPECT_EQ(field.GetSkeletonHandle().lock().get(), m_skeleton);

    const sGeometryData reduced = Copy(m_geometries[0]);
    tool->Accept();
    // The second call must not push another step.
    tool->Accept();
    QUndoStack* stack = m_scene.GetUndoStack();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_TRUE(stack->text(0).isEmpty());
    // Undo has to return to the state before the tool, repeated and unused vertices included, not
    // to the welded mesh.
    stack->undo();
    EXPECT_TRUE(HoldsOriginal());
    stack->redo();
    EXPECT_TRUE(Holds(0, reduced));
    tool.reset();
    EXPECT_TRUE(Holds(0, reduced)) << "accepted: no restore";
}

// The ways a generation can end before its step, and what Accept and destruction then do.
TEST_F(PolygonReductionTest, StoppedOrUnstartedGenerationsChangeNothing)
{
    enum eEnd
    {
        AcceptBeforeCompute,
        StopThenAccept,
        DestroyWhileGenerating,
        FailingGeneration,
    };
    // All four run on the same fixture, which works only because each leaves the geometry and the
    // undo stack as it found them.
    for (const eEnd end : {AcceptBeforeCompute, StopThenAccept, DestroyWhileGenerating, FailingGeneration}) {
        SCOPED_TRACE(int(end));
        LogCapture log;
        const sGeometryData original = Copy(m_geometries[0]);
        std::unique_ptr<PolygonReduction> tool = MakeTool();
        QSignalSpy ready(tool.get(), &IPolygonReduction::ready);
        // Referenced by the hook on the worker. Both branches below reset the tool, and so end the
        // generation, before this goes out of scope.
        std::atomic<bool> held{false};
        if (end == FailingGeneration)
            tool->generationStarted = [](const std::atomic<bool>&) { throw std::runtime_error("no memory"); };
        else
            HoldUntilCancelled(*tool, held);
        if (end != AcceptBeforeCompute)
            tool->Compute();
        // Makes sure the generation is running before it is stopped or destroyed. The failing case
        // must not wait here: its hook throws without setting held, so the loop would never end.
        if (end == StopThenAccept || end == DestroyWhileGenerating) {
            while (!held.load())
                std::this_thread::yield();
        }
        if (end == StopThenAccept)
            tool->Stop();
        if (end == DestroyWhileGenerating) {
            // The hook returns only once cancelled, so the destructor has to cancel the generation
            // itself.
            tool.reset();
        } else {
            tool->Accept();
            QCoreApplication::processEvents();
            EXPECT_TRUE(Disabled(*tool));
            tool.reset();
        }
        // Runs again after the tool is gone, so an event left in the queue would show up as a
        // ready() or a change.
        QCoreApplication::processEvents();
        EXPECT_EQ(ready.count(), 0);
        EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
        EXPECT_TRUE(Holds(0, original)) << "untouched, not even welded";
        EXPECT_EQ(log.Captured().filter("Polygon reduction failed: no memory").size(),
                  end == FailingGeneration ? 1 : 0);
        // Holds for the failing case too, so its message must be logged at another level than
        // WARNING.
        EXPECT_TRUE(log.Captured().filter("WARNING").isEmpty()) << log.Captured().join('\n').toStdString();
    }
}

// Accept during the generation waits for it and runs its step itself: one ready(), one step with the result.
TEST_F(PolygonReductionTest, AcceptDuringTheGenerationWaitsAndPushesTheReduction)
{
    std::unique_ptr<PolygonReduction> tool = MakeTool();
    QSignalSpy ready(tool.get(), &IPolygonReduction::ready);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // Ignores the cancel flag and waits for release, so the test decides when the generation may
    // go on.
    tool->generationStarted = [&](const std::atomic<bool>&) {
        held.store(true);
        while (!release.load())
            std::this_thread::yield();
    };
    tool->Compute();
    while (!held.load())
        std::this_thread::yield();
    // Accept blocks this thread, so another one has to let the worker go. If the worker finishes
    // first, its step is still left for Accept, as no events are processed in between.
    std::thread releaser([&] { release.store(true); });
    tool->Accept();
    // Required before the thread object is destroyed, since destroying a joinable std::thread
    // terminates the program.
    releaser.join();
    // If the step that Accept ran were still queued, it would run here and give a second ready().
    QCoreApplication::processEvents();

    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(Enabled(*tool));
    ASSERT_EQ(m_scene.GetUndoStack()->count(), 1);
    EXPECT_LE(m_geometries[0]->Vertices().size(), 199u);
    const sGeometryData reduced = Copy(m_geometries[0]);
    m_scene.GetUndoStack()->undo();
    EXPECT_TRUE(HoldsOriginal());
    m_scene.GetUndoStack()->redo();
    EXPECT_TRUE(Holds(0, reduced));
}

// Null entries, repeats and another document's geometries are left out with one warning.
TEST_F(PolygonReductionTest, TheFactoryLeavesOutWhatItCannotReduce)
{
    TestDocument other(ToolsApplication());
    Geometry* foreign =
        AddQuad(*AddMeshNode(other.GetSceneImpl().GetRoot(), "Other"), nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    LogCapture log;
    // Of the four entries the null, the second mention of the grid and the foreign geometry drop
    // out, which makes the 3 in the warning and leaves one geometry to generate.
    std::unique_ptr<IPolygonReduction> tool =
        m_scene.CreatePolygonReduction({nullptr, m_geometries[1], m_geometries[1], foreign});
    ASSERT_TRUE(tool);
    QSignalSpy ready(tool.get(), &IPolygonReduction::ready);
    ComputeAndWait(*tool, ready);
    EXPECT_EQ(log.Captured().filter("WARNING Tool: 3 of the listed elements are left out").size(), 1);
    EXPECT_EQ(Lines(log, "INFO Progressive mesh generation").size(), 1);
}

// Clearing the document detaches the tool: the generation stops at once, and nothing is written or pushed after.
TEST_F(PolygonReductionTest, ClearingTheDocumentDuringTheGenerationDetachesTheTool)
{
    std::unique_ptr<PolygonReduction> tool = MakeTool();
    QSignalSpy ready(tool.get(), &IPolygonReduction::ready);
    std::atomic<bool> held{false};
    HoldUntilCancelled(*tool, held);
    tool->Compute();
    while (!held.load())
        std::this_thread::yield();

    // Returns only if the held worker gets cancelled. After this the test no longer touches the
    // pointers in m_geometries.
    m_scene.Clear();

    EXPECT_TRUE(tool->IsDetached());
    EXPECT_FALSE(m_scene.IsWireframeShown());
    // Accept on a detached tool has to return without waiting for a result or pushing a step.
    tool->Accept();
    QCoreApplication::processEvents();
    tool.reset();
    EXPECT_EQ(ready.count(), 0);
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
    // Neither the stopped generation nor the detached tool may leave a scene lock behind.
    EXPECT_EQ(m_scene.GetLockCount(), 0);
}
