#include "scene/raycast/RayHit.h"
#include "scene/Scene.h"
#include "scene/annotations/DecalNode.h"
#include "scene/annotations/ImageNode.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/MoveCalloutAnchorPointCommand.h"
#include "scene/callouts/NoteNode.h"

#include "materials/tests/TestImageCodecs.h"

#include "CameraTestSupport.h"
#include "DecalTestScene.h"
#include "GlmPrinters.h"
#include "MeshTestScene.h"
#include "TestDocument.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IImageManager.h"
#include "IIntegerParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "IVec2Parameter.h"
#include "IVec3Parameter.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace {

// The viewport the tests drop onto, of the camera's aspect: the camera frame fills it.
constexpr int ViewWidth = 400;
constexpr int ViewHeight = 200;
const QSize View(ViewWidth, ViewHeight);

// A PNG decoder for the running application's image manager, registered once for the test program.
void EnsurePngDecoder()
{
    static const bool registered = [] {
        RegisterTestImageCodecs(*TestApplicationContext()->GetImageManager());
        return true;
    }();
    (void)registered;
}

bool HasChild(Node& parent, ISceneElement* child)
{
    for (size_t index = 0; index < parent.GetChildCount(SceneElementNode); ++index) {
        if (parent.GetChild(index, SceneElementNode) == child)
            return true;
    }
    return false;
}

glm::vec3 WorldPoint(Node& node)
{
    return glm::vec3(node.GetWorldMatrix()[3]);
}

class Annotations : public ::testing::Test
{
protected:
    Annotations() : m_scene(m_document.GetSceneImpl())
    {
        EnsurePngDecoder();
        sCameraState camera = m_scene.GetCameraImpl().GetState();
        camera.target = glm::vec3(0.0f);
        camera.distance = 10.0f;
        camera.yaw = 30.0f;
        camera.pitch = 40.0f;
        camera.aspect = float(ViewWidth) / float(ViewHeight);
        m_scene.GetCameraImpl().SetState(camera);
        m_scene.GetUndoStack()->clear();
    }

    // A 10 x 10 grid through the origin under the root, its surface z = height(x, y) in the node's axes.
    MeshNode* AddTarget(const glm::mat4& local, const std::function<float(float, float)>& height = {})
    {
        MeshNode* mesh = AddMeshNode(m_scene.GetRoot(), "target");
        mesh->SetLocalMatrix(local);
        SetHeightField(*static_cast<Geometry*>(mesh->AddGeometry(nullptr)), 10.0f, 8, height);
        RefreshScene(m_scene);
        return mesh;
    }

    // A picture file of that size in the test's folder.
    QString WritePicture(const char* name, int width, int height)
    {
        QImage picture(width, height, QImage::Format_RGBA8888);
        picture.fill(Qt::red);
        const QString path = m_folder.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }

    // The start of the viewport ray through the normalised point, and its direction.
    void ViewRay(const glm::vec2& point, glm::vec3& origin, glm::vec3& direction)
    {
        sRayHit ray;
        m_scene.MakeViewportRay(ray, point.x, point.y);
        origin = glm::vec3(ray.rayHit.ray.org_x, ray.rayHit.ray.org_y, ray.rayHit.ray.org_z);
        direction = glm::vec3(ray.rayHit.ray.dir_x, ray.rayHit.ray.dir_y, ray.rayHit.ray.dir_z);
    }

    // Undo takes the node out of the parent, redo puts it back, each as one step of the stack.
    void ExpectOneUndoStep(Node& parent, ISceneElement* node, int stackBefore)
    {
        QUndoStack* stack = m_scene.GetUndoStack();
        ASSERT_EQ(stack->count(), stackBefore + 1);
        EXPECT_TRUE(HasChild(parent, node));
        stack->undo();
        EXPECT_FALSE(HasChild(parent, node));
        stack->redo();
        EXPECT_TRUE(HasChild(parent, node));
        EXPECT_EQ(stack->count(), stackBefore + 1);
    }

