/*
 * Drives CoreRenderer on a live GL context and judges each frame by what it leaves behind: the
 * accumulated frame count, the framebuffer's pixels, the captured log and the GL names still
 * alive. The count is the main witness: it climbs to 16, falls to 0 on a change and stands still
 * when a frame is skipped. Tests usually call MakeRenderer, then RenderFrames or RenderFrame, with
 * a LogCapture constructed before the action whose lines are wanted. SceneHolder keeps the scene
 * locked from a second thread, so that frames drawn here meet real contention. The jitter and
 * camera block tests call their functions directly and need no renderer.
 */
#include "ViewportTestSupport.h"

#include "LogCapture.h"
#include "MeshTestScene.h"
#include "TestDocument.h"

#include "render/viewport/FrameJitter.h"
#include "app/Application.h"
#include "scene/camera/Camera.h"
#include "scene/SceneMutex.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "ISettings.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QTest>
#include <QWheelEvent>

#include <atomic>
#include <set>
#include <thread>

namespace {

// The text may stand anywhere in a line, not just at its start, so callers can leave out whatever
// the log puts before it.
bool HasLine(const QStringList& lines, const QString& start)
{
    for (const QString& line : lines) {
        if (line.contains(start))
            return true;
    }
    return false;
}

// The delta goes in as the vertical angle delta, in eighths of a degree: 120 is one 15 degree
// notch of a common wheel. The pixel delta stays null, so a handler has to read the angle.
QWheelEvent Wheel(int delta)
{
    return QWheelEvent(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
}

} // namespace

// The set compares floats exactly, so two frames sharing an offset would leave fewer than 16
// entries. The mean must be zero on both axes, or the accumulated picture would sit off the pixel
// centre.
TEST(FrameJitterTest, SixteenDistinctOffsetsAverageToThePixelCentre)
{
    std::set<std::pair<float, float>> offsets;
    glm::vec2 sum(0.0f);
    for (uint32_t frame = 0; frame < 16; ++frame) {
        const glm::vec2 offset = FrameJitterOffset(frame, 320, 240);
        offsets.insert({offset.x, offset.y});
        sum += offset;
    }
    EXPECT_EQ(offsets.size(), 16u);
    EXPECT_NEAR(sum.x / 16.0f, 0.0f, 1e-7f);
    EXPECT_NEAR(sum.y / 16.0f, 0.0f, 1e-7f);
}

TEST(CameraBlockTest, AspectZeroAndTinyViewportsStayFinite)
{
    // The second argument, the aspect, is zero: an unguarded division by it would give infinity or
    // NaN, which the checks below catch.
    const sCameraBlock block =
        MakeCameraBlock(1.0f, 0.0f, glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f), 0.1f, 10.f);
    EXPECT_TRUE(std::isfinite(block.fitScale.x) && std::isfinite(block.fitScale.y));
    EXPECT_TRUE(std::isfinite(block.projection[0][0]) && std::isfinite(block.projection[1][1]));
}

TEST_F(ViewportTest, GetRendererMakesOneRenderer)
{
    LogCapture log;
    ICoreRenderer* first = m_pInstance->GetRenderer(1.0f, false);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(HasLine(log.Captured(), QStringLiteral("INFO new")));
    // The second call asks for other arguments, yet gets the same pointer. The mode checked next
    // is still that of the first call, so later arguments do not reconfigure the renderer.
    EXPECT_EQ(m_pInstance->GetRenderer(2.0f, true), first);
    EXPECT_EQ(static_cast<CoreRenderer*>(first)->GetMode(), int(eRendererMode::DocumentViewport));
}

