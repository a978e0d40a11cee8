/*
 * Checks that a framing tool moves the camera so that the chosen points fill the view, and gives
 * the camera back unless accepted. A scene test adds meshes, constructs a FitToView, which frames
 * at once, changes its parameters and compares the camera state or the projected points. A tool's
 * destructor puts the camera back, so tests end one tool's scope before they need the earlier
 * state. The last two tests call the tool's static point functions with a matrix and need no
 * scene.
 */
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"
#include "scene/camera/Camera.h"
#include "scene/camera/FitToView.h"

#include "CameraTestSupport.h"
#include "GlmPrinters.h"
#include "MeshTestScene.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IScalarParameter.h"
#include "IVec3Parameter.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace {

// Bits 0, 1 and 2 of the counter choose between min and max for x, y and z: corner 5, binary 101,
// is (max.x, min.y, max.z). A box that is flat along an axis still gives eight points, as pairs
// that coincide.
std::vector<glm::vec3> BoxCorners(const glm::vec3& min, const glm::vec3& max)
{
    std::vector<glm::vec3> corners;
    for (int corner = 0; corner < 8; ++corner)
        corners.emplace_back(corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z);
    return corners;
}

// Points spread through the box, its corners first so that the box is reached exactly.
std::vector<glm::vec3> PointsInBox(const glm::vec3& min, const glm::vec3& max, size_t count)
{
    std::vector<glm::vec3> points = BoxCorners(min, max);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    while (points.size() < count)
        points.push_back(min + (max - min) * glm::vec3(unit(random), unit(random), unit(random)));
    return points;
}

// The positions are local to the node, and an empty list gives a geometry without vertices.
Geometry* AddPoints(MeshNode& node, const std::vector<glm::vec3>& positions)
{
    auto* geometry = static_cast<Geometry*>(node.AddGeometry(nullptr));
    std::vector<sVertex> vertices;
    for (const glm::vec3& position : positions)
        vertices.push_back({position, glm::vec3(0.0f, 0.0f, 1.0f)});
    geometry->SetVertices(vertices);
    return geometry;
}

// Expects a world position and divides by w, which brings points in view to -1..1 on both axes. A
// point with w = 0 gives no finite result.
glm::vec2 Project(const Camera& camera, const glm::vec3& point)
{
    const glm::vec4 clip = camera.GetViewProjectionMatrix() * glm::vec4(point, 1.0f);
    return glm::vec2(clip) / clip.w;
}

// The largest |x| or |y| of the points on screen.
float ScreenReach(const Camera& camera, const std::vector<glm::vec3>& points)
{
    float reach = 0.0f;
    for (const glm::vec3& point : points) {
        const glm::vec2 screen = Project(camera, point);
        reach = std::max({reach, std::abs(screen.x), std::abs(screen.y)});
    }
    return reach;
}

class FitToViewTest : public ::testing::Test
{
protected:
    // The scene and camera are references into m_document, so it has to stay declared before them:
    // members are built in declaration order and destroyed in reverse.
    FitToViewTest() : m_scene(m_document.GetSceneImpl()), m_camera(m_scene.GetCameraImpl()) {}

    Node& Root() { return m_scene.GetRoot(); }
    QUndoStack& Undo() { return *m_scene.GetUndoStack(); }

    // Yaw 270 looks along +y with +x to the right, so that points in a plane y = constant face the camera.
    void LookAlongY(int projection)
    {
        // The state is read, changed and written back whole, so the yaw stays as the document's
        // camera has it, and the direction named above depends on that initial value.
        sCameraState state = m_camera.GetState();
        state.projection = projection;
        state.pitch = 0.0f;
        m_camera.SetState(state);
    }

    TestDocument m_document;
    Scene& m_scene;
    Camera& m_camera;
};

TEST_F(FitToViewTest, NoGeometryLeavesTheCameraUnchanged)
{
    MeshNode* empty = AddMeshNode(Root(), "empty");
    AddPoints(*empty, {});
    const sCameraState before = m_camera.GetState();
    // Connected before the tool exists, so that a change made by its constructor would be counted
    // too.
    QSignalSpy cameraChanged(&m_scene, &Scene::cameraChanged);

    FitToView tool(&m_scene);
    tool.GetKeepAspectParameter()->SetValue(false);

    EXPECT_EQ(m_camera.GetState(), before);
    EXPECT_EQ(cameraChanged.count(), 0);
}

