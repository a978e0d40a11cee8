#include "ViewportTestSupport.h"

#include "MeshTestScene.h"
#include "TestDocument.h"

#include "render/viewport/GizmoMath.h"
#include "render/viewport/ViewportInteraction.h"
#include "scene/camera/Camera.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IPolygonReduction.h"
#include "IStringParameter.h"
#include "ITexture.h"

#include <QRect>

#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <functional>
#include <set>
#include <utility>

namespace {

const glm::vec3 BackgroundColour(0.2f);

// Pixels lit in the X axis' red: red well above both other channels.
bool IsRed(const QColor& colour)
{
    return colour.red() > colour.green() + 60 && colour.red() > colour.blue() + 60;
}

// The bounding rectangle of the pixels that pass.
QRect BoundsOf(const QImage& image, const std::function<bool(const QColor&)>& pass)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (pass(image.pixelColor(x, y)))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace

// What the view draws over the scene for the selection and the gizmos, in the 320 x 240 view over a plain dark
// background without floor.
class ViewportDrawingTest : public ViewportTest
{
protected:
    void SetUp() override
    {
        TestApplicationContext();
        ViewportTest::SetUp();
        if (IsSkipped())
            return;
        Scene& scene = GetScene();
        scene.GetFloorEnabledParameter()->SetValueNoUndo(false);
        scene.GetBackgroundModeParameter()->SetValueNoUndo(BackgroundPlain);
        scene.GetBackgroundColorParameter()->SetValueNoUndo(glm::vec4(BackgroundColour, 1.0f));
        // No environment picture: its decoding depends on the plug-ins an earlier test may have started.
        scene.GetEnvironmentColorParameter()->GetTexture()->GetFileNameParameter()->SetValue(QString());
        LookAtOrigin(10.0f, 0.0f);
    }

    // The default view of the origin from the distance, turned about z by the degrees.
    void LookAtOrigin(float distance, float turn)
    {
        sCameraState state = InitCameraState(glm::vec3(0.0f), distance);
        state.yaw += turn;
        GetScene().GetCameraImpl().ApplyState(state);
    }

    // A node with nothing to draw at the origin, selected: only the overlays show.
    Node* AddEmptyNode()
    {
        return static_cast<Node*>(GetScene().GetRoot().CreateChildNode(QStringLiteral("empty"), SceneElementNode,
                                                                       true));
    }

    // A dark blue box from -1 to 1 turned 30 degrees about z.
    MeshNode* AddTurnedBox()
    {
        IMaterial* material = GetScene().GetMaterialManager()->CreateMaterial(QStringLiteral("dark"));
        material->GetLayer(0)->GetDiffuseColorParameter()->SetValue(glm::vec4(0.1f, 0.15f, 0.35f, 1.0f));
        material->UpdateLayers();
        MeshNode* node = AddMeshNode(GetScene().GetRoot(), "box");
        MakeBox(*static_cast<Geometry*>(node->AddGeometry(material)), glm::vec3(-1.0f), glm::vec3(1.0f));
        node->SetTransform(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 30.0f), glm::vec3(1.0f));
        node->UpdateBoundingBox();
        return node;
    }

    // The selection and gizmo mode in a renderer made for them, the accumulation finished.
    QImage Show(const std::set<ISceneElement*>& selection, int mode)
    {
        GetScene().GetRoot().UpdateWorldMatrices();
        if (!m_pRenderer)
            MakeRenderer();
        GetScene().SetSelection(selection, SelectionReplace);
        m_pRenderer->SetGizmoMode(mode);
        RenderFrames(15);
        return RenderFrame();
    }
};

TEST_F(ViewportDrawingTest, TheMoveGizmoKeepsItsSizeOnTheScreenAtAnyDistance)
{
    const QImage near = Show({AddEmptyNode()}, GizmoMove);
    const QRect nearBounds = BoundsOf(near, IsRed);
    // The X arrow: 100 pixels to the right of the centre.
    ASSERT_GT(nearBounds.width(), 95);
    ASSERT_LT(nearBounds.width(), 105);
    LookAtOrigin(40.0f, 0.0f);
    const QRect farBounds = BoundsOf(RenderFrame(), IsRed);
    for (const auto& [nearSide, farSide] :
         {std::pair(nearBounds.left(), farBounds.left()), std::pair(nearBounds.right(), farBounds.right()),
          std::pair(nearBounds.top(), farBounds.top()), std::pair(nearBounds.bottom(), farBounds.bottom())})
        EXPECT_NEAR(nearSide, farSide, 1);
}