    QTemporaryDir m_folder;
    TestDocument m_document;
    Scene& m_scene;
};

} // namespace

TEST_F(Annotations, ACalloutOverEmptySpaceHangsAtTheTargetDistanceFacingTheCamera)
{
    RefreshScene(m_scene);
    glm::vec3 origin, direction;
    ViewRay(glm::vec2(0.0f), origin, direction);

    ICalloutNode* facet = m_scene.CreateCallout(0.0f, 0.0f, glm::vec2(3.0f, 4.0f), CalloutTypeText);
    auto* callout = dynamic_cast<CalloutNode*>(facet);
    ASSERT_NE(callout, nullptr);
    ExpectOneUndoStep(m_scene.GetRoot(), callout, 0);

    EXPECT_EQ(callout->GetName(), QStringLiteral("Callout"));
    const glm::vec3 anchor = WorldPoint(*callout);
    EXPECT_NEAR(glm::length(anchor - origin), 10.0f, 1e-3f);
    ExpectVec3Near(glm::normalize(anchor - origin), direction, 1e-4f);
    // The centre ray starts on the near plane (0.1) and runs along the view axis.
    EXPECT_NEAR(facet->GetVisibilityDistanceParameter()->GetValue(), 3.0f * 10.1f, 1e-3f);
    EXPECT_EQ(facet->GetVisibilityAngleParameter()->GetValue(), 180.0f);
    ExpectVec3Near(callout->GetRotationParameter()->GetValue(), glm::vec3(0.0f, 40.0f, 30.0f), 1e-4f);
    EXPECT_EQ(static_cast<Node&>(*callout).GetScaleParameter()->GetValue(), glm::vec3(1.0f));
    EXPECT_EQ(facet->GetOffsetParameter()->GetValue(), glm::vec2(3.0f, 4.0f));
    EXPECT_EQ(facet->GetCalloutTypeParameter()->GetValue(), CalloutTypeText);
    // Made a text callout, it took a style to paint its label with.
    EXPECT_NE(callout->GetCurrentStyle(), nullptr);
    EXPECT_EQ(m_scene.GetSelection(), std::set<ISceneElement*>{callout});
}

TEST_F(Annotations, ACalloutOnASurfaceHangsFromTheHitMeshAlongTheSurfaceNormal)
{
    // A slope (normal tilted off the node's z axis) under a turned and scaled node, so that both the normal
    // and its turn into the node's axes matter.
    const glm::mat4 local = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0.0f, 0.0f, 1.0f)) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(1.5f));
    MeshNode* mesh = AddTarget(local, [](float x, float) { return 0.5f * x; });
    ICalloutNode* facet = m_scene.CreateCallout(0.1f, -0.2f, glm::vec2(0.0f), CalloutTypeImage);
    auto* callout = dynamic_cast<CalloutNode*>(facet);
    ASSERT_NE(callout, nullptr);
    ExpectOneUndoStep(*mesh, callout, 0);
    EXPECT_FALSE(HasChild(m_scene.GetRoot(), callout));

    EXPECT_EQ(facet->GetVisibilityAngleParameter()->GetValue(), 70.0f);
    // The anchor lies on the slope, where the ray met it.
    const glm::vec3 inMesh = callout->GetPositionParameter()->GetValue();
    EXPECT_NEAR(inMesh.z, 0.5f * inMesh.x, 1e-3f);
    glm::vec3 origin, direction;
    ViewRay(glm::vec2(0.1f, -0.2f), origin, direction);
    const glm::vec3 anchor = WorldPoint(*callout);
    ExpectVec3Near(glm::normalize(anchor - origin), direction, 1e-4f);
    EXPECT_NEAR(facet->GetVisibilityDistanceParameter()->GetValue(),
                -3.0f * (m_scene.GetCameraImpl().GetViewMatrix() * glm::vec4(anchor, 1.0f)).z, 1e-3f);
    // The callout's x axis is the surface normal in the world.
    const glm::vec3 worldNormal = glm::normalize(glm::mat3(mesh->GetWorldMatrix()) * glm::vec3(-0.5f, 0.0f, 1.0f));
    ExpectVec3Near(glm::normalize(glm::vec3(callout->GetWorldMatrix()[0])), worldNormal, 1e-4f);

    // Dragging the anchor to the same hit turns the callout the same way: both take the normal into the node's
    // axes by one rule. Compared by matrix, since angles near the poles have more than one form.
    const glm::mat4 created = callout->GetWorldMatrix();
    sRayHit ray;
    MakeSegmentRay(ray, origin, origin + 2.0f * (anchor - origin));
    m_scene.IntersectRay(ray);
    ASSERT_EQ(ray.hitMeshNode, mesh);
    const glm::vec3 hitNormal =
        ray.hitGeometry->GetInterpolatedNormal(int(ray.rayHit.hit.primID), ray.rayHit.hit.u, ray.rayHit.hit.v);
    MoveCalloutAnchorPointCommand drag(&m_scene, callout);
    drag.MoveAnchor(mesh, anchor, hitNormal);
    for (int column = 0; column < 4; ++column)
        ExpectVec3Near(glm::vec3(callout->GetWorldMatrix()[column]), glm::vec3(created[column]), 1e-4f);
}

