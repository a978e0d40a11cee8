#include "ViewportTestSupport.h"

#include "MeshTestScene.h"
#include "TestDocument.h"

#include "app/CoreInstance.h"
#include "scene/Geometry.h"
#include "scene/Scene.h"

#include "IBooleanParameter.h"
#include "IScalarParameter.h"
#include "PoolTasks.h"

#include <QImage>
#include <QTest>

#include <atomic>
#include <chrono>

// The preview of a web export rendered by the document's renderer, on a real GL context.
class WebExportPreviewTest : public ViewportTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestApplicationContext());
        StartTestPlugins();
        ViewportTest::SetUp();
    }

    // ExportWeb on a thread of the global pool, with this thread's event loop turning for the preview's render.
    QVariantMap ExportOnAPoolThread()
    {
        QVariantMap result;
        std::atomic<bool> done{false};
        StartPoolTask([&] {
            sExportOptions options;
            options.name = QStringLiteral("scene");
            result = m_pInstance->ExportWeb("{{MIVO_SCRIPT}}", options);
            done.store(true);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 600000));
        return result;
    }
};

TEST_F(WebExportPreviewTest, APoolThreadExportCarriesThePreviewAndLeavesTheViewAsItWas)
{
    MeshNode* node = AddMeshNode(GetScene().GetRoot(), "Box");
    MakeBox(*static_cast<Geometry*>(node->AddGeometry(nullptr)), glm::vec3(-1.0f), glm::vec3(1.0f));
    // With the lightmap exported, the export asks the geometries for their lightmap coordinates.
    GetScene().GetLightmapEnabledParameter()->SetValueNoUndo(true);
    GetScene().GetShadowLevelParameter()->SetValueNoUndo(50.0f);
    // A bound on the preview's request that only a failing render meets, also under the sanitizers.
    MakeRenderer()->SetOffscreenTimeout(std::chrono::minutes(10));
    const QImage before = RenderFrame();

    const QVariantMap result = ExportOnAPoolThread();
    ASSERT_TRUE(result.contains(":preview")) << result.keys().join(' ').toStdString();
    const QImage preview = QImage::fromData(result.value(":preview").toByteArray(), "JPEG");
    EXPECT_EQ(preview.size(), QSize(800, 600));

    EXPECT_EQ(RenderFrame(), before);
}
