#include "ViewportTestSupport.h"

#include "MeshTestScene.h"
#include "TestDocument.h"

#include "app/CoreInstance.h"
#include "scene/Geometry.h"
#include "scene/Scene.h"

#include "PoolTasks.h"

#include <QImage>
#include <QTest>

#include <atomic>
#include <chrono>

// The glTF export's preview drawn by the document's renderer on a real GL context.
class GlbPreviewTest : public ViewportTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestApplicationContext());
        StartTestPlugins();
        ViewportTest::SetUp();
    }
};

TEST_F(GlbPreviewTest, APoolThreadExportCarriesAnEightHundredBySixHundredJpeg)
{
    MeshNode* node = AddMeshNode(GetScene().GetRoot(), "Box");
    MakeBox(*static_cast<Geometry*>(node->AddGeometry(nullptr)), glm::vec3(-1.0f), glm::vec3(1.0f));
    // A bound on the preview's request that only a failing render meets, also under the sanitizers.
    MakeRenderer()->SetOffscreenTimeout(std::chrono::minutes(10));
    RenderFrame();

    sExportDataGLB result;
    std::atomic<bool> done{false};
    // This thread, the GL context's, turns its event loop meanwhile and draws the preview.
    StartPoolTask([&] {
        sExportOptions options;
        options.name = QStringLiteral("scene");
        result = m_pInstance->ExportGLB(options);
        done.store(true);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 600000));
    EXPECT_FALSE(result.glb.isEmpty());
    ASSERT_FALSE(result.preview.isEmpty());
    EXPECT_TRUE(result.preview.startsWith("\xFF\xD8"));
    const QImage preview = QImage::fromData(result.preview, "JPEG");
    EXPECT_EQ(preview.size(), QSize(800, 600));
}