TEST_F(ViewportTest, AccumulatesSixteenFramesAndRestartsOnEachChange)
{
    LogCapture log;
    MakeRenderer();
    EXPECT_TRUE(HasLine(log.Captured(), QStringLiteral("GL version:")));
    EXPECT_TRUE(HasLine(log.Captured(), QStringLiteral("GL extensions:")));
    EXPECT_TRUE(HasLine(log.Captured(), QStringLiteral("Preview size: 320x240")));
    EXPECT_TRUE(m_pRenderer->GetTimer().isActive());
    RenderFrames(16);
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 16u);

    // Each entry must restart accumulation by itself. That includes a resize to the size already
    // set and a node change with a null node.
    const std::vector<std::function<void()>> changes = {
        [&] { m_pRenderer->Invalidate(); },
        [&] { m_pRenderer->SetWireframeShown(false); },
        [&] { m_pRenderer->ResetAccumulation(); },
        [&] { m_pRenderer->resizeGL(320, 240); },
        [&] { m_pRenderer->onNodeChanged(nullptr, NodeChangedTransform); },
        [&] { GetScene().GetCameraImpl().Zoom(1.0f); },
        [&] { m_pRenderer->onShadowChanged(); },
        [&] { m_pRenderer->onLightmapChanged(); },
    };
    for (size_t index = 0; index < changes.size(); ++index) {
        changes[index]();
        // No events are processed between the change and this check, so the restart has to happen
        // within the call itself.
        EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 0u) << "change " << index;
        // Filling up to 16 again matters for the next entry: starting from 0, its check for 0
        // would pass even if the change did nothing.
        RenderFrames(16);
        EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 16u) << "change " << index;
    }
}

TEST_F(ViewportTest, MaterialPreviewFinishesInOneRender)
{
    MakeRenderer(1.0f, true);
    EXPECT_FALSE(m_pRenderer->GetTimer().isActive());
    // A preview has no running timer to ask for more frames, so a single render has to gather all
    // 16 samples.
    RenderFrames(1);
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 16u);
}

TEST_F(ViewportTest, MaterialPreviewOfALockedSceneReturnsAndTheUnlockRestarts)
{
    MakeRenderer(1.0f, true);
    GetScene().LockScene(SceneModificationMaterials);
    // The scene is still locked on this same thread, so the render must give up with nothing
    // accumulated; waiting for the unlock would never end.
    RenderFrames(1);
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 0u);
    GetScene().UnlockScene(SceneModificationMaterials);
    RenderFrames(1);
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 16u);
}

TEST_F(ViewportTest, WheelZoomsAsTheCamerasOwnZoom)
{
    MakeRenderer();
    Camera& camera = GetScene().GetCameraImpl();
    // The expected matrices come from the camera's own Zoom, each from the same saved state.
    // Restoring that state before every step keeps the exact matrix comparisons valid.
    const sCameraState start = camera.GetState();
    camera.Zoom(1.0f);
    const glm::mat4 zoomedIn = camera.GetWorldMatrix();
    camera.ApplyState(start);
    camera.Zoom(-1.0f);
    const glm::mat4 zoomedOut = camera.GetWorldMatrix();
    camera.ApplyState(start);

    QWheelEvent step = Wheel(120);
    m_pRenderer->WheelEvent(&step);
    EXPECT_EQ(camera.GetWorldMatrix(), zoomedIn);
    camera.ApplyState(start);

    // The test application has settings once initialised.
    ISettings* settings = TestApplicationContext()->GetSettings();
    ASSERT_NE(settings, nullptr);
    settings->SetValue(QStringLiteral("invertMouseWheel"), true);
    m_pRenderer->WheelEvent(&step);
    // Put back before the check, so that the inverted setting does not carry over into later
    // tests, whatever the check finds.
    settings->SetValue(QStringLiteral("invertMouseWheel"), false);
    EXPECT_EQ(camera.GetWorldMatrix(), zoomedOut);
    camera.ApplyState(start);

    // A load on a worker holds the scene: the wheel waits rather than queueing behind it.
    m_pRenderer->onSceneLock(SceneModificationStructure, 1);
    // The lock is announced to the renderer directly and the scene itself stays free, so it is the
    // renderer's own record of the lock that holds the zoom back.
    m_pRenderer->WheelEvent(&step);
    EXPECT_EQ(camera.GetState().distance, start.distance);
    m_pRenderer->onSceneUnlock(SceneModificationStructure, 0);
}

TEST_F(ViewportTest, PendingGlErrorSkipsTheFrame)
{
    MakeRenderer();
    LogCapture log;
    // 0xFFFF is no valid capability, so GL records GL_INVALID_ENUM, 0x500, and keeps it until
    // someone asks. The next frame finds it before drawing anything.
    Gl()->glEnable(0xFFFF);
    RenderFrames(1);
    EXPECT_TRUE(HasLine(log.Captured(), QStringLiteral("WARNING OpenGL error before paintGL: 0x500")));
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 0u);
}