TEST_F(ViewportDrawingTest, TheHoveredArrowTurnsYellow)
{
    const QImage plain = Show({AddEmptyNode()}, GizmoMove);
    const glm::vec2 centre = GizmoCentre();
    Send(QEvent::HoverMove, centre + glm::vec2(60.0f, 0.0f));
    ASSERT_EQ(m_pRenderer->GetInteraction().GetHoveredHandle(), 0);
    const QImage hovered = RenderFrame();
    const QColor background = plain.pixelColor(4, 4);

    // The arrow's head, 70 to 100 pixels out, above and below the highlighted axis line two pixels wide.
    const int cx = int(centre.x);
    const int cy = int(centre.y);
    for (const bool isHovered : {false, true}) {
        SCOPED_TRACE(isHovered);
        const QImage& image = isHovered ? hovered : plain;
        int headPixels = 0;
        for (int y = cy - 6; y <= cy + 6; ++y) {
            if (std::abs(float(y) + 0.5f - centre.y) < 1.5f)
                continue;
            for (int x = cx + 72; x <= cx + 98; ++x) {
                const QColor colour = image.pixelColor(x, y);
                if (colour == background)
                    continue;
                ++headPixels;
                EXPECT_GT(colour.red(), 60) << x << ", " << y;
                EXPECT_EQ(colour.blue(), 0) << x << ", " << y;
                EXPECT_EQ(colour.green(), isHovered ? colour.red() : 0) << x << ", " << y;
            }
        }
        EXPECT_GT(headPixels, 20);
    }
}

TEST_F(ViewportDrawingTest, WhileTheXArrowIsDraggedTheOtherAxesThinAndThePlanesGo)
{
    const QImage idle = Show({AddEmptyNode()}, GizmoMove);
    const glm::vec2 handle = GizmoCentre() + glm::vec2(60.0f, 0.0f);
    Send(QEvent::HoverMove, handle);
    Send(QEvent::MouseButtonPress, handle);
    Send(QEvent::MouseMove, handle + glm::vec2(10.0f, 0.0f));
    ASSERT_EQ(m_pRenderer->GetInteraction().GetState(), InteractionGizmoDrag);
    const QImage dragged = RenderFrame();
    Send(QEvent::MouseButtonRelease, handle + glm::vec2(10.0f, 0.0f));

    const auto zAxis = [](const QColor& colour) {
        return colour.blue() > colour.red() + 60 && colour.blue() > colour.green() + 60;
    };
    // The plane across Y, facing the eye: half magenta over the background.
    const auto yPlane = [](const QColor& colour) {
        return colour.red() > colour.green() + 40 && std::abs(colour.red() - colour.blue()) < 8;
    };
    EXPECT_GT(BoundsOf(idle, zAxis).width(), 4);
    EXPECT_LE(BoundsOf(dragged, zAxis).width(), 2);
    EXPECT_FALSE(BoundsOf(idle, yPlane).isEmpty());
    EXPECT_TRUE(BoundsOf(dragged, yPlane).isEmpty());
}

// The gizmos of each mode over a box turned 30 degrees; mode 0 shows the selected nodes' axes, dashed grey boxes
// and a skeleton instead.
TEST_F(ViewportDrawingTest, GizmosAndSelectionMarksMatchTheirBaselines)
{
    LookAtOrigin(9.0f, -20.0f);
    MeshNode* box = AddTurnedBox();
    Node* rig = AddEmptyNode();
    rig->SetTransform(glm::vec3(2.4f, 0.0f, -1.0f), glm::vec3(0.0f), glm::vec3(1.0f));
    const auto joint = [](const glm::vec3& at) { return glm::translate(glm::mat4(1.0f), at); };
    const std::vector<glm::mat4> pose{joint({0.0f, 0.0f, 0.0f}), joint({0.0f, 0.0f, 1.4f}), joint({0.8f, 0.0f, 2.4f})};
    ASSERT_TRUE(rig->CreateSkeleton("rig", {"hip", "hip/spine", "hip/spine/head"}, pose, pose));
    const struct
    {
        int mode;
        std::set<ISceneElement*> selection;
        const char* baseline;
    } cases[] = {
        {GizmoMove, {box}, "gizmo-move"},
        {GizmoRotate, {box}, "gizmo-rotate"},
        {GizmoScale, {box}, "gizmo-scale"},
        {GizmoNone, {box, rig}, "selection-marks"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.baseline);
        EXPECT_TRUE(MatchesViewportBaseline(Show(row.selection, row.mode), QString::fromLatin1(row.baseline)));
    }
}