TEST_F(FitToViewTest, SelectionOptionsFollowTheSelection)
{
    MeshNode* node = AddMeshNode(Root(), "mesh");
    AddPoints(*node, BoxCorners(glm::vec3(0.0f), glm::vec3(1.0f)));
    const sCameraState initial = m_camera.GetState();
    {
        // The inner scope ends this tool before the selection changes, so the second tool starts
        // from the restored camera and reads the selection anew.
        FitToView tool(&m_scene);
        EXPECT_FALSE(tool.GetJustSelectedObjectsParameter()->GetValue());
        EXPECT_FALSE(tool.GetJustSelectedObjectsParameter()->IsEnabled());
        EXPECT_FALSE(tool.GetIncludingChildrenObjectsParameter()->IsEnabled());
        // The whole scene is framed.
        EXPECT_NE(m_camera.GetState(), initial);
    }

    m_scene.SetSelection({node}, SelectionReplace);
    FitToView tool(&m_scene);
    EXPECT_TRUE(tool.GetJustSelectedObjectsParameter()->GetValue());
    EXPECT_TRUE(tool.GetJustSelectedObjectsParameter()->IsEnabled());
    EXPECT_TRUE(tool.GetIncludingChildrenObjectsParameter()->IsEnabled());

    tool.GetJustSelectedObjectsParameter()->SetValue(false);
    EXPECT_FALSE(tool.GetIncludingChildrenObjectsParameter()->IsEnabled());
}

// With the children option off, a selected mesh node does not stand for its geometries; they count
// only when selected themselves. The selection then yields no points, and the camera has to keep
// its last framing.
TEST_F(FitToViewTest, MeshNodeSelectedWithoutChildrenGivesNoPoints)
{
    MeshNode* near = AddMeshNode(Root(), "near");
    AddPoints(*near, BoxCorners(glm::vec3(0.0f, 0.0f, 10.0f), glm::vec3(1.0f, 1.0f, 11.0f)));
    MeshNode* far = AddMeshNode(Root(), "far");
    AddPoints(*far, BoxCorners(glm::vec3(50.0f, 0.0f, 10.0f), glm::vec3(60.0f, 5.0f, 20.0f)));
    m_scene.SetSelection({near}, SelectionReplace);

    FitToView tool(&m_scene);
    const sCameraState nearFramed = m_camera.GetState();
    // The selection option goes off first, so the whole scene is already framed when the children
    // option is cleared. Clearing it first would leave no points and keep the near framing.
    tool.GetJustSelectedObjectsParameter()->SetValue(false);
    tool.GetIncludingChildrenObjectsParameter()->SetValue(false);
    const sCameraState sceneFramed = m_camera.GetState();
    ASSERT_NE(sceneFramed, nearFramed);

    // Now only selected geometries count, and the selection holds none.
    QSignalSpy cameraChanged(&m_scene, &Scene::cameraChanged);
    tool.GetJustSelectedObjectsParameter()->SetValue(true);
    EXPECT_EQ(m_camera.GetState(), sceneFramed);
    EXPECT_EQ(cameraChanged.count(), 0);
}

// A visible mesh near the origin, and a far one inside a hidden group.
struct sHiddenScene
{
    std::vector<glm::vec3> visiblePoints = BoxCorners(glm::vec3(0.0f, 0.0f, 10.0f), glm::vec3(2.0f, 1.0f, 11.0f));
    std::vector<glm::vec3> hiddenPoints = BoxCorners(glm::vec3(40.0f, 0.0f, 10.0f), glm::vec3(44.0f, 3.0f, 12.0f));
};

