/*
 * Checks how a callout node turns its parameters and world matrix into a label on the screen. The
 * fixture puts one callout under the root of a fresh scene. Most view tests follow one path: Place
 * sets the matrix, UpdateScreenRect computes the rectangle, opacity and depth for a view, and
 * GetScreenRect, GetScreenMatrix, HitTest and picking then read that stored result, so the update
 * has to come first. Other tests follow edits into the painted label, the leader texture and the
 * geometry that SetRenderContext prepares, or the choice of a style from the scene's style
 * manager.
 */
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/Scene.h"
#include "render/RenderState.h"
#include "scene/parameters/FileNameParameterImpl.h"

#include "GlmPrinters.h"
#include "MeshTestScene.h"
#include "TestDocument.h"

#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IImage.h"
#include "IIntegerParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"
#include "IVec3Parameter.h"
#include "ParameterIds.h"

#include <QSignalSpy>
#include <QUndoStack>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// A viewer at the origin looking down -z (its backward axis is +z), 90 degrees wide.
sRenderState View(const glm::vec2& viewportSize)
{
    sRenderState view;
    view.viewMatrix = glm::mat4(1.0f);
    // The aspect ratio stays 1 whatever the viewport's size. At 90 degrees the focal length is 1 /
    // tan(45) = 1, so a point at z = -4 gets w = 4 and its x and y are simply divided by 4.
    view.projectionMatrix = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 1000.0f);
    view.viewportSize = viewportSize;
    return view;
}

glm::mat4 ViewProjection(const sRenderState& view)
{
    // The view matrix applies first, then the projection. The result is still in clip space, so
    // callers divide by w themselves.
    return view.projectionMatrix * view.viewMatrix;
}

// m_callout and the nodes from AddCallout hang under the scene's root, and the tests keep plain
// pointers to them without deleting them.
class CalloutNodeTest : public ::testing::Test
{
protected:
    // m_scene refers into m_document and m_styles is fetched through m_scene, so the three members
    // have to stay declared in this order. The callout is made in the body, once all of them
    // exist.
    CalloutNodeTest() : m_scene(m_document.GetSceneImpl()), m_styles(m_scene.GetCalloutStyleManagerImpl())
    {
        m_callout = AddCallout("Callout");
    }

    CalloutNode* AddCallout(const char* name)
    {
        // The last argument is the node's initial visibility. The cast below relies on the element
        // type passed here.
        Node* node = m_scene.CreateNode(QString::fromLatin1(name), SceneElementCalloutNode, true);
        m_scene.GetRoot().AddChild(node, false);
        return static_cast<CalloutNode*>(node);
    }

    // As the scene sets up a callout: values without undo, then the type reported.
    static void MakeText(CalloutNode* callout)
    {
        callout->GetCalloutTypeParameter()->SetValueNoUndo(CalloutTypeText);
        callout->OnParameterChanged(ParameterIds::CalloutType);
    }

