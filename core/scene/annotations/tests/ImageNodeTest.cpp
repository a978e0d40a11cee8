/*
 * Tests the image node, a picture laid over the view whose placement is given in percent of the
 * viewport and not by the plain node transform. The tests set placement parameters through the
 * IImageNode facet and read the effect back as notifications, a screen rectangle, hits or a state
 * map. A node needs a picture, and an UpdateScreenRect after its last placement change, before hit
 * tests and picking can be expected to find it. Every test builds its nodes in a document of its
 * own.
 */
#include "scene/Scene.h"
#include "scene/annotations/ImageNode.h"
#include "scene/parameters/IntegerParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/parameters/Vec2ParameterImpl.h"
#include "scene/parameters/Vec3ParameterImpl.h"

#include "GlmPrinters.h"
#include "NodeChanges.h"
#include "TestDocument.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IFileNameParameter.h"
#include "IImageManager.h"
#include "IIntegerParameter.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"
#include "IVec3Parameter.h"
#include "ParameterIds.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace {

const glm::vec2 Viewport(1000.0f, 500.0f);
// Has to stay the width of Viewport divided by its height, 1000 / 500, since the two are passed
// together.
constexpr float Aspect = 2.0f;

class ImageNodeTest : public ::testing::Test
{
protected:
    ImageNodeTest() : m_scene(m_document.GetSceneImpl()) {}

    // Creates the node under the given parent, or under the root when it is null. The qobject_cast
    // yields null if the scene made some other class for this type.
    ImageNode* AddImage(const char* name, Node* parent = nullptr)
    {
        Node& under = parent ? *parent : m_scene.GetRoot();
        return qobject_cast<ImageNode*>(under.CreateChildNode(QString::fromLatin1(name), SceneElementImageNode, true));
    }

    static void GivePicture(ImageNode& node, int width, int height)
    {
        // The picture is created in memory, so the tests need no file and can choose a size
        // freely.
        node.GetPictureTexture().SetImage(RunningImageManager()->CreateImage(width, height, IImage::RGBA,
                                                                             IImage::Byte));
    }

    // The node's own placement parameters, which the plain node's getters of the same names hide.
    static IImageNode& Facet(ImageNode& node) { return node; }

    TestDocument m_document;
    Scene& m_scene;
};

} // namespace

// Checks the identity of a node made by the scene: its class, the interfaces found by their ids,
// and two sets of getters with the same names that lead to different parameters.
TEST_F(ImageNodeTest, TheSceneMakesImageNodesThatAnswerTheirFacetAndKeepTheNodesOwnGetters)
{
    Node* made = m_scene.CreateNode(QStringLiteral("Logo"), SceneElementImageNode, false);
    ASSERT_TRUE(made);
    auto* node = qobject_cast<ImageNode*>(made);
    ASSERT_TRUE(node);
    // CreateNode returns a node without a parent, and hanging it under the root makes it part of
    // the document's tree.
    m_scene.GetRoot().AddChild(node, false);
    EXPECT_EQ(node->GetType(), SceneElementImageNode);
    EXPECT_FALSE(node->GetVisibilityParameter()->GetValue());
    // A qt_metacast returns a bare address. Comparing it with the static_cast proves that it
    // points at that very base of the node, which with several bases need not be where the node
    // itself starts.
    EXPECT_EQ(node->qt_metacast("com.mivo3.IImageNode"), static_cast<IImageNode*>(node));
    EXPECT_EQ(node->qt_metacast("ImageNodePlacement"), static_cast<ImageNodePlacement*>(node));
    EXPECT_EQ(node->qt_metacast("com.mivo3.ITapAction"), static_cast<ITapAction*>(node));
    // Starting from a QObject pointer forces the cast through the meta-object at run time, as code
    // that knows only the interface would do it.
    EXPECT_EQ(qobject_cast<IImageNode*>(static_cast<QObject*>(node)), static_cast<IImageNode*>(node));

    IImageNode& facet = Facet(*node);
    INode& plain = *node;
    EXPECT_EQ(static_cast<Vec2ParameterImpl*>(facet.GetPositionParameter())->GetId(), 100);
    EXPECT_EQ(static_cast<ScalarParameterImpl*>(facet.GetScaleParameter())->GetId(), 101);
    EXPECT_EQ(static_cast<Vec3ParameterImpl*>(plain.GetPositionParameter())->GetId(), ParameterIds::NodePosition);
    EXPECT_EQ(static_cast<Vec3ParameterImpl*>(plain.GetScaleParameter())->GetId(), ParameterIds::NodeScale);
    // Both getters return the same parameter object, so a file name set through the facet is the
    // one the texture uses.
    EXPECT_EQ(facet.GetFileNameParameter(), node->GetPictureTexture().GetFileNameParameter());
}