TEST_F(FitToViewTest, HiddenNodesAreSkippedButASelectedHiddenGeometryCounts)
{
    const sHiddenScene content;
    MeshNode* visible = AddMeshNode(Root(), "visible");
    AddPoints(*visible, content.visiblePoints);
    auto* group = static_cast<Node*>(Root().CreateChildNode(QStringLiteral("group"), SceneElementNode, false));
    Geometry* hiddenGeometry = AddPoints(*AddMeshNode(*group, "hidden"), content.hiddenPoints);

    // The same framings in documents that hold only one of the two meshes.
    auto framedAlone = [](const std::vector<glm::vec3>& points) {
        // The tool is declared after the document and so dies first. The returned state is copied
        // before the tool's destructor puts the camera back.
        TestDocument document;
        AddPoints(*AddMeshNode(document.GetSceneImpl().GetRoot(), "alone"), points);
        FitToView tool(&document.GetSceneImpl());
        return document.GetSceneImpl().GetCameraImpl().GetState();
    };
    // Each call drops its tool without accepting, so the next framing starts from the same camera
    // and the exact comparisons below hold.
    auto framed = [this](const std::set<ISceneElement*>& selection) {
        m_scene.SetSelection(selection, SelectionReplace);
        FitToView tool(&m_scene);
        return m_camera.GetState();
    };

    const sCameraState initial = m_camera.GetState();
    // In turn: nothing selected frames what is visible; a geometry selected directly counts though
    // its group is hidden; the hidden group alone yields no points and leaves the camera as it
    // was; and beside a visible node it adds nothing.
    EXPECT_EQ(framed({}), framedAlone(content.visiblePoints));
    EXPECT_EQ(framed({hiddenGeometry}), framedAlone(content.hiddenPoints));
    EXPECT_EQ(framed({group}), initial);
    EXPECT_EQ(framed({visible, group}), framedAlone(content.visiblePoints));
}

// Far off and large, so that the fit also moves the clip planes.
std::vector<glm::vec3> LargePoints()
{
    return BoxCorners(glm::vec3(1000.0f, 2000.0f, 100.0f), glm::vec3(3000.0f, 2500.0f, 900.0f));
}

TEST_F(FitToViewTest, DestructionWithoutAcceptRestoresEverySetting)
{
    AddPoints(*AddMeshNode(Root(), "mesh"), LargePoints());
    const sCameraState before = m_camera.GetState();
    const int undoCount = Undo().count();
    {
        FitToView tool(&m_scene);
        // Without this the aspect would stay as it was, and its restoration would go untested.
        tool.GetKeepAspectParameter()->SetValue(false);
        const sCameraState framed = m_camera.GetState();
        EXPECT_NE(framed.target, before.target);
        EXPECT_NE(framed.distance, before.distance);
        EXPECT_NE(framed.aspect, before.aspect);
        EXPECT_NE(framed.nearZ, before.nearZ);
        EXPECT_NE(framed.farZ, before.farZ);
        EXPECT_EQ(Undo().count(), undoCount);
    }
    EXPECT_EQ(m_camera.GetState(), before);
    EXPECT_EQ(Undo().count(), undoCount);
}

TEST_F(FitToViewTest, AcceptIsOneUndoStep)
{
    AddPoints(*AddMeshNode(Root(), "mesh"), LargePoints());
    const sCameraState before = m_camera.GetState();
    const int undoCount = Undo().count();
    sCameraState framed;
    {
        FitToView tool(&m_scene);
        tool.GetKeepAspectParameter()->SetValue(false);
        tool.Accept();
        // Read while the tool is alive, so that the comparison after the scope shows that the
        // destructor keeps an accepted framing.
        framed = m_camera.GetState();
    }
    EXPECT_EQ(m_camera.GetState(), framed);
    ASSERT_EQ(Undo().count(), undoCount + 1);

    Undo().undo();
    EXPECT_EQ(m_camera.GetState(), before);
    Undo().redo();
    EXPECT_EQ(m_camera.GetState(), framed);
}

TEST_F(FitToViewTest, PaddingRescalesTheDistanceWithoutRefitting)
{
    AddPoints(*AddMeshNode(Root(), "mesh"), BoxCorners(glm::vec3(-3.0f, 1.0f, 10.0f), glm::vec3(5.0f, 4.0f, 14.0f)));
    FitToView tool(&m_scene);
    const sCameraState padded10 = m_camera.GetState();

    tool.GetPaddingParameter()->SetValue(50.0f);

    const sCameraState padded50 = m_camera.GetState();
    // The distance grows with 1 + padding / 100. Going from the initial 10 to 50 multiplies it by
    // 1.5 / 1.1, about 1.36; the unchanged target and aspect show that the points were not fitted
    // again.
    EXPECT_FLOAT_EQ(padded50.distance, padded10.distance * 1.5f / 1.1f);
    EXPECT_EQ(padded50.target, padded10.target);
    EXPECT_EQ(padded50.aspect, padded10.aspect);
}

