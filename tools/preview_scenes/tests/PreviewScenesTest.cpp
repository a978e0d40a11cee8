/*
 * Loads the preview ball's scene through a headless application and checks the loaded result from
 * the outside in: the material, the single node, its mesh, then the floor and camera. ASSERT
 * guards each count or pointer that later lines rely on, while EXPECT lets the remaining checks
 * run on after a mismatch. The program that runs the test must already have created an Application
 * as its QCoreApplication instance.
 */
#include "app/Application.h"
#include "app/CoreInstance.h"

#include "MeshWinding.h"

#include "IBooleanParameter.h"
#include "ICamera.h"
#include "IGeometry.h"
#include "ISceneElement.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "IVec3Parameter.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

// The material preview's ball, as the build wrote it into the resources folder beside the programs.
TEST(PreviewScenesTest, BallLoadsFacingOutwardsWithItsMaterialNodeFloorAndCamera)
{
    auto& application = *qobject_cast<Application*>(QCoreApplication::instance());
    application.Init(LoggingModeNowhere);
    application.StartPlugins();
    const std::unique_ptr<ICoreInstance> document(application.CreateCoreInstance());
    ASSERT_TRUE(document->LoadScene(QCoreApplication::applicationDirPath() + QStringLiteral("/Preview/Ball.mivoScene"),
                                    {true, true}));
    IScene& scene = *document->GetScene();
    IMaterial* material = scene.GetMaterialManager()->FindMaterial(QStringLiteral("Material"));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetLayerCount(), 1u);

    INode* root = scene.GetRootNode();
    // Fatal on mismatch, because the next line takes child 0.
    ASSERT_EQ(root->GetChildCount(SceneElementAllNodes), 1u);
    ISceneElement* node = root->GetChild(0, SceneElementAllNodes);
    EXPECT_EQ(node->GetName(), "Ball");
    auto* ball = qobject_cast<IMeshNode*>(node);
    ASSERT_NE(ball, nullptr);
    ASSERT_EQ(ball->GetGeometryCount(), 1u);
    IGeometry* geometry = ball->GetGeometry(0);
    EXPECT_EQ(geometry->GetMaterial(), material);
    // 65 x 33 vertices (seam and poles repeated); 64 x 32 quads less the poles' 2 x 64 degenerate halves.
    EXPECT_EQ(geometry->GetVertexCount(), 65u * 33u);
    // Three indices for each triangle: 2 x 64 x 32 = 4096 less 128 at the poles leaves 3968
    // triangles, so 11904 indices.
    EXPECT_EQ(geometry->GetIndexCount(), 3u * (2u * 64u * 32u - 2u * 64u));
    const sBoundingBox& box = geometry->GetBoundingBox();
    // The ball has a diameter of 2 and rests on z = 0, so its centre is (0, 0, 1), the point used
    // below for the facing check and expected as the camera's target.
    EXPECT_NEAR(box.min.z, 0.0f, 1e-5f);
    EXPECT_NEAR(box.max.z, 2.0f, 1e-5f);
    // Front faces out, so that the editor shows the ball's outside, and pictures upright: v = 1 at the top.
    const std::vector<sVertex>& vertices = geometry->GetVertices();
    EXPECT_TRUE(FacesPointAwayFrom(vertices, geometry->GetIndices(), glm::vec3(0.0f, 0.0f, 1.0f)));
    const auto byHeight = [](const sVertex& a, const sVertex& b) { return a.position.z < b.position.z; };
    // Z is the up axis. The iterators become indices into UV set 0, which therefore has to run
    // parallel to the vertices.
    const auto [bottom, top] = std::minmax_element(vertices.begin(), vertices.end(), byHeight);
    EXPECT_EQ(geometry->GetUVSet(0).at(size_t(bottom - vertices.begin())).y, 0.0f);
    EXPECT_EQ(geometry->GetUVSet(0).at(size_t(top - vertices.begin())).y, 1.0f);

    EXPECT_TRUE(scene.GetProperties()->GetFloorEnabledParameter()->GetValue());
    ICamera* camera = scene.GetCamera();
    EXPECT_EQ(camera->GetTargetParameter()->GetValue(), glm::vec3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(camera->GetDistanceParameter()->GetValue(), 4.0f);
    EXPECT_FLOAT_EQ(camera->GetPitchParameter()->GetValue(), 15.0f);
}