    // The node at the position with its X axis turned away from +z by the angle (degrees), in the xz plane.
    void Place(CalloutNode* callout, const glm::vec3& position, float facingDegrees = 0.0f)
    {
        // Turning the X axis about +y by facingDegrees - 90 gives (sin f, 0, cos f). At 0 degrees
        // that is +z, straight at the viewer; at 90 degrees it is +x, square to the line of sight.
        const glm::mat4 turn =
            glm::rotate(glm::mat4(1.0f), glm::radians(facingDegrees - 90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
        // The turn applies before the translation, so the node rotates about its own origin and
        // lands exactly at the position.
        callout->SetLocalMatrix(glm::translate(glm::mat4(1.0f), position) * turn);
        // Only the local matrix was set above. The world matrices are brought up to date here so
        // that a test can call UpdateScreenRect straight after placing.
        m_scene.GetRoot().UpdateWorldMatrices();
    }

    CalloutStyleImpl* AppendStyle(const QString& name)
    {
        auto style = std::make_unique<CalloutStyleImpl>(&m_scene, name);
        // The plain pointer is taken before the move, since the unique_ptr is null afterwards. The
        // manager owns the style from then on.
        CalloutStyleImpl* added = style.get();
        m_styles.InsertStyle(std::move(style), m_styles.GetStyleCount());
        // Insertion and announcement are separate steps, and listeners are told only once the
        // style is in the list.
        m_styles.NotifyListChanged(added);
        return added;
    }

    // The label's picture, which a repaint replaces.
    static const IImage* Label(CalloutNode* callout) { return callout->GetLabelTexture().GetWorkingImage().get(); }

    // Declared first, so it is built before the references below and destroyed after them.
    TestDocument m_document;
    Scene& m_scene;
    CalloutStyleManager& m_styles;
    CalloutNode* m_callout;
};

} // namespace

// The node inherits several interfaces, two of which have a GetScaleParameter of their own with
// different result types.
TEST_F(CalloutNodeTest, TheSceneMakesCalloutsThatAnswerBothScaleGetters)
{
    Node* node = m_scene.CreateNode(QStringLiteral("Hidden"), SceneElementCalloutNode, false);
    // This node never joins the tree, so the test has to own it.
    std::unique_ptr<Node> owner(node);
    auto* callout = qobject_cast<CalloutNode*>(node);
    ASSERT_TRUE(callout);
    EXPECT_EQ(callout->GetType(), SceneElementCalloutNode);
    EXPECT_FALSE(callout->GetVisibilityParameter()->GetValue());

    // qt_metacast returns a void pointer, and the caller casts it back to the type it named. With
    // several base classes their addresses can differ, so each name must give the address of
    // exactly that base, both for class names and for interface ids.
    EXPECT_EQ(callout->qt_metacast("CalloutNode"), static_cast<void*>(callout));
    EXPECT_EQ(callout->qt_metacast("ICalloutNode"), static_cast<ICalloutNode*>(callout));
    EXPECT_EQ(callout->qt_metacast("CalloutNodeScale"), static_cast<CalloutNodeScale*>(callout));
    EXPECT_EQ(callout->qt_metacast("com.mivo3.ICalloutNode"), static_cast<ICalloutNode*>(callout));
    EXPECT_EQ(callout->qt_metacast("TapActionNode"), static_cast<TapActionNode*>(callout));
    EXPECT_EQ(callout->qt_metacast("com.mivo3.ITapAction"), static_cast<ITapAction*>(callout));

    // The cast to an interface picks the getter: the callout's scale is a single number, the
    // node's is a vector, and the two parameters carry different ids.
    EXPECT_EQ(static_cast<ScalarParameterImpl*>(static_cast<ICalloutNode*>(callout)->GetScaleParameter())->GetId(),
              ParameterIds::CalloutScale);
    EXPECT_EQ(static_cast<Vec3ParameterImpl*>(static_cast<INode*>(callout)->GetScaleParameter())->GetId(),
              ParameterIds::NodeScale);
    // Of the inherited transform only the position is offered for editing. Rotation and the vector
    // scale stay hidden.
    EXPECT_TRUE(static_cast<INode*>(callout)->GetPositionParameter()->IsVisible());
    EXPECT_FALSE(static_cast<INode*>(callout)->GetRotationParameter()->IsVisible());
    EXPECT_FALSE(static_cast<INode*>(callout)->GetScaleParameter()->IsVisible());
}

TEST_F(CalloutNodeTest, ANewCalloutShowsAPictureSlotUntilItBecomesText)
{
    // A new callout is of the image type and has no picture yet, so it uses a 64 x 64 placeholder
    // size. It has no current style, because styles apply to text.
    EXPECT_EQ(m_callout->GetCalloutTypeParameter()->GetValue(), CalloutTypeImage);
    EXPECT_TRUE(m_callout->GetImageParameter()->IsVisible());
    EXPECT_FALSE(m_callout->GetTextParameter()->IsVisible());
    EXPECT_FALSE(m_callout->GetStyleParameter()->IsVisible());
    EXPECT_EQ(m_callout->GetLabelSize(), glm::vec2(64.0f));
    EXPECT_EQ(m_callout->GetCurrentStyle(), nullptr);

    struct sRow
    {
        const char* name;
        bool fixedSize;
        float scale;
        glm::vec2 expected;
    };
    // A fixed-size label multiplies its pixel size by the scale: 64 x 2.5 = 160. A world-sized one
    // also divides by 64: 64 x 2.5 / 64 = 2.5.
    const sRow rows[] = {
        {"FixedSize", true, 1.0f, glm::vec2(64.0f)},
        {"FixedSizeScaled", true, 2.5f, glm::vec2(160.0f)},
        {"WorldSizeScaled", false, 2.5f, glm::vec2(2.5f)},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_callout->GetFixedSizeParameter()->SetValueNoUndo(row.fixedSize);
        static_cast<ICalloutNode*>(m_callout)->GetScaleParameter()->SetValueNoUndo(row.scale);
        EXPECT_EQ(m_callout->GetContentSize(), row.expected);
    }

    // Switching the type swaps which parameters are visible, selects the Default style and paints
    // a label, all from this one SetValue.
    m_callout->GetCalloutTypeParameter()->SetValue(CalloutTypeText);
    EXPECT_FALSE(m_callout->GetImageParameter()->IsVisible());
    EXPECT_TRUE(m_callout->GetTextParameter()->IsVisible());
    EXPECT_TRUE(m_callout->GetStyleParameter()->IsVisible());
    EXPECT_EQ(m_callout->GetCurrentStyle(), m_styles.GetDefaultStyle());
    EXPECT_TRUE(Label(m_callout));
    EXPECT_NE(m_callout->GetLabelSize(), glm::vec2(64.0f));
    // The last row above left the callout world-sized with scale 2.5, which is where the factor
    // and the division by 64 come from.
    EXPECT_EQ(m_callout->GetContentSize(), m_callout->GetLabelSize() * 2.5f / 64.0f);
}

// A placement change means one NodeChangedTransform signal. Repainting is judged separately, by
// whether the label's picture object was replaced.
TEST_F(CalloutNodeTest, EditsNotifyAndRepaintAsTheirParameterSays)
{
    // With a text label, the row that edits the image parameter notifies but leaves the label
    // alone, since the picture is not what is shown.
    MakeText(m_callout);
    struct sRow
    {
        // Used only to tell which row failed.
        int id;
        std::function<void(CalloutNode*)> edit;
        bool notifies;
        bool repaints;
    };
    const sRow rows[] = {
        {121, [](CalloutNode* c) { c->GetTextParameter()->SetValue(QStringLiteral("Other")); }, true, true},
        {113, [](CalloutNode* c) { c->GetImageParameter()->SetValue(glm::vec4(0.5f)); }, true, false},
        {114, [](CalloutNode* c) { c->GetOffsetParameter()->SetValue(glm::vec2(3.0f)); }, true, false},
        {115, [](CalloutNode* c) { c->GetAnchorParameter()->SetValue(glm::vec2(1.0f)); }, true, false},
        {116, [](CalloutNode* c) { static_cast<ICalloutNode*>(c)->GetScaleParameter()->SetValue(2.0f); }, true, false},
        {119, [](CalloutNode* c) { c->GetFixedSizeParameter()->SetValue(false); }, true, false},
        {117, [](CalloutNode* c) { c->GetVisibilityAngleParameter()->SetValue(45.0f); }, false, false},
        {118, [](CalloutNode* c) { c->GetVisibilityDistanceParameter()->SetValue(10.0f); }, false, false},
        {120, [](CalloutNode* c) { c->GetRenderingPriorityParameter()->SetValue(7); }, false, false},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.id);
        const IImage* before = Label(m_callout);
        // A new spy for each row, so that it counts the signals of this edit alone.
        QSignalSpy changes(&m_scene, &IScene::nodeChanged);
        row.edit(m_callout);
        int placements = 0;
        for (const QList<QVariant>& change : changes) {
            EXPECT_EQ(change.at(0).value<const INode*>(), m_callout);
            // Other kinds of change may be signalled too and are not counted, but every signal has
            // to name this callout.
            placements += change.at(1).value<eNodeChanged>() == NodeChangedTransform ? 1 : 0;
        }
        EXPECT_EQ(placements, row.notifies ? 1 : 0);
        EXPECT_EQ(Label(m_callout) != before, row.repaints);
    }
}

