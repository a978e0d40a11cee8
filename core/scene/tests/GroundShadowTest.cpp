/*
 * Checks how a Scene computes, displays and announces its ground shadow. An unlock after an edit,
 * or updateShadow, arms a timer; when it fires, a pool task traces the picture, stores it and
 * emits shadowChanged, while a lock taken meanwhile cancels the task. calcShadow does the same
 * work synchronously inside the caller's lock. Timer and queued signals need a running event loop,
 * so the tests pump it themselves and stop as soon as the state they wait for appears. Pictures
 * are read cell by cell, with the shadow box mapping ground points to cells.
 */
#include "scene/Scene.h"

#include "GlmPrinters.h"
#include "LogCapture.h"
#include "MeshTestScene.h"
#include "SceneMutexTestHelpers.h"
#include "TestDocument.h"
#include "TestMaterial.h"

#include "geometry/BoundingBox.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IImage.h"
#include "IImageManager.h"
#include "IScalarParameter.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <thread>

namespace {

// Grey bytes store 0.9999 x the value, so a picture reads a little below what was written.
constexpr float PixelTolerance = 2.0f / 255.0f;
constexpr int ShadowSize = 256;
// An upper bound for slow builds; the waits return as soon as their condition holds.
constexpr int ComputationWaitMs = 60000;

// A box of the given size and centre whose faces face outwards, as the front-face rule of MeshTestScene.h
// wants them: (v1 - v0) x (v2 - v0) points into the box.
void SetBox(Geometry& geometry, const glm::vec3& centre, const glm::vec3& size)
{
    const glm::vec3 half = size * 0.5f;
    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 normal(0.0f);
            normal[axis] = side;
            // u is a unit axis perpendicular to the normal and v = normal x u completes the frame.
            // For side -1 the normal flips and v flips with it, so u x v equals the normal on both
            // sides and one winding serves all six faces.
            const glm::vec3 u(axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, axis == 0 ? 1.0f : 0.0f);
            const glm::vec3 v = glm::cross(normal, u);
            // Each face gets four vertices of its own, since corners shared between faces would
            // need three different normals. A box thus has 24 vertices and 36 indices.
            const uint32_t base = uint32_t(vertices.size());
            for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
                vertices.push_back({centre + half * (normal + corner.x * u + corner.y * v), normal});
            // u, v, normal form a right-handed frame, so this winding turns (v1 - v0) x (v2 - v0) inwards.
            indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        }
    }
    geometry.SetVertices(vertices);
    geometry.SetIndices(indices);
}

float Cell(const std::shared_ptr<IImage>& picture, int column, int row)
{
    // The pictures read here are grey, so the red channel carries the value: 1 is unshadowed, 0 is
    // black.
    return picture->GetPixel(column, row).r;
}

// The cell whose centre lies nearest the ground point.
glm::ivec2 CellAt(const sBoundingBox& box, const glm::vec2& point)
{
    // Subtracting the box minimum and dividing by the cell size gives the cell; the conversion to
    // integers drops the fraction. In a box from -1.53125 to 1.53125 a cell is 3.0625 / 256 wide,
    // so 0 falls into cell 128 and 0.75 into cell 190. The point must lie inside the box: its
    // upper edge would already give 256.
    const glm::vec2 size = (glm::vec2(box.max) - glm::vec2(box.min)) / float(ShadowSize);
    return glm::ivec2((point - glm::vec2(box.min)) / size);
}