TEST_F(ViewportTest, AfterDetachNothingIsDrawnOrAsked)
{
    MakeRenderer();
    m_pRenderer->Detach();
    LogCapture log;
    // The caller owns the returned framebuffer. After Detach the requested 320x240 is disregarded
    // and a 1x1 one comes back, so the caller still gets a valid object.
    std::unique_ptr<QOpenGLFramebufferObject> tiny(m_pRenderer->createFramebufferObject(QSize(320, 240)));
    EXPECT_EQ(tiny->size(), QSize(1, 1));
    RenderFrames(1);
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 0u);
    const QStringList lines = log.Captured();
    // By now the framebuffer request and one frame have been made since Detach, and exactly two
    // such lines are expected. The wheel event comes after the lines were read and does not count
    // here.
    EXPECT_EQ(lines.filter(QStringLiteral("!ignore")).size(), 2);
    QWheelEvent step = Wheel(120);
    const glm::mat4 before = GetScene().GetCameraImpl().GetWorldMatrix();
    m_pRenderer->WheelEvent(&step);
    EXPECT_EQ(GetScene().GetCameraImpl().GetWorldMatrix(), before);
    EXPECT_FALSE(m_pRenderer->GetTimer().isActive());
}

TEST_F(ViewportTest, ANewContextAfterDestroyGlRendersTheSamePicture)
{
    // A plain background of fixed colour is set before either picture is taken, as the two are
    // compared pixel for pixel.
    GetScene().GetBackgroundModeParameter()->SetValueNoUndo(BackgroundPlain);
    GetScene().GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
    MakeRenderer();
    const QImage first = RenderFrame();
    LogCapture log;
    m_pRenderer->destroyGL();
    EXPECT_TRUE(HasLine(log.Captured(), QStringLiteral("0 destroyGL")));
    EXPECT_EQ(m_pRenderer->GetRenderContext(), nullptr);
    // Called for its side effect of setting the renderer up again after destroyGL; the framebuffer
    // it returns is not needed and is deleted at once.
    delete m_pRenderer->createFramebufferObject(QSize(320, 240));
    EXPECT_EQ(RenderFrame(), first);
}

namespace {

// A thread that takes the scene one way, holds it until Release and lets go on its own thread.
class SceneHolder
{
public:
    // The constructor returns only once the scene is held, so a test can draw straight after it.
    // The take function must be able to finish without the constructing thread: if that thread
    // already held the scene in a conflicting way, both would wait forever.
    SceneHolder(std::function<void()> take, std::function<void()> release)
        : m_thread([this, take = std::move(take), release = std::move(release)] {
              take();
              m_held.store(true);
              while (!m_release.load())
                  std::this_thread::yield();
              // Runs on the thread that ran take, because a mutex must be unlocked by the thread
              // that locked it.
              release();
          })
    {
        while (!m_held.load())
            std::this_thread::yield();
    }
    ~SceneHolder() { Release(); }
    void Release()
    {
        m_release.store(true);
        // Release may be called by hand and again by the destructor; the second call finds the
        // thread already joined and does nothing more.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // Both flags must stay declared above the thread. Members are initialised in declaration
    // order, and the thread starts using the flags as soon as it is constructed.
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

} // namespace

TEST_F(ViewportTest, ALockedSceneKeepsTheFrameAndTheUnlockRestarts)
{
    GetScene().GetBackgroundModeParameter()->SetValueNoUndo(BackgroundPlain);
    MakeRenderer();
    RenderFrames(3);
    // Kept as the value to compare with, so the locked frame has to leave the count exactly as it
    // was, neither raised nor reset.
    const uint32_t frames = m_pRenderer->GetAccumulatedFrames();
    SceneHolder holder([&] { GetScene().LockScene(SceneModificationReadOnly); },
                       [&] { GetScene().UnlockScene(SceneModificationReadOnly); });
    // A frame that would draw changes the framebuffer's content from the cleared one it starts with.
    m_pFramebuffer->bind();
    Gl()->glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    Gl()->glClear(GL_COLOR_BUFFER_BIT);
    m_pFramebuffer->release();
    // Converted because QImage's comparison treats images of different formats as unequal, even
    // when they show the same colours.
    const QImage cleared = m_pFramebuffer->toImage(true).convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(RenderFrame(), cleared);
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), frames);
    holder.Release();
    // The unlock ran on the holder's thread, so its notice reaches the renderer through this
    // thread's event loop. The count drops to 0 only once that has been processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 0u);
    EXPECT_NE(RenderFrame(), cleared);
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 1u);
}