// Opacity is the product of two linear fades. The distance fade covers the last eighth of the
// limit: at 90 of 100 it is (100 - 90) / 12.5 = 0.8. The angle fade covers the last third: at 75
// of 90 degrees it is (90 - 75) / 30 = 0.5. Together they give 0.4. A distance limit of 0 means no
// limit.
TEST_F(CalloutNodeTest, ScreenRectFadesWithDistanceAndAngle)
{
    struct sRow
    {
        const char* name;
        glm::vec3 position;
        float facingDegrees; // the X axis away from the viewer's backward axis
        float distance;
        float angle;
        glm::vec2 viewport;
        bool visible;
        float opacity;
    };
    const glm::vec2 viewport(400.0f, 300.0f);
    const sRow rows[] = {
        {"Unlimited", glm::vec3(0, 0, -500), 0.0f, 0.0f, 180.0f, viewport, true, 1.0f},
        {"SevenEighthsOfTheDistance", glm::vec3(0, 0, -87.5f), 0.0f, 100.0f, 180.0f, viewport, true, 1.0f},
        {"NinetyOfAHundred", glm::vec3(0, 0, -90), 0.0f, 100.0f, 180.0f, viewport, true, 0.8f},
        {"AtTheDistance", glm::vec3(0, 0, -100), 0.0f, 100.0f, 180.0f, viewport, false, 0.0f},
        {"SixtyOfNinetyDegrees", glm::vec3(0, 0, -10), 60.0f, 0.0f, 90.0f, viewport, true, 1.0f},
        {"SeventyFiveOfNinetyDegrees", glm::vec3(0, 0, -10), 75.0f, 0.0f, 90.0f, viewport, true, 0.5f},
        {"NinetyOfNinetyDegrees", glm::vec3(0, 0, -10), 90.0f, 0.0f, 90.0f, viewport, false, 0.0f},
        {"FacingTheViewer", glm::vec3(0, 0, -10), 0.0f, 0.0f, 1.0f, viewport, true, 1.0f},
        {"DistanceAndAngleTogether", glm::vec3(0, 0, -90), 75.0f, 100.0f, 90.0f, viewport, true, 0.4f},
        {"BehindTheViewer", glm::vec3(0, 0, 10), 0.0f, 0.0f, 180.0f, viewport, false, 0.0f},
        {"NoWidth", glm::vec3(0, 0, -10), 0.0f, 0.0f, 180.0f, glm::vec2(0.0f, 300.0f), false, 0.0f},
        {"NoHeight", glm::vec3(0, 0, -10), 0.0f, 0.0f, 180.0f, glm::vec2(400.0f, 0.0f), false, 0.0f},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one callout, so each sets position, angle and both limits and inherits
        // nothing from the row before.
        Place(m_callout, row.position, row.facingDegrees);
        m_callout->GetVisibilityDistanceParameter()->SetValueNoUndo(row.distance);
        m_callout->GetVisibilityAngleParameter()->SetValueNoUndo(row.angle);
        const sRenderState view = View(row.viewport);
        EXPECT_EQ(m_callout->UpdateScreenRect(view, ViewProjection(view)), row.visible);
        // The opacity is checked for rejected rows as well: UpdateScreenRect must leave 0 behind
        // when it returns false, because HitTest works from the stored result.
        EXPECT_NEAR(m_callout->GetScreenRect().opacity, row.opacity, 1e-5f);
        if (row.visible) {
            // Depth is positive in front of the viewer. It is compared only for visible rows.
            EXPECT_FLOAT_EQ(m_callout->GetScreenRect().depth, -row.position.z);
        }
    }
}