// Runs the event loop until the condition holds, for at most the wait.
template <typename Condition>
bool ProcessEventsUntil(Condition condition, int waitMs = ComputationWaitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    // The condition is tested before any event is processed, so a state already reached returns at
    // once and nothing further is delivered.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Delivers what is pending, for up to 5 ms, and returns when the queue is empty, so the
        // loop polls the condition and never sleeps on an event.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Counts shadowChanged on the test's thread. The task emits it on a pool thread, where a QSignalSpy, connected
// directly, would record it while this thread waits in the spy: QSignalSpy shares its waiting flag unguarded.
// Emissions on this thread still arrive at once.
class ShadowChanges
{
public:
    explicit ShadowChanges(Scene& scene)
    {
        // With the receiver as context, an emission on another thread is queued and runs here once
        // events are processed, which is why the counter needs no atomic. The lambda holds this,
        // and destroying the receiver disconnects it.
        QObject::connect(&scene, &Scene::shadowChanged, &m_receiver, [this] { ++m_count; });
    }

    int count() const { return m_count; }

    bool wait(int waitMs)
    {
        // Only changes delivered after this call count. One that was emitted earlier on another
        // thread but is still queued also ends the wait.
        const int before = m_count;
        return ProcessEventsUntil([&] { return m_count > before; }, waitMs);
    }

private:
    QObject m_receiver;
    int m_count = 0;
};

// Holds the document by pointer so that a test can destroy it while a task runs.
class GroundShadow : public ::testing::Test
{
protected:
    GroundShadow() : m_pDocument(std::make_unique<TestDocument>()) {}

    Scene& SceneUnderTest() { return m_pDocument->GetSceneImpl(); }

    // A mesh node holding one box of the opaque single-sided material, its ray casting built.
    MeshNode* AddBox(const glm::vec3& centre, const glm::vec3& size)
    {
        MeshNode* node = AddMeshNode(SceneUnderTest().GetRoot(), "Box");
        SetBox(*static_cast<Geometry*>(node->AddGeometry(&m_opaque)), centre, size);
        // Comes after the box is filled, so that rays can hit it. The edits made here also lead to
        // the timer being armed; tests rely on that and just run the event loop afterwards.
        BuildRayCasting(SceneUnderTest());
        return node;
    }

    // The synchronous computation inside a lock of this thread.
    void Compute()
    {
        // calcShadow refuses to work unless the calling thread holds the lock; a read-only lock is
        // enough.
        SceneUnderTest().LockScene(SceneModificationReadOnly);
        SceneUnderTest().calcShadow();
        SceneUnderTest().UnlockScene(SceneModificationReadOnly);
    }

    // Runs the event loop until the shadow timer has started a computation.
    bool WaitForTheTask()
    {
        // The sign of a started task is that the shadow turns invalid. If it is invalid already,
        // this returns at once without proving that a new task runs.
        return ProcessEventsUntil([this] { return !SceneUnderTest().IsShadowValid(); });
    }

    // Before the document, whose geometries point at them.
    TestMaterial m_opaque{false, true};
    TestMaterial m_doubleSided{false, true};
    std::unique_ptr<TestDocument> m_pDocument;
};

} // namespace

TEST_F(GroundShadow, AnEmptySceneGivesAWhitePictureAndAnEmptyBoxOnce)
{
    Scene& scene = SceneUnderTest();
    ShadowChanges changed(scene);
    // Three edits in a row before any event is processed must end in a single computation.
    for (int edit = 0; edit < 3; ++edit) {
        scene.LockScene(SceneModificationTransform);
        scene.UnlockScene(SceneModificationTransform);
    }
    ASSERT_TRUE(changed.wait(ComputationWaitMs));
    // Waits until no further run is pending; a second announcement would otherwise arrive after
    // the count was checked.
    EXPECT_TRUE(ProcessEventsUntil([&] { return !scene.IsShadowTimerActive(); }));
    EXPECT_EQ(changed.count(), 1);
    // Read as the renderer reads, under a shared hold.
    const std::shared_lock<SceneMutex> read(scene.GetSceneMutex());
    EXPECT_TRUE(scene.IsShadowValid());
    EXPECT_TRUE(IsEmpty(scene.GetShadowBox()));
    for (const std::shared_ptr<IImage>& picture : {scene.GetComputedShadowImage(), scene.GetDisplayedShadowImage()}) {
        ASSERT_EQ(picture->GetWidth(), ShadowSize);
        ASSERT_EQ(picture->GetHeight(), ShadowSize);
        // Tracking the minimum over the whole picture means that one dark cell anywhere fails the
        // check.
        float darkest = 1.0f;
        for (int row = 0; row < ShadowSize; ++row) {
            for (int column = 0; column < ShadowSize; ++column)
                darkest = std::min(darkest, Cell(picture, column, row));
        }
        EXPECT_NEAR(darkest, 1.0f, PixelTolerance);
    }
}

