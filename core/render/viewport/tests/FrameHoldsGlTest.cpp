// Frames drawn while the ground shadow and the lightmap's render trace the scene on other threads. A frame holds the
// scene shared, as the workers do, so it must change nothing they read: under ThreadSanitizer any such write is a
// report, and a write that lets a ray through an opaque mesh shows in the traced values.

#include "ViewportTestSupport.h"

#include "MeshTestScene.h"
#include "TestDocument.h"

#include "app/Application.h"
#include "scene/Geometry.h"
#include "tools/LightmapRender.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IImage.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A slab of a real (layered, opaque, double-sided) material just above the ground's centre: the rays up from below,
// which reach about a fifth of the scene's width, end on it.
void AddRoof(Scene& scene)
{
    MeshNode* node = AddMeshNode(scene.GetRoot(), "roof");
    IMaterial* material = scene.GetMaterialManager()->CreateMaterial(QStringLiteral("roof"));
    // Both sides block, whichever way a face is wound.
    material->GetDoubleSidedParameter()->SetValueNoUndo(true);
    MakeBox(*static_cast<Geometry*>(node->AddGeometry(material)), glm::vec3(-2.0f, -2.0f, 0.1f),
            glm::vec3(2.0f, 2.0f, 0.2f));
    BuildRayCasting(scene);
}

// Texels of the ground below the roof, facing up.
sTexelGrid GroundTexels()
{
    sTexelGrid grid(4, 4);
    for (int row = 0; row < grid.height; ++row) {
        for (int column = 0; column < grid.width; ++column) {
            sTexel& texel = grid.At(row, column);
            texel.surfacePosition = glm::vec3(0.1f * float(column), 0.1f * float(row), 0.0f);
            texel.surfaceNormal = texel.faceNormal = glm::vec3(0.0f, 0.0f, 1.0f);
            texel.surfaceTangent = glm::vec3(1.0f, 0.0f, 0.0f);
            texel.surfaceBitangent = glm::vec3(0.0f, 1.0f, 0.0f);
            texel.owner = 0;
        }
    }
    return grid;
}

// Where a worker meets this thread's frame. The worker says that it holds the scene before its reads, and waits after
// them, still holding, until the frame is drawn: the frame falls inside the hold, and nothing orders it against the
// reads for the sanitizer.
class HoldMeeting
{
public:
    void Hook(bool traced)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!traced) {
            m_bHeld = true;
            m_changed.notify_all();
            return;
        }
        m_changed.wait(lock, [this] { return m_bDrawn; });
    }
    bool IsHeld()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_bHeld;
    }
    void Drawn()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bDrawn = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bHeld = false;
    bool m_bDrawn = false;
};

} // namespace

TEST_F(ViewportTest, FramesDrawnWhileWorkersTraceChangeNothingTheyRead)
{
    // The application's first initialisation leaves no context current.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    QSurface* surface = context->surface();
    ASSERT_TRUE(TestApplicationContext()->GetImageManager());
    context->makeCurrent(surface);
    m_pInstance = std::make_unique<CoreInstance>(static_cast<Application*>(QCoreApplication::instance()));
    Scene& scene = GetScene();
    scene.GetFloorEnabledParameter()->SetValueNoUndo(true);
    scene.GetShadowLevelParameter()->SetValueNoUndo(100.0f);
    HoldMeeting shadowMeeting;
    scene.SetShadowTraceHook([&](bool traced) { shadowMeeting.Hook(traced); });
    AddRoof(scene);
    MakeRenderer();
    {
        SCOPED_TRACE("ground shadow");
        // The roof's unlock starts the shadow's timer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shadowMeeting.IsHeld(); }, 20000));
        RenderFrames(1);
        shadowMeeting.Drawn();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scene.IsShadowValid(); }, 60000));
        const std::shared_ptr<IImage> shadow = scene.GetComputedShadowImage();
        EXPECT_LT(shadow->GetPixel(shadow->GetWidth() / 2, shadow->GetHeight() / 2).r, 0.1f);
    }
    {
        SCOPED_TRACE("lightmap render");
        const sTexelGrid grid = GroundTexels();
        sTexelRenderSettings settings;
        settings.raysPerTexel = 16;
        HoldMeeting bakeMeeting;
        sBakeOptions options;
        options.workerCount = 1;
        options.blockHeld = [&](bool traced) { bakeMeeting.Hook(traced); };
        std::vector<float> values;
        std::thread bake([&] { values = TraceTexelValues(scene, grid, settings, options); });
        while (!bakeMeeting.IsHeld())
            std::this_thread::yield();
        RenderFrames(1);
        bakeMeeting.Drawn();
        bake.join();
        ASSERT_EQ(values.size(), grid.texels.size());
        for (float value : values)
            EXPECT_LT(value, 0.1f);
    }
}