// A fixed-size label is placed in three steps: project the node's position, add the offset in
// pixels, then shift the label so that its anchor lies on that point. Its edges are finally moved
// to whole pixels, which costs at most half a pixel on each axis.
TEST_F(CalloutNodeTest, FixedSizeLabelsSnapToPixelsAndHangFromTheirAnchor)
{
    struct sRow
    {
        const char* name;
        glm::vec3 position;
        glm::vec2 offset;
        glm::vec2 anchor;
    };
    const sRow rows[] = {
        {"Centred", glm::vec3(0.123f, -0.31f, -3.0f), glm::vec2(0.0f), glm::vec2(0.0f)},
        {"Offset", glm::vec3(0.5f, 0.25f, -7.0f), glm::vec2(10.3f, -4.6f), glm::vec2(0.0f)},
        {"TopRightCorner", glm::vec3(-0.77f, 0.41f, -5.0f), glm::vec2(0.0f), glm::vec2(1.0f)},
        {"BottomLeftCorner", glm::vec3(0.2f, 0.9f, -2.0f), glm::vec2(0.0f), glm::vec2(-1.0f)},
    };
    // Odd sizes make the snap matter. A 64-pixel label centred in 333 pixels would start at 166.5
    // - 32 = 134.5, between two pixels.
    const glm::vec2 viewport(333.0f, 201.0f);
    const sRenderState view = View(viewport);
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        Place(m_callout, row.position);
        m_callout->GetOffsetParameter()->SetValueNoUndo(row.offset);
        m_callout->GetAnchorParameter()->SetValueNoUndo(row.anchor);
        ASSERT_TRUE(m_callout->UpdateScreenRect(view, ViewProjection(view)));
        const sCalloutScreenRect& rect = m_callout->GetScreenRect();
        // The viewport spans 2 units in normalized coordinates, so 64 pixels are 128 / 333 wide
        // and half of that is 64 / 333.
        EXPECT_EQ(rect.halfExtents, glm::vec2(64.0f) / viewport);
        // Fixed-size labels get depth 1, which is the far plane under this projection, instead of
        // the depth of their point.
        EXPECT_EQ(rect.centre.z, 1.0f);

        const glm::vec4 clip = ViewProjection(view) * glm::vec4(row.position, 1.0f);
        // An offset of one pixel is 2 / viewport in normalized coordinates, so 10.3 pixels across
        // 333 move the point by about 0.062.
        const glm::vec2 point = glm::vec2(clip) / clip.w + 2.0f * row.offset / viewport;
        // The anchor runs from -1 to 1 across the label. With (1, 1) the top right corner sits on
        // the point and the centre lies below and to the left of it.
        const glm::vec2 hangingPoint = glm::vec2(rect.centre) + rect.halfExtents * row.anchor;
        for (int axis = 0; axis < 2; ++axis) {
            // Maps the lower edge from -1..1 to 0..viewport. In the Centred row x projects to
            // 0.041, or pixel 173.33; the left edge would be 141.33 and must land on a whole
            // number.
            const float edgePixels = (rect.centre[axis] - rect.halfExtents[axis] + 1.0f) * 0.5f * viewport[axis];
            EXPECT_NEAR(edgePixels, std::round(edgePixels), 1e-3f) << "axis " << axis;
            // Within the snap's half pixel.
            EXPECT_LE(std::abs(hangingPoint[axis] - point[axis]), 1.0f / viewport[axis] + 1e-6f) << "axis " << axis;
        }
        // The quad's corner (a, b) in half-pixel units lands on the rectangle's corner.
        const glm::vec2 size = m_callout->GetContentSize();
        // The quad runs from -size to +size, twice the content size, because its unit is half a
        // pixel. Here (64, 64) has to reach the rectangle's corner. The result is read without
        // dividing by w.
        const glm::vec4 corner = m_callout->GetScreenMatrix() * glm::vec4(size, 0.0f, 1.0f);
        EXPECT_NEAR(corner.x, rect.centre.x + rect.halfExtents.x, 1e-6f);
        EXPECT_NEAR(corner.y, rect.centre.y + rect.halfExtents.y, 1e-6f);
    }
}