TEST_F(GroundShadow, TheTimerIsArmedOnlyWithTheFloorOnAShadowLevelAndNoPlayback)
{
    struct Row
    {
        const char* name;
        bool floor;
        float level;
        bool playing;
        bool armed;
    };
    // The later rows each change one condition of the first, so each condition is shown to block
    // the timer by itself.
    const Row rows[] = {
        {"floor, shadow, still", true, 100.0f, false, true},
        {"floor off", false, 100.0f, false, false},
        {"shadow level 0", true, 0.0f, false, false},
        {"playing", true, 100.0f, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A document per row, so that no parameter value or running timer carries over.
        TestDocument document;
        Scene& scene = document.GetSceneImpl();
        scene.GetFloorEnabledParameter()->SetValueNoUndo(row.floor);
        scene.GetShadowLevelParameter()->SetValueNoUndo(row.level);
        scene.GetAnimationEnabledParameter()->SetValueNoUndo(row.playing);
        // Makes sure that setting the parameters has not armed the timer, so the result below
        // belongs to the signal.
        ASSERT_FALSE(scene.IsShadowTimerActive());
        emit scene.updateShadow();
        EXPECT_EQ(scene.IsShadowTimerActive(), row.armed);
    }
}

TEST_F(GroundShadow, AnUnlockOnAnotherThreadArmsTheTimerOnTheScenesThread)
{
    Scene& scene = SceneUnderTest();
    std::thread editor([&] {
        scene.LockScene(SceneModificationTransform);
        scene.UnlockScene(SceneModificationTransform);
    });
    editor.join();
    // The edit is finished, yet the request still sits in this thread's event queue: a Qt timer
    // can be started only from the thread it lives in. It becomes active once the loop runs.
    EXPECT_FALSE(scene.IsShadowTimerActive());
    EXPECT_TRUE(ProcessEventsUntil([&] { return scene.IsShadowTimerActive(); }, 5000));
}

TEST_F(GroundShadow, ACubeAtTheOriginWidensTheBoxByTheMarginOfAUnitRay)
{
    Scene& scene = SceneUnderTest();
    AddBox(glm::vec3(0.0f), glm::vec3(1.0f));
    ShadowChanges changed(scene);
    ASSERT_TRUE(changed.wait(ComputationWaitMs));
    const std::shared_lock<SceneMutex> read(scene.GetSceneMutex());
    EXPECT_TRUE(scene.IsShadowValid());
    const sBoundingBox box = scene.GetShadowBox();
    // The cube reaches 0.5 from the origin, and the box adds 1.03125 on each side in x and y,
    // giving 1.53125. In z it keeps the cube's own extent. These numbers are exact in binary, so
    // they can be compared with ==.
    EXPECT_EQ(box.min, glm::vec3(-1.53125f, -1.53125f, -0.5f));
    EXPECT_EQ(box.max, glm::vec3(1.53125f, 1.53125f, 0.5f));
}

TEST_F(GroundShadow, ACubeOnTheGroundIsDarkBelowAndTheUntracedCornerWhite)
{
    Scene& scene = SceneUnderTest();
    AddBox(glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(1.0f));
    ShadowChanges changed(scene);

    // Another thread's edit meanwhile waits for the caller's lock and does not cancel the computation.
    LogCapture log;
    std::atomic<bool> callerUnlocked{false};
    // A plain bool is enough: the editor writes it before it ends and this thread reads it after
    // the join.
    bool editorSawTheUnlock = false;
    scene.LockScene(SceneModificationReadOnly);
    std::thread editor([&] {
        scene.LockScene(SceneModificationTransform);
        editorSawTheUnlock = callerUnlocked.load();
        scene.UnlockScene(SceneModificationTransform);
    });
    // The edit has raised the cancel flag and waits in the mutex before the computation starts.
    EXPECT_TRUE(Eventually([&] { return scene.GetSceneMutex().WaitingWriters() == 1; }));
    // Runs with a writer already queued. It must neither give up because of the raised flag nor
    // let the writer in.
    scene.calcShadow();
    // Set while the lock is still held. The editor can pass its own lock only after the unlock
    // below, so it must read true; false would mean that it got in during the computation.
    callerUnlocked = true;
    scene.UnlockScene(SceneModificationReadOnly);
    editor.join();
    EXPECT_TRUE(editorSawTheUnlock);

    // The computation ran on this thread, so its signal was counted directly without processing
    // events.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(scene.IsShadowValid());
    const sBoundingBox box = scene.GetShadowBox();
    EXPECT_EQ(box.min, glm::vec3(-1.53125f, -1.53125f, 0.0f));
    EXPECT_EQ(box.max, glm::vec3(1.53125f, 1.53125f, 1.0f));
    const std::shared_ptr<IImage> computed = scene.GetComputedShadowImage();
    const glm::ivec2 centre = CellAt(box, glm::vec2(0.0f));
    EXPECT_NEAR(Cell(computed, centre.x, centre.y), 0.0f, PixelTolerance);
    // The corner is 1.03125 away from the cube along both x and y, about 1.46 in a straight line,
    // which is beyond a ray of length 1.
    EXPECT_NEAR(Cell(computed, 0, 0), 1.0f, PixelTolerance);
    EXPECT_NEAR(Cell(computed, ShadowSize - 1, ShadowSize - 1), 1.0f, PixelTolerance);
    // Beside the cube the ground sees part of the sky.
    const glm::ivec2 beside = CellAt(box, glm::vec2(0.75f, 0.0f));
    // This point is 0.25 from the cube's side, so part of its rays are blocked and part escape;
    // the wide limits leave room for the sampling.
    EXPECT_GT(Cell(computed, beside.x, beside.y), 0.2f);
    EXPECT_LT(Cell(computed, beside.x, beside.y), 0.9f);
    const QStringList lines = log.Captured().filter(QStringLiteral("Update shadow"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^INFO Update shadow 256x256: \\d+\\.\\d ms$")).match(lines[0]).hasMatch())
        << lines[0].toStdString();
}

TEST_F(GroundShadow, OnlyFacesThatRenderTheirSideAndCastShadowsBlockTheSky)
{
    // Three quads at z = 0.5 facing up, beyond one ray length of each other: single-sided (the ground meets its
    // back), double-sided, and double-sided on a node that casts no shadow.
    Scene& scene = SceneUnderTest();
    // Both materials are constructed alike; this call is what makes the second one double-sided.
    m_doubleSided.SetDoubleSided(true);
    const glm::vec2 centres[] = {{-4.0f, 0.0f}, {0.0f, 0.0f}, {4.0f, 0.0f}};
    // The third quad shares the second one's material, so a difference between them can come only
    // from the node's setting.
    IMaterial* materials[] = {&m_opaque, &m_doubleSided, &m_doubleSided};
    MeshNode* nodes[3];
    for (int index = 0; index < 3; ++index) {
        nodes[index] = AddMeshNode(scene.GetRoot(), "Quad");
        AddQuad(*nodes[index], materials[index], 0.5f, eQuadFacing::BackTowardsEye, centres[index]);
    }
    nodes[2]->GetCastsShadowsParameter()->SetValueNoUndo(false);
    BuildRayCasting(scene);
    Compute();

    ASSERT_TRUE(scene.IsShadowValid());
    const sBoundingBox box = scene.GetShadowBox();
    const std::shared_ptr<IImage> computed = scene.GetComputedShadowImage();
    const glm::ivec2 below = CellAt(box, centres[1]);
    // The control case: without a real shadow here, the white results of the other two would prove
    // nothing.
    EXPECT_LT(Cell(computed, below.x, below.y), 0.5f);
    for (int index : {0, 2}) {
        SCOPED_TRACE(index);
        // Searches a square of 3 x 3 units around the quad's centre instead of one cell, so that a
        // shadow falling slightly aside is found too.
        const glm::ivec2 from = CellAt(box, centres[index] - glm::vec2(1.5f));
        const glm::ivec2 to = CellAt(box, centres[index] + glm::vec2(1.5f));
        float darkest = 1.0f;
        for (int row = from.y; row <= to.y; ++row) {
            for (int column = from.x; column <= to.x; ++column)
                darkest = std::min(darkest, Cell(computed, column, row));
        }
        EXPECT_NEAR(darkest, 1.0f, PixelTolerance);
    }
}

TEST_F(GroundShadow, AnEditOnAnotherThreadCancelsTheTaskAndAsksAgain)
{
    Scene& scene = SceneUnderTest();
    AddBox(glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(1.0f));
    ShadowChanges changed(scene);
    // The edit must come while a task is running, or there would be nothing to cancel.
    ASSERT_TRUE(WaitForTheTask());

    // The running task does not hold the mutex exclusively, so readers such as a renderer can
    // still get in.
    EXPECT_TRUE(TryLockSharedOnAnotherThread(scene.GetSceneMutex()));
    std::thread editor([&] {
        scene.LockScene(SceneModificationTransform);
        scene.UnlockScene(SceneModificationTransform);
    });
    editor.join();
    // The pumping stops as soon as the timer is armed again, before the repeated computation can
    // start. The two checks below therefore describe the cancelled run: it announced nothing and
    // left the shadow invalid.
    EXPECT_TRUE(ProcessEventsUntil([&] { return scene.IsShadowTimerActive(); }, 5000));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(scene.IsShadowValid());
}

TEST_F(GroundShadow, ClearAndTheDestructorStopARunningTask)
{
    AddBox(glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(1.0f));
    ASSERT_TRUE(WaitForTheTask());
    ShadowChanges changed(SceneUnderTest());
    // Called while the task may still be tracing the tree that Clear takes apart, so the task has
    // to end first.
    SceneUnderTest().Clear();
    EXPECT_TRUE(SceneUnderTest().GetRoot().GetChildren().empty());
    EXPECT_TRUE(SceneUnderTest().IsShadowValid()) << "the defaults clear the shadow";

    // Clear removed the first box. It also made the shadow valid again, without which
    // WaitForTheTask would return before a new task had started.
    AddBox(glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(1.0f));
    ASSERT_TRUE(WaitForTheTask());
    // A task left running would read the freed tree (the sanitizer build sees it).
    m_pDocument.reset();
    // The counter outlives the scene: Qt drops the connection together with the sender. Neither
    // stopped task may have announced a result.
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(GroundShadow, CalcShadowNeedsTheCallersOwnLock)
{
    Scene& scene = SceneUnderTest();
    AddBox(glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(1.0f));
    ShadowChanges changed(scene);
    const QString error =
        QStringLiteral("ERROR Scene::calcShadow should be called only when the scene is locked for modification");
    {
        LogCapture log;
        scene.calcShadow();
        EXPECT_EQ(log.Captured(), QStringList{error});
    }
    {
        LogCapture log;
        // The two promises fix the order: the holder has the lock before calcShadow is called and
        // keeps it until that call has returned.
        std::promise<void> locked;
        std::promise<void> done;
        std::thread holder([&] {
            scene.LockScene(SceneModificationTransform);
            locked.set_value();
            done.get_future().wait();
            scene.UnlockScene(SceneModificationTransform);
        });
        locked.get_future().wait();
        // The scene is locked, but by another thread, and this must count as not locked. The call
        // has to return with the error instead of waiting for the holder.
        scene.calcShadow();
        // Must precede the join, since the holder waits for it before unlocking.
        done.set_value();
        holder.join();
        EXPECT_EQ(log.Captured().filter(QStringLiteral("calcShadow")), QStringList{error});
    }
    EXPECT_EQ(changed.count(), 0);
    // The event loop has not run in this test, so no timer computation could have filled the box
    // either.
    EXPECT_TRUE(IsEmpty(scene.GetShadowBox()));
}

TEST_F(GroundShadow, TheShadowLevelDarkensTheDisplayedPicturesOnly)
{
    Scene& scene = SceneUnderTest();
    IImageManager* images = TestApplicationContext()->GetImageManager();
    const std::shared_ptr<IImage> computed = scene.GetComputedShadowImage();
    // Writes a known value straight into the computed picture and then declares it valid, which
    // spares the test a real computation.
    computed->SetPixel(10, 20, glm::vec4(0.2f));
    scene.SetShadowValid(true);
    const std::shared_ptr<IImage> baked = images->CreateImage(4, 2, IImage::RGB, IImage::Byte);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column)
            baked->SetPixel(column, row, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    }
    // Elsewhere red is 1, which reads as white. Here red is 0.2 while green and blue are 0.9, so a
    // luminance would come out far brighter than the expected 0.2.
    baked->SetPixel(3, 1, glm::vec4(0.2f, 0.9f, 0.9f, 1.0f));

    QSignalSpy lightmapChanged(&scene, &Scene::lightmapChanged);
    ShadowChanges shadowChanged(scene);
    scene.SetLightmap(baked);
    ASSERT_EQ(lightmapChanged.count(), 1);
    const std::shared_ptr<IImage> displayed = scene.GetDisplayedLightmap();
    ASSERT_TRUE(displayed);
    EXPECT_EQ(displayed->GetFormat(), IImage::Gray);
    EXPECT_EQ(displayed->GetDataType(), IImage::Byte);
    EXPECT_EQ(QSize(displayed->GetWidth(), displayed->GetHeight()), QSize(4, 2));
    EXPECT_NEAR(Cell(displayed, 3, 1), 0.2f, PixelTolerance) << "red is read, not the luminance";

    // A negative value stands for nothing seen yet, so the handler below records the first full
    // unlock and ignores later ones.
    float seenInsideTheEdit = -1.0f;
    // A count of 0 marks the end of the outermost lock. The handler runs directly within the
    // emission and so sees what a listener would find at that moment.
    QObject::connect(&scene, &Scene::sceneUnlock, [&](eSceneInternalModification, int count) {
        if (count == 0 && seenInsideTheEdit < 0.0f)
            seenInsideTheEdit = Cell(scene.GetDisplayedShadowImage(), 10, 20);
    });
    // At level 50 half of the darkening remains: 1 - 0.5 * (1 - 0.2) = 0.6. White has no darkening
    // and stays 1. The computed picture keeps its 0.2, so a later level starts from the full
    // values again.
    scene.GetShadowLevelParameter()->SetValue(50.0f);
    EXPECT_NEAR(seenInsideTheEdit, 0.6f, PixelTolerance);
    EXPECT_NEAR(Cell(scene.GetDisplayedShadowImage(), 10, 20), 0.6f, PixelTolerance);
    EXPECT_NEAR(Cell(computed, 10, 20), 0.2f, PixelTolerance);
    EXPECT_NEAR(Cell(scene.GetDisplayedShadowImage(), 0, 0), 1.0f, PixelTolerance);
    EXPECT_NEAR(Cell(scene.GetDisplayedLightmap(), 3, 1), 0.6f, PixelTolerance);
    EXPECT_NEAR(Cell(scene.GetDisplayedLightmap(), 0, 0), 1.0f, PixelTolerance);
    EXPECT_EQ(lightmapChanged.count(), 2);
    EXPECT_EQ(shadowChanged.count(), 1);

    // A null picture is ignored: the baked lightmap stays and no signal is emitted.
    scene.SetLightmap(nullptr);
    EXPECT_EQ(scene.GetBakedLightmap(), baked);
    EXPECT_EQ(lightmapChanged.count(), 2);

    // An invalid shadow waits for its computation, which applies the level itself.
    scene.SetShadowValid(false);
    // The lightmap does not depend on the shadow's validity and follows at once: 1 - 1.0 * (1 -
    // 0.2) = 0.2. The displayed shadow keeps the 0.6 of the previous level.
    scene.GetShadowLevelParameter()->SetValue(100.0f);
    EXPECT_NEAR(Cell(scene.GetDisplayedShadowImage(), 10, 20), 0.6f, PixelTolerance);
    EXPECT_NEAR(Cell(scene.GetDisplayedLightmap(), 3, 1), 0.2f, PixelTolerance);
    EXPECT_EQ(shadowChanged.count(), 1);

    // Emptying the document drops both lightmap pictures.
    scene.Clear();
    EXPECT_FALSE(scene.GetBakedLightmap());
    EXPECT_FALSE(scene.GetDisplayedLightmap());
    // The four signals come from setting the lightmap, from the two level changes and from Clear.
    EXPECT_EQ(lightmapChanged.count(), 4);
}

TEST_F(GroundShadow, WithoutAnImageManagerThereIsNoShadow)
{
    TestDocument document(nullptr);
    Scene& scene = document.GetSceneImpl();
    ShadowChanges changed(scene);
    // Asks for an update directly; without an image manager the request must not even arm the
    // timer.
    emit scene.updateShadow();
    EXPECT_FALSE(scene.IsShadowTimerActive());
    scene.LockScene(SceneModificationReadOnly);
    // Called under a proper lock, so the missing image manager is what stops it, not the lock
    // check.
    scene.calcShadow();
    scene.UnlockScene(SceneModificationReadOnly);
    EXPECT_FALSE(scene.GetComputedShadowImage());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(GroundShadow, WaitForShadowWaitsForARunningTaskUntilItStores)
{
    Scene& scene = SceneUnderTest();
    AddBox(glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(1.0f));
    ASSERT_TRUE(WaitForTheTask());
    // False means that the task ran to its end. No events are processed after the task starts, so
    // the task itself must store the result and mark it valid.
    EXPECT_FALSE(scene.WaitForShadow()) << "not cancelled";
    EXPECT_TRUE(scene.IsShadowValid());
}

TEST_F(GroundShadow, WaitForShadowReturnsAtOnceAfterALock)
{
    Scene& scene = SceneUnderTest();
    // True is the answer both when there is no task and, as below, after a lock has cancelled one.
    EXPECT_TRUE(scene.WaitForShadow()) << "no task yet";
    AddBox(glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(1.0f));
    ASSERT_TRUE(WaitForTheTask());
    // Even a read-only lock with no edit inside cancels the running task.
    scene.LockScene(SceneModificationReadOnly);
    scene.UnlockScene(SceneModificationReadOnly);
    EXPECT_TRUE(scene.WaitForShadow());
}

// The timer replaces the task on the scene's thread while a pool thread waits for it (ThreadSanitizer's case).
TEST_F(GroundShadow, WaitForShadowOnAPoolThreadWhileNewTasksStart)
{
    Scene& scene = SceneUnderTest();
    AddBox(glm::vec3(0.0f, 0.0f, 0.5f), glm::vec3(1.0f));
    std::atomic<bool> stop{false};
    std::atomic<int> waits{0};
    std::thread waiter([&] {
        while (!stop.load()) {
            scene.WaitForShadow();
            ++waits;
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 3; ++round) {
        // EXPECT and not ASSERT: leaving the test early would destroy a thread that has not been
        // joined, which terminates the program. After the first round the shadow may still be
        // invalid from the cancelled task, and then this returns at once.
        EXPECT_TRUE(WaitForTheTask()) << round;
        scene.LockScene(SceneModificationTransform);
        scene.UnlockScene(SceneModificationTransform);
    }
    // Makes sure the waiter has completed at least one wait before it is told to stop, however
    // late its thread was scheduled.
    EXPECT_TRUE(ProcessEventsUntil([&] { return waits.load() > 0; }, 5000));
    stop.store(true);
    waiter.join();
}