TEST_F(Annotations, AWatermarkDroppedAtACornerIsClampedToTheFrameEdge)
{
    const QString file = WritePicture("wood.png", 200, 100);
    struct sCorner
    {
        int x;
        int y;
        glm::vec2 percent;
    };
    const sCorner corners[] = {
        {0, 0, {0.0f, 0.0f}}, {ViewWidth, ViewHeight, {100.0f, 100.0f}}, {0, ViewHeight, {0, 100}}};
    for (const sCorner& corner : corners) {
        SCOPED_TRACE(testing::Message() << "corner " << corner.x << ", " << corner.y);
        const int stackBefore = m_scene.GetUndoStack()->count();
        IImageNode* facet = m_scene.CreateWatermark(corner.x, corner.y, View, file);
        auto* image = dynamic_cast<ImageNode*>(facet);
        ASSERT_NE(image, nullptr);
        ExpectOneUndoStep(m_scene.GetRoot(), image, stackBefore);
        EXPECT_EQ(image->GetName(), QStringLiteral("Watermark - wood"));
        EXPECT_EQ(facet->GetPositionParameter()->GetValue(), corner.percent);
        EXPECT_EQ(facet->GetScaleParameter()->GetValue(), 25.0f);
        EXPECT_TRUE(facet->GetResizeWithViewportParameter()->GetValue());
        EXPECT_EQ(facet->GetFileNameParameter()->GetValue(), file);
        EXPECT_TRUE(image->HasPicture());
    }
}