// Picking uses the rectangle and drawing uses the matrix, so both have to describe the same area,
// also with an anchor that moves the label off its point.
TEST_F(CalloutNodeTest, WorldSizedLabelsAreDrawnOverTheRectangleTheyArePickedIn)
{
    m_callout->GetFixedSizeParameter()->SetValueNoUndo(false);
    m_callout->GetAnchorParameter()->SetValueNoUndo(glm::vec2(0.5f, -0.25f));
    Place(m_callout, glm::vec3(0.3f, -0.2f, -4.0f));
    const sRenderState view = View(glm::vec2(640.0f, 480.0f));
    ASSERT_TRUE(m_callout->UpdateScreenRect(view, ViewProjection(view)));
    const sCalloutScreenRect& rect = m_callout->GetScreenRect();
    // 64 pixels a side, over 64, seen from 4 units through a projection of focal length 1.
    EXPECT_NEAR(rect.halfExtents.x, 0.25f, 1e-6f);
    // The viewport is 640 x 480, yet both half extents are equal, because the projection's aspect
    // ratio is 1 and a world-sized label does not depend on pixels.
    EXPECT_NEAR(rect.halfExtents.y, 0.25f, 1e-6f);
    const glm::vec4 clip = ViewProjection(view) * glm::vec4(0.3f, -0.2f, -4.0f, 1.0f);
    // Unlike a fixed-size label, this one keeps the real depth of its point.
    EXPECT_NEAR(rect.centre.z, clip.z / clip.w, 1e-6f);

    const glm::vec2 size = m_callout->GetContentSize();
    // Two opposite corners are enough to pin down both the scale and the centre on each axis.
    for (const glm::vec2 corner : {glm::vec2(-1.0f, -1.0f), glm::vec2(1.0f, 1.0f)}) {
        const glm::vec4 drawn = m_callout->GetScreenMatrix() * glm::vec4(size * corner, 0.0f, 1.0f);
        EXPECT_NEAR(drawn.x, rect.centre.x + rect.halfExtents.x * corner.x, 1e-6f);
        EXPECT_NEAR(drawn.y, rect.centre.y + rect.halfExtents.y * corner.y, 1e-6f);
    }
}