TEST_F(ViewportDrawingTest, SelectedGeometryEdgesAreWhiteWhileEitherWireframeFlagIsOn)
{
    Scene& scene = GetScene();
    EXPECT_FALSE(scene.IsWireframeShown());
    MeshNode* box = AddTurnedBox();
    BuildRayCasting(scene);
    ISceneElement* geometry = box->GetGeometry(0);
    MakeRenderer();
    const struct
    {
        bool scene;
        bool renderer;
        bool edges;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.scene << " " << row.renderer);
        scene.SetShowWireframe(row.scene);
        EXPECT_EQ(scene.IsWireframeShown(), row.scene);
        m_pRenderer->SetWireframeShown(row.renderer);
        const QImage image = Show({geometry}, GizmoNone);
        const QRect white = BoundsOf(image, [](const QColor& colour) {
            return colour.red() > 240 && colour.green() > 240 && colour.blue() > 240;
        });
        // The box's edges span most of its picture.
        if (row.edges) {
            EXPECT_GT(white.width(), 60);
        } else {
            EXPECT_TRUE(white.isEmpty()) << white.width() << " x " << white.height();
        }
    }
}

TEST_F(ViewportDrawingTest, TheNormalProbeShowsTheNormalsUnderThePointerWhileNormalsAreShown)
{
    AddTurnedBox();
    BuildRayCasting(GetScene());
    Show({}, GizmoNone);
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        m_pRenderer->SetNormalsShown(shown);
        // On the face turned 30 degrees from the eye, so that both arrows lean to the right.
        Send(QEvent::HoverMove, glm::vec2(150.0f, 130.0f));
        const QImage image = RenderFrame();
        // The object program only shades its colour: yellow keeps red = green, the face normal's blue no red.
        const QRect yellow = BoundsOf(image, [](const QColor& colour) {
            return colour.blue() == 0 && colour.red() == colour.green() && colour.red() > 60;
        });
        const QRect blue = BoundsOf(image, [](const QColor& colour) {
            return colour.red() == 0 && std::abs(2 * colour.green() - colour.blue()) <= 3 && colour.blue() > 60;
        });
        EXPECT_EQ(!yellow.isEmpty(), shown);
        EXPECT_EQ(!blue.isEmpty(), shown);
        // The shading normal's arrow is the longer.
        if (shown) {
            EXPECT_GT(yellow.right(), blue.right());
        }
    }
}

TEST_F(ViewportDrawingTest, AnOpenPolygonReductionShowsTheWireframeOfTheSelection)
{
    MeshNode* box = AddTurnedBox();
    BuildRayCasting(GetScene());
    IGeometry* geometry = box->GetGeometry(0);
    // Only the scene's flag, which the tool sets, draws edges.
    MakeRenderer();
    m_pRenderer->SetWireframeShown(false);
    auto isWhite = [](const QColor& colour) {
        return colour.red() > 240 && colour.green() > 240 && colour.blue() > 240;
    };
    std::unique_ptr<IPolygonReduction> tool = GetScene().CreatePolygonReduction({geometry});
    ASSERT_TRUE(tool);
    // The box's edges span most of its picture.
    EXPECT_GT(BoundsOf(Show({geometry}, GizmoNone), isWhite).width(), 60);
    tool.reset();
    EXPECT_FALSE(GetScene().IsWireframeShown());
    const QRect white = BoundsOf(Show({geometry}, GizmoNone), isWhite);
    EXPECT_TRUE(white.isEmpty()) << white.width() << " x " << white.height();
}