TEST_F(ImageNodeTest, ANewImageNodeHasTheDefaultPlacementAndHidesThePlainTransform)
{
    ImageNode* node = AddImage("Logo");
    IImageNode& facet = Facet(*node);
    INode& plain = *node;

    EXPECT_EQ(facet.GetFileNameParameter()->GetValue(), QString());
    // Position is in percent of the viewport, so (50, 50) is its middle.
    EXPECT_EQ(facet.GetPositionParameter()->GetValue(), glm::vec2(50.0f));
    EXPECT_EQ(facet.GetPositionParameter()->GetPrecision(), 2);
    IScalarParameter* scale = facet.GetScaleParameter();
    EXPECT_EQ(scale->GetValue(), 100.0f);
    EXPECT_EQ(scale->GetMin(), 0.01f);
    EXPECT_EQ(scale->GetMax(), 10000.0f);
    EXPECT_EQ(scale->GetPrecision(), 2);
    // Users see percent while the parameter stores a factor: 250 is kept as 2.5.
    scale->SetValueNoUndo(250.0f);
    EXPECT_EQ(static_cast<ScalarParameterImpl*>(scale)->GetInternalValue(), 2.5f);
    IScalarParameter* angle = facet.GetAngleParameter();
    EXPECT_EQ(angle->GetValue(), 0.0f);
    EXPECT_EQ(angle->GetMin(), -180.0f);
    EXPECT_EQ(angle->GetMax(), 180.0f);
    EXPECT_EQ(angle->GetPrecision(), 1);
    EXPECT_FALSE(facet.GetResizeWithViewportParameter()->GetValue());
    EXPECT_FALSE(facet.GetSendToBackParameter()->GetValue());
    EXPECT_EQ(facet.GetRenderingPriorityParameter()->GetValue(), 0);
    // The whole int range is allowed, so negative priorities are valid too and rank below the
    // default of 0.
    EXPECT_EQ(facet.GetRenderingPriorityParameter()->GetMin(), INT_MIN);
    EXPECT_EQ(facet.GetRenderingPriorityParameter()->GetMax(), INT_MAX);

    EXPECT_FALSE(plain.GetPositionParameter()->IsVisible());
    EXPECT_FALSE(plain.GetRotationParameter()->IsVisible());
    EXPECT_FALSE(plain.GetScaleParameter()->IsVisible());
    EXPECT_TRUE(facet.GetPositionParameter()->IsVisible());
    // The tap action shows only its type until one is chosen.
    EXPECT_TRUE(node->GetActionTypeParameter()->IsVisible());
    EXPECT_FALSE(node->GetUrlParameter()->IsVisible());
}