TEST_F(CalloutNodeTest, HitTestCountsTheEdgeOfAVisibleLabel)
{
    // 64 pixels in a 128-pixel view: the label spans exactly -0.5 to 0.5 around the centre.
    const sRenderState view = View(glm::vec2(128.0f));
    Place(m_callout, glm::vec3(0.0f, 0.0f, -5.0f));
    ASSERT_TRUE(m_callout->UpdateScreenRect(view, ViewProjection(view)));
    // The left edge falls on pixel 32 exactly, so the snap moves nothing and the bounds below are
    // exact.
    ASSERT_EQ(m_callout->GetScreenRect().centre, glm::vec3(0.0f, 0.0f, 1.0f));

    // All four edges belong to the label: a corner hits, while a point 0.0001 beyond an edge
    // misses.
    EXPECT_TRUE(m_callout->HitTest(glm::vec2(0.5f, -0.5f)));
    EXPECT_TRUE(m_callout->HitTest(glm::vec2(-0.5f, 0.0f)));
    EXPECT_FALSE(m_callout->HitTest(glm::vec2(0.5001f, 0.0f)));
    EXPECT_FALSE(m_callout->HitTest(glm::vec2(0.0f, -0.5001f)));

    // No UpdateScreenRect follows, so HitTest has to look at the visibility of the ancestors
    // itself when it is called.
    m_scene.GetRoot().GetVisibilityParameter()->SetValueNoUndo(false);
    EXPECT_FALSE(m_callout->HitTest(glm::vec2(0.0f))) << "hidden in the tree";
    m_scene.GetRoot().GetVisibilityParameter()->SetValueNoUndo(true);
    EXPECT_TRUE(m_callout->HitTest(glm::vec2(0.0f)));

    Place(m_callout, glm::vec3(0.0f, 0.0f, 5.0f));
    // At z = 5 the label is behind the viewer. The failed update replaces the earlier rectangle's
    // result, so even the centre no longer hits.
    EXPECT_FALSE(m_callout->UpdateScreenRect(view, ViewProjection(view)));
    EXPECT_FALSE(m_callout->HitTest(glm::vec2(0.0f))) << "faded out";
}

// Picking compares distances and the smaller one wins. A fixed-size label counts as nearer by the
// scene's size: 5 - 2.828 = 2.172. A world-sized label counts with its plain depth of 5. In the
// back layer pass the callout is not chosen at all, even against a best distance of 100.
TEST_F(CalloutNodeTest, PickingWeighsDepthLessTheSceneSizeOutsideTheBackLayer)
{
    // A 2 x 2 quad: the scene's size is its diagonal.
    AddQuad(*AddMeshNode(m_scene.GetRoot(), "Mesh"), nullptr, 0.0f, eQuadFacing::FrontTowardsEye);
    // The scene's size comes from the bounding boxes, so they are updated before it is read.
    m_scene.GetRoot().UpdateBoundingBoxes();
    const float size = m_scene.GetSizeValue();
    ASSERT_NEAR(size, std::sqrt(8.0f), 1e-4f);

    const sRenderState view = View(glm::vec2(128.0f));
    Place(m_callout, glm::vec3(0.0f, 0.0f, -5.0f));
    // The rectangle is computed once for all rows. The rows change only the fixed-size flag, which
    // the distance calculation reads at pick time.
    ASSERT_TRUE(m_callout->UpdateScreenRect(view, ViewProjection(view)));
    struct sRow
    {
        const char* name;
        bool fixedSize;
        bool backLayer;
        float bestDistance;
        bool chosen;
        float distance;
    };
    const sRow rows[] = {
        {"FixedSizeInFront", true, false, 5.0f - size + 0.01f, true, 5.0f - size},
        {"FixedSizeBehind", true, false, 5.0f - size - 0.01f, false, 0.0f},
        {"WorldSizeInFront", false, false, 5.01f, true, 5.0f},
        {"WorldSizeBehind", false, false, 4.99f, false, 0.0f},
        {"BackLayer", true, true, 100.0f, false, 0.0f},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_callout->GetFixedSizeParameter()->SetValueNoUndo(row.fixedSize);
        ISceneElement* chosen = nullptr;
        int priority = INT_MAX;
        // The value passed in is the distance to beat. It is overwritten when the callout wins and
        // has to stay untouched otherwise.
        float best = row.bestDistance;
        // The point (0.1, 0.1) lies well inside the label, which reaches to 0.5, so only distance
        // and layer decide the outcome.
        m_scene.GetRoot().PickAtScreenPoint(glm::vec2(0.1f), chosen, &priority, &best, row.backLayer);
        EXPECT_EQ(chosen, row.chosen ? m_callout : nullptr);
        EXPECT_FLOAT_EQ(best, row.chosen ? row.distance : row.bestDistance);
        EXPECT_EQ(priority, INT_MAX) << "the priority plays no part";
    }
    EXPECT_EQ(Scene(nullptr, nullptr).GetSizeValue(), 0.0f) << "an empty scene";
}