TEST_F(ViewportTest, AnExclusiveHoldWithoutTheCountSkipsTheFrame)
{
    MakeRenderer();
    {
        // As Scene::Clear holds it: no lock count, no signals.
        SceneHolder holder([&] { GetScene().GetSceneMutex().lock(); }, [&] { GetScene().GetSceneMutex().unlock(); });
        // The holder lets go only at the end of this scope, so a frame that waited for the mutex
        // would hang here. It has to try for the scene and skip when refused.
        RenderFrames(1);
        EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 0u);
    }
    // No signal tells the renderer that the mutex is free again; the next frame simply succeeds in
    // taking it.
    RenderFrames(1);
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 1u);
}

TEST_F(ViewportTest, AReaderOfTheSceneLetsFramesCount)
{
    MakeRenderer();
    SceneHolder holder([&] { GetScene().GetSceneMutex().lock_shared(); },
                       [&] { GetScene().GetSceneMutex().unlock_shared(); });
    // The other thread keeps its shared hold through all 16 frames, so frames can take the scene
    // shared but never exclusively.
    RenderFrames(16);
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 16u);
}

TEST_F(ViewportTest, ARendererDeletedOffItsGlThreadForgetsItsGlObjects)
{
    auto renderer =
        std::make_unique<CoreRenderer>(m_pInstance.get(), &GetScene(), 1.0f, int(eRendererMode::MaterialPreview));
    // Sets up the renderer's GL side, as the next check confirms; without it there would be
    // nothing to forget. The framebuffer itself is not used.
    delete renderer->createFramebufferObject(QSize(64, 48));
    ASSERT_NE(renderer->GetRenderContext(), nullptr);
    LogCapture log;
    // This thread's GL context is not current on the new one, so the destructor cannot free GL
    // objects there. Joining at once means the deletion never overlaps work here.
    std::thread([&] { renderer.reset(); }).join();
    EXPECT_TRUE(HasLine(log.Captured(), QStringLiteral("WARNING Renderer deleted off its GL thread")));
    // The context goes on drawing.
    MakeRenderer();
    RenderFrames(1);
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), 1u);
}

namespace {

// A side x side grid of quads one unit above the ground: enough triangles that its shadow takes a while.
void AddLargeGrid(Scene& scene, int side)
{
    MeshNode* node = AddMeshNode(scene.GetRoot(), "grid");
    auto* geometry = static_cast<Geometry*>(node->AddGeometry(scene.GetMaterialManager()->CreateMaterial("grid")));
    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
    // One more vertex than quads along each side, spread from -0.5 to 0.5. A side of 300 gives 301
    // x 301 = 90601 vertices; side must be at least 1, as it is the divisor.
    for (int y = 0; y <= side; ++y) {
        for (int x = 0; x <= side; ++x)
            vertices.push_back({glm::vec3(float(x) / side - 0.5f, float(y) / side - 0.5f, 1.0f),
                                glm::vec3(0.0f, 0.0f, -1.0f)});
    }
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint32_t corner = uint32_t(y * (side + 1) + x);
            const uint32_t row = uint32_t(side + 1);
            // Two triangles share the quad's diagonal. With side 300, the quad at x = 2, y = 1 has
            // corner 303 and row 301, giving 303, 304, 605 and 303, 605, 604.
            indices.insert(indices.end(),
                           {corner, corner + 1, corner + row + 1, corner, corner + row + 1, corner + row});
        }
    }
    geometry->SetVertices(vertices);
    geometry->SetIndices(indices);
    // Comes after the vertices and indices are set, so that the ray casting data is built from the
    // finished grid.
    BuildRayCasting(scene);
}

} // namespace