// Every framing keeps all points on screen, and fills it: some point comes close to the border.
TEST_F(FitToViewTest, FramedPointsFillTheView)
{
    struct sRow
    {
        const char* name;
        int projection;
        bool keepAspect;
    };
    // clang-format off
    const sRow rows[] = {
        {"perspective",                  CameraProjectionPerspective,  true},
        {"perspective, own aspect",      CameraProjectionPerspective,  false},
        {"orthographic",                 CameraProjectionOrthographic, true},
        {"orthographic, own aspect",     CameraProjectionOrthographic, false},
    };
    // clang-format on
    // More points than one block holds, so that the fit tests them in parallel; placed by the node.
    MeshNode* node = AddMeshNode(Root(), "mesh");
    // The shift puts the local box (-2, 0, 8)..(6, 3, 10) at (18, -5, 11)..(26, -2, 13) in the
    // world, so a fit that ignored the node's matrix would miss the points.
    node->SetLocalMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(20.0f, -5.0f, 3.0f)));
    Root().UpdateWorldMatrices();
    const std::vector<glm::vec3> local =
        PointsInBox(glm::vec3(-2.0f, 0.0f, 8.0f), glm::vec3(6.0f, 3.0f, 10.0f), FitToView::BlockSize + 10000);
    AddPoints(*node, local);
    std::vector<glm::vec3> world;
    for (const glm::vec3& point : local)
        world.emplace_back(node->GetWorldMatrix() * glm::vec4(point, 1.0f));

    const sCameraState initial = m_camera.GetState();
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        sCameraState state = initial;
        state.projection = row.projection;
        m_camera.SetState(state);
        FitToView tool(&m_scene);
        tool.GetKeepAspectParameter()->SetValue(row.keepAspect);

        const float reach = ScreenReach(m_camera, world);
        // The upper limit says that no point is cut off. The lower one leaves room for the
        // padding: enlarging the view by 1.1 would put an outermost point at 1 / 1.1, about 0.91.
        EXPECT_LE(reach, 1.0f);
        EXPECT_GT(reach, 0.85f);
    }
}

TEST_F(FitToViewTest, OrthographicWithoutKeepAspectTakesTheShapeOfThePoints)
{
    // Four across and two up, as seen along +y.
    AddPoints(*AddMeshNode(Root(), "mesh"), BoxCorners(glm::vec3(-2.0f, 0.0f, 10.0f), glm::vec3(2.0f, 0.0f, 12.0f)));
    // The box is flat in y, so seen along +y it is a rectangle of 4 by 2 and the aspect must come
    // to 4 / 2 = 2.
    LookAlongY(CameraProjectionOrthographic);
    ASSERT_NE(m_camera.GetState().aspect, 2.0f);

    FitToView tool(&m_scene);
    tool.GetKeepAspectParameter()->SetValue(false);

    EXPECT_NEAR(m_camera.GetState().aspect, 2.0f, 1e-4f);
}

// One point has no width or height, so a distance or aspect worked out from its size could become
// zero over zero. The tool must give finite values and put the vertex in the middle of the view.
TEST_F(FitToViewTest, SingleVertexFitsAndReturns)
{
    // A vertex that cannot be framed rides along and is dropped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const glm::vec3 vertex(1.0f, 2.0f, 30.0f);
    AddPoints(*AddMeshNode(Root(), "mesh"), {vertex, glm::vec3(nan, 0.0f, 0.0f), glm::vec3(0.0f, infinity, 0.0f)});

    for (const int projection : {CameraProjectionPerspective, CameraProjectionOrthographic}) {
        SCOPED_TRACE(projection);
        LookAlongY(projection);
        FitToView tool(&m_scene);

        const sCameraState state = m_camera.GetState();
        EXPECT_NEAR(glm::length(state.target - vertex), 0.0f, 1e-4f);
        EXPECT_TRUE(std::isfinite(state.distance));
        EXPECT_TRUE(std::isfinite(state.aspect));
        const glm::vec2 screen = Project(m_camera, vertex);
        EXPECT_NEAR(screen.x, 0.0f, 1e-4f);
        EXPECT_NEAR(screen.y, 0.0f, 1e-4f);
    }
}