// The texture is one texel wide and holds a profile across the line: 2 x line width opaque rows
// with two clear rows on each side. Width 5 needs 2 + 10 + 2 = 14 rows, held in 16, so the repeat
// is 14 / 16 = 0.875 and the offset is half the rest, 0.0625. Width 2 fills its 8 rows exactly and
// needs neither.
TEST_F(CalloutNodeTest, TheLeaderTextureIsAsWideAsTheLine)
{
    MakeText(m_callout);
    CalloutStyleImpl* style = m_styles.GetDefaultStyle();
    struct sRow
    {
        float lineWidth;
        int texels;
        int firstOpaque, lastOpaque;
        glm::vec2 repeat, offset;
    };
    const sRow rows[] = {
        {5.0f, 16, 2, 11, glm::vec2(1.0f, 0.875f), glm::vec2(0.0f, 0.0625f)},
        {2.0f, 8, 2, 5, glm::vec2(1.0f), glm::vec2(0.0f)},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.lineWidth);
        // The edit goes to the style, not to the callout, and the callout's leader texture has to
        // follow without any further call.
        style->GetLineWidthParameter()->SetValue(row.lineWidth);
        TextureImpl& leader = m_callout->GetLeaderTexture();
        const std::shared_ptr<IImage> picture = leader.GetWorkingImage();
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->GetWidth(), 1);
        ASSERT_EQ(picture->GetHeight(), row.texels);
        for (int y = 0; y < row.texels; ++y) {
            // Rows are either fully opaque white or zero in all four channels, with no blending at
            // the border.
            const bool opaque = y >= row.firstOpaque && y <= row.lastOpaque;
            EXPECT_EQ(picture->GetPixel(0, y), glm::vec4(opaque ? 1.0f : 0.0f)) << "texel " << y;
        }
        EXPECT_EQ(leader.GetRepeatParameter()->GetValue(), row.repeat);
        EXPECT_EQ(leader.GetOffsetParameter()->GetValue(), row.offset);
        EXPECT_EQ(leader.GetWrapXParameter()->GetValue(), 0);
        EXPECT_EQ(leader.GetWrapYParameter()->GetValue(), 1);
    }

    // Holding the shared pointer keeps this picture alive, so the comparison at the end cannot be
    // met by a new picture at the same address.
    const std::shared_ptr<IImage> kept = m_callout->GetLeaderTexture().GetWorkingImage();
    // With a zero offset the leader would be empty anyway, so the tip is moved away from the
    // label's centre first.
    m_callout->GetOffsetParameter()->SetValueNoUndo(glm::vec2(200.0f, 0.0f));
    // The leader is switched off before the width changes. In the other order the new width would
    // still produce a new texture.
    style->GetLeaderLineEnabledParameter()->SetValue(false);
    style->GetLineWidthParameter()->SetValue(7.0f);
    m_callout->SetRenderContext(nullptr, false);
    EXPECT_TRUE(m_callout->GetLeaderPositions().empty());
    EXPECT_EQ(m_callout->GetLeaderTexture().GetWorkingImage(), kept) << "a style without leader leaves it alone";
}

// Each SetRenderContext call prepares the geometry from the current offset and scale, here without
// a render context. Label and leader share the half-pixel units centred on the label.
TEST_F(CalloutNodeTest, PreparedGeometryHoldsTheLabelQuadAndTheLeaderFromTheOffset)
{
    MakeText(m_callout);
    m_callout->GetOffsetParameter()->SetValueNoUndo(glm::vec2(0.0f));
    m_callout->SetRenderContext(nullptr, false);
    EXPECT_TRUE(m_callout->GetLeaderPositions().empty()) << "the tip lies inside the label";

    // The label sits to the left of its point, so the leader runs from the label's right edge
    // towards positive x.
    m_callout->GetOffsetParameter()->SetValueNoUndo(glm::vec2(-300.0f, 0.0f));
    static_cast<ICalloutNode*>(m_callout)->GetScaleParameter()->SetValueNoUndo(1.5f);
    m_callout->SetRenderContext(nullptr, false);
    const glm::vec2 size = m_callout->GetContentSize();
    static_assert(sizeof(sVertex) == 24, "positions are 24 bytes with their normal");
    // The corners start at the top left and go clockwise. Texture coordinates map -1..1 to 0..1,
    // so the first corner gets (0, 1).
    const glm::vec2 corners[4] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    ASSERT_EQ(m_callout->GetLabelPositions().size(), 4u);
    ASSERT_EQ(m_callout->GetLabelTexCoords().size(), 4u);
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(m_callout->GetLabelPositions()[index].position, glm::vec3(size * corners[index], 0.0f));
        EXPECT_EQ(m_callout->GetLabelPositions()[index].normal, glm::vec3(0.0f, 0.0f, 1.0f));
        EXPECT_EQ(m_callout->GetLabelTexCoords()[index], (corners[index] + 1.0f) * 0.5f);
    }
    // The band ends 2 x scale inside the label's right edge, the tip lies 2 x offset away.
    const std::vector<sVertex>& leader = m_callout->GetLeaderPositions();
    ASSERT_EQ(leader.size(), 6u);
    ASSERT_EQ(m_callout->GetLeaderTexCoords().size(), 6u);
    // With scale 1.5 the band stops 2 x 1.5 = 3 units inside the edge, so it overlaps the label.
    EXPECT_FLOAT_EQ(leader[1].position.x, size.x - 3.0f);
    // The tip is at -2 x -300 = 600. The scale does not affect it.
    EXPECT_FLOAT_EQ(leader[4].position.x, 600.0f);
}