// Edits that can move or resize the picture are announced as a transform change, while its
// layering and the tap action raise no node change at all.
TEST_F(ImageNodeTest, PlacementEditsNotifyAPlacementChangeAndTheRestAsAnyNode)
{
    ImageNode* node = AddImage("Logo");
    IImageNode& facet = Facet(*node);
    struct Row
    {
        const char* name;
        std::function<void()> edit;
        // The exact list of changes in order, so a doubled or additional notification fails the
        // row as well.
        std::vector<int> expected;
    };
    // The edits build on each other on one node, so each row sets a value that differs from the
    // current one. A picture file that does not exist still counts as a placement change.
    const Row rows[] = {
        {"picture file",
         [&] { facet.GetFileNameParameter()->SetValue(QStringLiteral("missing.png")); },
         {NodeChangedTransform}},
        {"position", [&] { facet.GetPositionParameter()->SetValue(glm::vec2(10.0f, 20.0f)); }, {NodeChangedTransform}},
        {"scale", [&] { facet.GetScaleParameter()->SetValue(50.0f); }, {NodeChangedTransform}},
        {"angle", [&] { facet.GetAngleParameter()->SetValue(45.0f); }, {NodeChangedTransform}},
        {"resize", [&] { facet.GetResizeWithViewportParameter()->SetValue(true); }, {NodeChangedTransform}},
        {"send to back", [&] { facet.GetSendToBackParameter()->SetValue(true); }, {}},
        {"priority", [&] { facet.GetRenderingPriorityParameter()->SetValue(4); }, {}},
        {"name", [&] { node->GetNameParameter()->SetValue(QStringLiteral("Mark")); }, {NodeChangedName}},
        {"visibility", [&] { node->GetVisibilityParameter()->SetValue(false); }, {NodeChangedVisibility}},
        {"tap action", [&] { node->GetActionTypeParameter()->SetValue(TapActionLink); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new spy for every row leaves out the notifications of the rows before.
        QSignalSpy changes(&m_scene, &IScene::nodeChanged);
        row.edit();
        EXPECT_EQ(NodeChanges(changes, node), row.expected);
    }
    // The last row chose the link action, and that makes the address field appear.
    EXPECT_TRUE(node->GetUrlParameter()->IsVisible());
}

// Without a picture the size is zero, and even the middle of the view, where the node would sit by
// default, must not hit.
TEST_F(ImageNodeTest, WithoutAPictureNothingIsPlacedOrHit)
{
    ImageNode* node = AddImage("Logo");
    EXPECT_FALSE(node->UpdateScreenRect(Viewport, Aspect));
    EXPECT_EQ(node->GetPictureSize(Viewport), glm::vec2(0.0f));
    EXPECT_FALSE(node->HitTest(glm::vec2(0.0f)));
    ISceneElement* chosen = nullptr;
    int priority = INT_MIN;
    // An arbitrary starting distance. Finding it unchanged after the pick shows that a miss leaves
    // the caller's values alone.
    float best = 5.0f;
    m_scene.GetRoot().PickAtScreenPoint(glm::vec2(0.0f), chosen, &priority, &best, false);
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(best, 5.0f);
}

TEST_F(ImageNodeTest, APaddedPictureIsPlacedAtItsOwnSize)
{
    ImageNode* node = AddImage("Logo");
    GivePicture(*node, 300, 200);
    // The working image is enlarged to powers of two, 300 to 512 and 200 to 256. The placement has
    // to go on using the original size, or the picture would be shown too large and with the wrong
    // aspect.
    ASSERT_EQ(node->GetPictureTexture().GetWorkingImage()->GetWidth(), 512);
    ASSERT_EQ(node->GetPictureTexture().GetWorkingImage()->GetHeight(), 256);

    EXPECT_EQ(node->GetPictureSize(Viewport), glm::vec2(300.0f, 200.0f));
    ASSERT_TRUE(node->UpdateScreenRect(Viewport, Aspect));
    // The unit quad's corners, in pixels of the 1000 x 500 viewport.
    const glm::vec4 low = node->GetPictureMatrix() * glm::vec4(-1.0f, -1.0f, 0.0f, 1.0f);
    const glm::vec4 high = node->GetPictureMatrix() * glm::vec4(1.0f, 1.0f, 0.0f, 1.0f);
    // Clip space is 2 units across, hence the half. The corners lie 0.6 by 0.8 apart, which gives
    // 0.6 * 0.5 * 1000 = 300 and 0.8 * 0.5 * 500 = 200 pixels.
    EXPECT_EQ((glm::vec2(high) - glm::vec2(low)) * 0.5f * Viewport, glm::vec2(300.0f, 200.0f));

    // Fitted to the frame and then scaled: the picture's own size still sets the aspect.
    Facet(*node).GetResizeWithViewportParameter()->SetValue(true);
    Facet(*node).GetScaleParameter()->SetValue(50.0f);
    // Height is the limit when 300 x 200 is fitted into 1000 x 400: the factor is 2, which gives
    // 600 x 400, and the scale of 50 percent brings it back to 300 x 200.
    EXPECT_EQ(node->GetPictureSize(glm::vec2(1000.0f, 400.0f)), glm::vec2(300.0f, 200.0f));
}

TEST_F(ImageNodeTest, OnlyPointsStrictlyInsideAVisiblePictureHit)
{
    Node* holder = qobject_cast<Node*>(m_scene.GetRoot().CreateChildNode("Holder", SceneElementNode, true));
    ImageNode* node = AddImage("Logo", holder);
    GivePicture(*node, 200, 100);
    ASSERT_TRUE(node->UpdateScreenRect(Viewport, Aspect));
    // 200 x 100 pixels in the middle of 1000 x 500: clip x and y within +-0.2.
    EXPECT_TRUE(node->HitTest(glm::vec2(0.19f, -0.19f)));
    EXPECT_FALSE(node->HitTest(glm::vec2(0.21f, 0.0f)));
    EXPECT_FALSE(node->HitTest(glm::vec2(0.0f, -0.21f)));

    holder->GetVisibilityParameter()->SetValue(false);
    // Hiding the parent is enough, although the node's own flag is still set and its screen
    // rectangle has not been updated since.
    EXPECT_FALSE(node->HitTest(glm::vec2(0.0f)));
}

// Picks a point that both images cover, so only priority, pass and order of testing can decide
// between them.
TEST_F(ImageNodeTest, PickingTakesTheHigherPriorityAndOnATieTheOneTestedLast)
{
    ImageNode* first = AddImage("First");
    ImageNode* second = AddImage("Second");
    for (ImageNode* node : {first, second})
        GivePicture(*node, 200, 100);
    struct sImage
    {
        int priority;
        bool back;
    };
    struct Row
    {
        const char* name;
        sImage first;
        sImage second;
        // Chooses which images take part: those sent to the back when true, the others when false.
        // Priority counts only within that group, so a back image with 5 loses the front pass to
        // one with 0.
        bool backPass;
        ImageNode* expected;
    };
    const Row rows[] = {
        {"a tie goes to the one tested last", {0, false}, {0, false}, false, second},
        {"higher priority first", {3, false}, {1, false}, false, first},
        {"higher priority last", {-2, false}, {-1, false}, false, second},
        {"a back image only in the back pass", {5, true}, {0, false}, false, second},
        {"the back pass passes over front images", {5, true}, {9, false}, true, first},
        {"neither in the back pass", {0, false}, {0, false}, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& [node, image] : {std::make_pair(first, row.first), std::make_pair(second, row.second)}) {
            Facet(*node).GetRenderingPriorityParameter()->SetValue(image.priority);
            Facet(*node).GetSendToBackParameter()->SetValue(image.back);
            // Both nodes are placed again after the edits, so each row picks against rectangles
            // that are up to date.
            ASSERT_TRUE(node->UpdateScreenRect(Viewport, Aspect));
        }
        ISceneElement* chosen = nullptr;
        // Starts at the lowest int so that images with negative priorities, like -2 and -1 above,
        // can still be chosen.
        int priority = INT_MIN;
        float best = 5.0f;
        m_scene.GetRoot().PickAtScreenPoint(glm::vec2(0.05f, 0.05f), chosen, &priority, &best, row.backPass);
        EXPECT_EQ(chosen, static_cast<ISceneElement*>(row.expected));
        if (row.expected) {
            EXPECT_EQ(priority, Facet(*row.expected).GetRenderingPriorityParameter()->GetValue());
            // A hit replaces the starting distance of 5 with -1, which no surface in front of the
            // eye can undercut with its positive distance.
            EXPECT_EQ(best, -1.0f);
        }
    }
}

TEST_F(ImageNodeTest, StatesCarryThePlacementInTheViewsCoordinates)
{
    ImageNode* node = AddImage("Logo");
    IImageNode& facet = Facet(*node);
    facet.GetPositionParameter()->SetValue(glm::vec2(25.0f, 75.0f));
    facet.GetAngleParameter()->SetValue(30.0f);
    facet.GetScaleParameter()->SetValue(200.0f);
    const QVariantMap state = node->GetState(false);
    EXPECT_EQ(state.value("f"), QVariant(1));
    // Percent becomes clip coordinates with y pointing up: x is 25 / 50 - 1 = -0.5 and y is 1 - 75
    // / 50 = -0.5.
    EXPECT_EQ(state.value("p"), QVariant(QVariantList{-0.5f, -0.5f, 0.0f}));
    EXPECT_EQ(state.value("r"), QVariant(QVariantList{0.0f, 0.0f, 30.0f}));
    // The single scale of 200 percent is written as the factor 2 on all three axes, in the form of
    // a plain node's scale.
    EXPECT_EQ(state.value("s"), QVariant(QVariantList{2.0f, 2.0f, 2.0f}));

    ImageNode* other = AddImage("Other");
    IImageNode& copy = Facet(*other);
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);
    other->SetState(state, NodeStateApplyTransforms);
    EXPECT_EQ(copy.GetPositionParameter()->GetValue(), glm::vec2(25.0f, 75.0f));
    EXPECT_EQ(copy.GetAngleParameter()->GetValue(), 30.0f);
    EXPECT_EQ(copy.GetScaleParameter()->GetValue(), 200.0f);
    // Position, angle and scale all change, but the state is announced as one transform change.
    EXPECT_EQ(NodeChanges(changes, other), std::vector<int>{NodeChangedTransform});

    // A key without three numbers keeps its part; the visibility waits for its own flag.
    changes.clear();
    // The position has just two numbers and is skipped, the angle comes from the third number of
    // the rotation, and the scale key is absent, so the scale is left out.
    other->SetState({{"p", QVariantList{0.5f, 0.5f}}, {"r", QVariantList{0.0f, 0.0f, -90.0f}}, {"f", 0}},
                    NodeStateApplyTransforms);
    EXPECT_EQ(copy.GetPositionParameter()->GetValue(), glm::vec2(25.0f, 75.0f));
    EXPECT_EQ(copy.GetAngleParameter()->GetValue(), -90.0f);
    EXPECT_TRUE(other->GetVisibilityParameter()->GetValue());

    changes.clear();
    // The reverse case: the position is complete this time but stays unread, because only the
    // visibility flag is passed.
    other->SetState({{"f", 0}, {"p", QVariantList{0.5f, 0.5f, 0.0f}}}, NodeStateApplyVisibility);
    EXPECT_FALSE(other->GetVisibilityParameter()->GetValue());
    EXPECT_EQ(copy.GetPositionParameter()->GetValue(), glm::vec2(25.0f, 75.0f));
    EXPECT_EQ(NodeChanges(changes, other), std::vector<int>{NodeChangedVisibility});
    EXPECT_EQ(other->GetState(false).value("f"), QVariant(0));
}

TEST_F(ImageNodeTest, ThePictureFileIsCollectedAlsoWhenEmptyAndFollowsRenames)
{
    ImageNode* node = AddImage("Logo");
    QSet<QString> files;
    m_scene.GetRoot().CollectUsedFiles(files);
    // A node without a picture file still adds its empty name, so whoever reads the set has to
    // expect an empty string in it.
    EXPECT_EQ(files, QSet<QString>{QString()});

    Facet(*node).GetFileNameParameter()->SetValue(QStringLiteral("/pictures/a.png"));
    files.clear();
    m_scene.GetRoot().CollectUsedFiles(files);
    EXPECT_EQ(files, QSet<QString>{QStringLiteral("/pictures/a.png")});
    // The map leads from old names to new ones. The entry replaces the whole path, so the
    // parameter ends up with the bare new name and without the old folder.
    m_scene.GetRoot().UpdateFileNames({{QStringLiteral("/pictures/a.png"), QStringLiteral("a-1.png")}});
    EXPECT_EQ(Facet(*node).GetFileNameParameter()->GetValue(), QStringLiteral("a-1.png"));
}