TEST_F(Annotations, AWatermarkOfAPictureThatDoesNotLoadCreatesNothingAndTakesNoLock)
{
    QFile garbage(m_folder.filePath(QStringLiteral("garbage.png")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    for (const QString& file : {m_folder.filePath(QStringLiteral("missing.png")), garbage.fileName()}) {
        SCOPED_TRACE(file.toStdString());
        QSignalSpy locks(&m_scene, &Scene::sceneLock);
        EXPECT_EQ(m_scene.CreateWatermark(0, 0, View, file), nullptr);
        EXPECT_EQ(locks.count(), 0);
        EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
        EXPECT_EQ(m_scene.GetRoot().GetChildCount(SceneElementNode), 0u);
    }
}

TEST_F(Annotations, ANoteAtTheCentrePixelSitsAtTheFrameCentre)
{
    INoteNode* facet = m_scene.CreateNote(ViewWidth / 2, ViewHeight / 2, View);
    auto* note = dynamic_cast<NoteNode*>(facet);
    ASSERT_NE(note, nullptr);
    ExpectOneUndoStep(m_scene.GetRoot(), note, 0);
    EXPECT_EQ(note->GetName(), QStringLiteral("Note"));
    EXPECT_EQ(facet->GetPositionParameter()->GetValue(), glm::vec2(50.0f, 50.0f));
    // The style was handled: the note took one.
    EXPECT_NE(note->GetCurrentStyle(), nullptr);
}

TEST_F(Annotations, ADecalBesideEveryMeshCreatesNothingAndTakesNoLock)
{
    AddTarget(glm::translate(glm::mat4(1.0f), glm::vec3(100.0f, 0.0f, 0.0f)));
    const QString file = WritePicture("sticker.png", 64, 64);
    QSignalSpy locks(&m_scene, &Scene::sceneLock);
    EXPECT_EQ(m_scene.CreateDecal(ViewWidth / 2, ViewHeight / 2, View, file), nullptr);
    EXPECT_EQ(locks.count(), 0);
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
}

TEST_F(Annotations, ADecalOnAMeshIsProjectedUnderItsTargetInOneStep)
{
    MeshNode* target = AddTarget(glm::mat4(1.0f));
    target->GetRenderingPriorityParameter()->SetValueNoUndo(4);
    const QString file = WritePicture("sticker.png", 200, 100);
    QSignalSpy listChanged(m_scene.GetMaterialManager(), &IMaterialManager::materialsListChanged);
    const size_t materialsBefore = m_scene.GetMaterialManager()->GetMaterialCount();

    IDecalNode* facet = m_scene.CreateDecal(ViewWidth / 2, ViewHeight / 2, View, file);
    auto* decal = dynamic_cast<DecalNode*>(facet);
    ASSERT_NE(decal, nullptr);
    ExpectOneUndoStep(*target, decal, 0);

    EXPECT_EQ(decal->GetName(), QStringLiteral("Decal - sticker"));
    EXPECT_EQ(decal->GetRenderingPriorityParameter()->GetValue(), 5);
    // The target is 10 wide: detail 10 / 1.25; the default far plane of 1000 lifts it by 0.025.
    EXPECT_FLOAT_EQ(facet->GetLevelOfDetailParameter()->GetValue(), 8.0f);
    EXPECT_NEAR(facet->GetOffsetParameter()->GetValue(), 0.025f, 1e-6f);
    // Anchored where the centre ray meets the plane z = 0.
    glm::vec3 origin, direction;
    ViewRay(glm::vec2(0.0f), origin, direction);
    ExpectVec3Near(decal->GetWorldPosition(), origin - origin.z / direction.z * direction, 1e-3f);
    ExpectVec3Near(decal->GetWorldDirection(), glm::vec3(0.0f, 0.0f, 1.0f), 1e-4f);

    ASSERT_EQ(decal->GetGeometryImplCount(), 2u);
    IMaterial* material = decal->GetGeometryImpl(0)->GetMaterial();
    EXPECT_EQ(decal->GetGeometryImpl(1)->GetMaterial(), material);
    EXPECT_EQ(m_scene.GetMaterialManager()->GetMaterialCount(), materialsBefore + 1);
    EXPECT_EQ(m_scene.GetMaterialManager()->FindMaterial(QStringLiteral("Decal - sticker")), material);
    EXPECT_EQ(listChanged.count(), 1);
    EXPECT_FALSE(material->GetDoubleSidedParameter()->GetValue());
    EXPECT_TRUE(material->GetLayer(0)->GetDiffuseAlphaLayerMaskParameter()->GetValue());
    // The material's picture sizes the decal: the wide picture gives 10 x 5.
    EXPECT_EQ(decal->GetProjectedSize(), glm::vec2(10.0f, 5.0f));
    EXPECT_FALSE(decal->GetGeometryImpl(0)->GetIndices().empty());
    // Redone, the creation selects the decal.
    EXPECT_TRUE(m_scene.IsSelected(decal));
}