TEST_F(CalloutNodeTest, RemovingTheStyleFallsBackToDefaultAndUndoBringsItBack)
{
    CalloutStyleImpl* own = AppendStyle(QStringLiteral("Large"));
    own->GetFontSizeParameter()->SetValue(40.0f);
    MakeText(m_callout);
    // Choice 0 is the Default style and listed styles follow from 1, so the first one appended is
    // choice 1.
    m_callout->GetStyleParameter()->SetValue(1);
    ASSERT_EQ(m_callout->GetCurrentStyle(), own);
    const glm::vec2 ownSize = m_callout->GetLabelSize();

    m_styles.RemoveStyle(own);
    EXPECT_EQ(m_callout->GetCurrentStyle(), m_styles.GetDefaultStyle());
    // The style had a font size of 40, so its label was taller than one painted in the Default
    // style.
    EXPECT_LT(m_callout->GetLabelSize().y, ownSize.y) << "repainted in the Default style";

    // The removal is the newest command, so one undo restores it. The callout has to pick up the
    // same style object again and repaint to the same size.
    m_scene.GetUndoStack()->undo();
    EXPECT_EQ(m_callout->GetCurrentStyle(), own);
    EXPECT_EQ(m_callout->GetLabelSize(), ownSize);
}

// The first two callouts use Shared (choice 1) and the third uses Other (choice 2), so an edit to
// Shared must replace two pictures and leave the third object in place.
TEST_F(CalloutNodeTest, AStyleEditRepaintsExactlyTheCalloutsUsingIt)
{
    CalloutStyleImpl* shared = AppendStyle(QStringLiteral("Shared"));
    AppendStyle(QStringLiteral("Other"));
    CalloutNode* callouts[3] = {m_callout, AddCallout("Second"), AddCallout("Third")};
    const int choices[3] = {1, 1, 2};
    for (int index = 0; index < 3; ++index) {
        MakeText(callouts[index]);
        callouts[index]->GetStyleParameter()->SetValue(choices[index]);
    }
    // Taken after all the set-up, because choosing a type or a style can repaint a label as well.
    const IImage* before[3] = {Label(callouts[0]), Label(callouts[1]), Label(callouts[2])};

    shared->GetFontSizeParameter()->SetValue(30.0f);

    EXPECT_NE(Label(callouts[0]), before[0]);
    EXPECT_NE(Label(callouts[1]), before[1]);
    EXPECT_EQ(Label(callouts[2]), before[2]);
}

TEST_F(CalloutNodeTest, UsedFilesHoldThePictureUnlessTheCalloutIsText)
{
    QSet<QString> files;
    m_scene.GetRoot().CollectUsedFiles(files);
    // An image callout reports its picture's file name even when none has been set, which puts one
    // empty string in the set.
    EXPECT_EQ(files, QSet<QString>{QString()}) << "also an empty name";

    ITexture* picture = m_callout->GetImageParameter()->GetTexture();
    static_cast<FileNameParameterImpl*>(picture->GetFileNameParameter())
        ->SetValueNoUndo(QStringLiteral("/pictures/old.png"));
    // The picture keeps its file name when the callout becomes text, but the name no longer counts
    // as used.
    MakeText(m_callout);
    // The set still holds the empty name from the first call.
    files.clear();
    m_scene.GetRoot().CollectUsedFiles(files);
    EXPECT_TRUE(files.isEmpty());

    // Renaming covers the picture of a text callout too, although that picture is not collected,
    // so the name is still right if the callout shows it again.
    m_scene.GetRoot().UpdateFileNames({{QStringLiteral("/pictures/old.png"), QStringLiteral("/pictures/new.png")}});
    EXPECT_EQ(picture->GetFileNameParameter()->GetValue(), QStringLiteral("/pictures/new.png"));
}