TEST_F(FitToViewTest, OutlivingTheSceneDoesNothing)
{
    auto document = std::make_unique<TestDocument>();
    AddPoints(*AddMeshNode(document->GetSceneImpl().GetRoot(), "mesh"), LargePoints());
    FitToView tool(&document->GetSceneImpl());
    document.reset();

    EXPECT_EQ(tool.GetCoreInstance(), nullptr);
    // The parameters belong to the tool and still take values; the fits they would start, the
    // accept and the tool's own destructor must all cope with a scene that is gone.
    tool.GetPaddingParameter()->SetValue(40.0f);
    tool.GetKeepAspectParameter()->SetValue(false);
    tool.GetJustSelectedObjectsParameter()->SetValue(true);
    tool.Accept();
    EXPECT_FLOAT_EQ(tool.GetPaddingParameter()->GetValue(), 40.0f);
}

TEST(FitToViewBlocks, ParallelBlocksGiveTheSingleBlockResult)
{
    // The eye stands at y = -30 and looks along +y with z up. At the near side of the box, 28
    // away, the view reaches about 10.2 up and 15.3 sideways, so the whole box is well inside.
    const glm::mat4 clipMatrix =
        glm::perspective(glm::radians(40.0f), 1.5f, 0.1f, 100.0f) *
        glm::lookAt(glm::vec3(0.0f, -30.0f, 0.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    const std::vector<glm::vec3> inside =
        PointsInBox(glm::vec3(-3.0f, -2.0f, -3.0f), glm::vec3(3.0f, 2.0f, 3.0f), 3 * FitToView::BlockSize + 17);

    struct sRow
    {
        const char* name;
        size_t index; // the point replaced, in the last or the first block
        glm::vec3 point;
    };
    // clang-format off
    const sRow rows[] = {
        {"all inside",             0,                 inside[0]},
        {"last point outside",     inside.size() - 1, glm::vec3(40.0f, 0.0f, 0.0f)},
        {"first point outside",    0,                 glm::vec3(0.0f, 0.0f, -40.0f)},
        {"point at the eye (NaN)", inside.size() - 1, glm::vec3(0.0f, -30.0f, 0.0f)},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<glm::vec3> points = inside;
        points[row.index] = row.point;

        // One pass over all points.
        bool allInView = true;
        // Starts empty, with each minimum above its maximum, so the first finite point sets all
        // four sides.
        sScreenExtents expected;
        for (const glm::vec3& point : points) {
            const glm::vec4 clip = clipMatrix * glm::vec4(point, 1.0f);
            const float x = clip.x / clip.w;
            const float y = clip.y / clip.w;
            // NaN fails all these comparisons, so the point at the eye, where x and y are 0 / 0,
            // counts as out of view. The extents leave it out instead, since it has no place on
            // screen.
            allInView = allInView && x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f;
            if (std::isfinite(x) && std::isfinite(y)) {
                expected.minX = std::min(expected.minX, x);
                expected.minY = std::min(expected.minY, y);
                expected.maxX = std::max(expected.maxX, x);
                expected.maxY = std::max(expected.maxY, y);
            }
        }

        for (const bool parallel : {true, false}) {
            SCOPED_TRACE(parallel ? "parallel" : "one after another");
            EXPECT_EQ(FitToView::AllPointsInView(points, clipMatrix, parallel), allInView);
            const sScreenExtents extents = FitToView::ScreenExtents(points, clipMatrix, parallel);
            // Exact equality is right here: minimum and maximum do not round, so merging blocks in
            // any order gives the same numbers as one pass.
            EXPECT_EQ(extents.minX, expected.minX);
            EXPECT_EQ(extents.minY, expected.minY);
            EXPECT_EQ(extents.maxX, expected.maxX);
            EXPECT_EQ(extents.maxY, expected.maxY);
        }
    }
}

// With no points nothing lies outside, so the answer is true. Minimum above maximum marks the
// extents as empty.
TEST(FitToViewBlocks, AnEmptyListIsInViewWithEmptyExtents)
{
    const sScreenExtents extents = FitToView::ScreenExtents({}, glm::mat4(1.0f));
    EXPECT_TRUE(FitToView::AllPointsInView({}, glm::mat4(1.0f)));
    EXPECT_GT(extents.minX, extents.maxX);
    EXPECT_GT(extents.minY, extents.maxY);
}

} // namespace