TEST_F(ViewportTest, FramesCountWhileTheGroundShadowIsComputedAndPlaybackAdvancesInThem)
{
    // The application's first initialisation leaves no context current.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Saved now because the call on the next line can leave no context current, and makeCurrent
    // needs the surface.
    QSurface* surface = context->surface();
    ASSERT_TRUE(TestApplicationContext()->GetImageManager());
    context->makeCurrent(surface);
    // Replaces the fixture's instance, so the scene must be fetched after this line, not before.
    m_pInstance = std::make_unique<CoreInstance>(static_cast<Application*>(QCoreApplication::instance()));
    Scene& scene = GetScene();
    scene.GetFloorEnabledParameter()->SetValueNoUndo(true);
    scene.GetShadowLevelParameter()->SetValueNoUndo(100.0f);
    AddLargeGrid(scene, 300);
    MakeRenderer();
    RenderFrames(1);
    // The shadow timer starts the task, which traces under a shared hold of the scene.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scene.IsShadowValid(); }, 20000));
    const uint32_t before = m_pRenderer->GetAccumulatedFrames();
    RenderFrames(1);
    // Read right after the frame and before the checks: the shadow was unfinished both before and
    // after it, so the frame really fell within the computation.
    const bool stillComputing = !scene.IsShadowValid();
    EXPECT_EQ(m_pRenderer->GetAccumulatedFrames(), before + 1);
    EXPECT_TRUE(stillComputing) << "the shadow ended before the frame; the grid is too small to show the overlap";

    // Playback steps on this thread before the frame's shared hold: no exclusive request under it.
    IAnimation* animation = scene.GetAnimationManager()->CreateAnimation(0.0f, 240.0f);
    scene.GetAnimationManager()->SetActiveAnimation(0);
    scene.GetAnimationEnabledParameter()->SetValue(true);
    const float start = animation->GetFrameParameter()->GetValue();
    // Moves the last frame a second into the past, so playback has elapsed time to step over
    // without the test having to sleep.
    scene.SetLastFrameTime(std::chrono::steady_clock::now() - std::chrono::seconds(1));
    RenderFrames(2);
    EXPECT_GT(animation->GetFrameParameter()->GetValue(), start);
    EXPECT_GT(m_pRenderer->GetAccumulatedFrames(), 0u);
}

namespace {

// The buffer, texture and program names live in the current context among the first few thousand.
std::set<std::pair<int, GLuint>> LiveNames(QOpenGLExtraFunctions* gl)
{
    // Each entry pairs a kind (0 buffer, 1 texture, 2 program) with a name, since GL numbers the
    // kinds separately and buffer 5 and texture 5 can both exist. Name 0 is never an object, so
    // the search starts at 1 and ends at 4095.
    std::set<std::pair<int, GLuint>> names;
    for (GLuint name = 1; name < 4096; ++name) {
        if (gl->glIsBuffer(name))
            names.insert({0, name});
        if (gl->glIsTexture(name))
            names.insert({1, name});
        if (gl->glIsProgram(name))
            names.insert({2, name});
    }
    return names;
}

} // namespace

TEST_F(ViewportTest, AClosedDocumentLeavesNoneOfItsGlObjectsLive)
{
    const std::set<std::pair<int, GLuint>> before = LiveNames(Gl());
    Scene& scene = GetScene();
    AddQuad(*AddMeshNode(scene.GetRoot(), "quad"), scene.GetMaterialManager()->CreateMaterial("quad"), 0.0f,
            eQuadFacing::FrontTowardsEye);
    MakeRenderer();
    RenderFrames(16);
    const std::set<std::pair<int, GLuint>> drawn = LiveNames(Gl());
    // Asks for at least two new names, as one could be just the framebuffer's texture. Without
    // this, a scene that created no GL objects would pass the check below trivially.
    ASSERT_GT(drawn.size(), before.size() + 1);

    m_pInstance.reset();
    // What lives on is the framebuffer standing for the widget's, and what the context had before.
    std::set<std::pair<int, GLuint>> left = LiveNames(Gl());
    // Kind 1 is a texture. This one belongs to the fixture's framebuffer, which outlives the
    // instance, so it is no leftover of the document.
    left.erase({1, m_pFramebuffer->texture()});
    for (const auto& name : left)
        EXPECT_TRUE(before.count(name)) << "kind " << name.first << " name " << name.second;
}
