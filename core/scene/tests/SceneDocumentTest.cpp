/*
 * Checks the scene as a document: the values and limits its parameters start with, how ids are
 * issued, how the selection changes, and what clearing and finishing a load do to the tree, the
 * camera and the environment. The expected start values sit in one table, and the first test walks
 * it to compare each parameter with its row. Later tests change the state first and then check
 * what is reset and what survives. Several also check the undo stack, because setup and loading
 * must leave no steps on it while user edits do.
 */
#include "scene/animation/AnimationImpl.h"
#include "scene/animation/AnimationManager.h"
#include "scene/camera/Camera.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/parameters/BooleanParameterImpl.h"
#include "scene/parameters/ColorParameterImpl.h"
#include "scene/parameters/EnumParameterImpl.h"
#include "scene/parameters/ScalarParameterImpl.h"
#include "scene/Scene.h"
#include "scene/snapshots/SnapshotEnumParamImpl.h"
#include "scene/parameters/StringParameterImpl.h"

#include "CameraTestSupport.h"
#include "EmbreeTestScene.h"
#include "GlmPrinters.h"
#include "LogCapture.h"
#include "ProbeNode.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include "IAnimation.h"
#include "IBooleanParameter.h"
#include "IColorParameter.h"
#include "IEnumParameter.h"
#include "IMaterialManager.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "ParameterIds.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Each test gets a new document, so changed parameters, registered ids and undo steps don't carry
// over from one test to another.
class SceneDocument : public ::testing::Test
{
protected:
    SceneDocument() : m_scene(m_document.GetSceneImpl()) {}

    // Declared before the reference, which the constructor takes from it.
    TestDocument m_document;
    Scene& m_scene;
};

// Selects which checks the first test makes on a table row, and with them the interface the
// parameter is cast to.
enum class eKind
{
    String,
    Enum,
    Color,
    Scalar,
    Boolean,
    SnapshotChoice,
};

// One document parameter: how it is reached, and what it is at construction.
struct sParameterRow
{
    int id;
    // Goes through the getter of ISceneProperties, so a getter that returns the wrong parameter
    // shows up as a wrong id.
    std::function<IParameter*(ISceneProperties&)> get;
    eKind kind;
    float value = 0.0f; // scalar value, Boolean (0 or 1), enum index or grey level
    // The limits, decimals and scale are compared for scalar rows only; the other kinds keep these
    // defaults.
    float min = 0.0f;
    float max = 0.0f;
    int decimals = 0;
    // What a shown value of 1 is internally: with 0.01 a shown 50 stands for 0.5.
    float scale = 1.0f;
};

// Tries the concrete classes one after another, as the id is read from them and not from
// IParameter. A null pointer fails every cast and gives -1, as does any other class.
int IdOf(IParameter* parameter)
{
    if (auto* p = dynamic_cast<StringParameterImpl*>(parameter))
        return p->GetId();
    if (auto* p = dynamic_cast<EnumParameterImpl*>(parameter))
        return p->GetId();
    if (auto* p = dynamic_cast<ColorParameterImpl*>(parameter))
        return p->GetId();
    if (auto* p = dynamic_cast<ScalarParameterImpl*>(parameter))
        return p->GetId();
    if (auto* p = dynamic_cast<BooleanParameterImpl*>(parameter))
        return p->GetId();
    if (auto* p = dynamic_cast<SnapshotEnumParamImpl*>(parameter))
        return p->GetId();
    return -1;
}

// In the order of ISceneProperties, which is not id order past 13.
const std::vector<sParameterRow>& DocumentParameters()
{
    using P = ISceneProperties;
    namespace Ids = ParameterIds;
    // clang-format off
    static const std::vector<sParameterRow> rows = {
        {Ids::SceneBackgroundMode, [](P& p) { return p.GetBackgroundModeParameter(); },
         eKind::Enum, BackgroundRadialGradient},
        {Ids::SceneBackgroundColor, [](P& p) { return p.GetBackgroundColorParameter(); },
         eKind::Color, 1},
        {Ids::SceneBackgroundColor2, [](P& p) { return p.GetBackgroundColor2Parameter(); },
         eKind::Color, 0.5f},
        {Ids::SceneBackgroundBlur, [](P& p) { return p.GetBackgroundBlurParameter(); },
         eKind::Scalar, 0, 0, 100, 1, 0.01f},
        {Ids::SceneEnvironmentColor, [](P& p) { return p.GetEnvironmentColorParameter(); },
         eKind::Color, 1},
        {Ids::SceneEnvironmentIntensity, [](P& p) { return p.GetEnvironmentIntensityParameter(); },
         eKind::Scalar, 100, 0, 1000, 1, 0.01f},
        {Ids::SceneEnvironmentSize, [](P& p) { return p.GetEnvironmentSizeParameter(); },
         eKind::Scalar, 100, 0, FLT_MAX, 1, 1},
        {Ids::SceneEnvironmentBlur, [](P& p) { return p.GetEnvironmentBlurParameter(); },
         eKind::Scalar, 0, 0, 100, 1, 0.01f},
        {Ids::SceneEnvironmentVerticalOffset, [](P& p) { return p.GetEnvironmentVerticalOffsetParameter(); },
         eKind::Scalar, 0, -100, 100, 2, 0.01f},
        {Ids::SceneEnvironmentHorizontalRotation, [](P& p) { return p.GetEnvironmentHorizontalRotationParameter(); },
         eKind::Scalar, 0, -360, 360, 1, 1},
        {Ids::SceneEnvironmentVerticalRotation, [](P& p) { return p.GetEnvironmentVerticalRotationParameter(); },
         eKind::Scalar, 0, -180, 180, 1, 1},
        {Ids::SceneViewportMode, [](P& p) { return p.GetViewportModeParameter(); },
         eKind::Enum, ViewportMaxDimension},
        {Ids::SceneFloorEnabled, [](P& p) { return p.GetFloorEnabledParameter(); },
         eKind::Boolean, 1},
        {Ids::SceneFloorObstacle, [](P& p) { return p.GetFloorObstacleParameter(); },
         eKind::Boolean, 1},
        {Ids::SceneBackgroundFloorEnabled, [](P& p) { return p.GetBackgroundFloorEnabledParameter(); },
         eKind::Boolean, 0},
        {Ids::SceneBackgroundFloorScale, [](P& p) { return p.GetBackgroundFloorScaleParameter(); },
         eKind::Scalar, 10, 1, 50, 2, 0.01f},
        {Ids::SceneShadowLevel, [](P& p) { return p.GetShadowLevelParameter(); },
         eKind::Scalar, 100, 0, 100, 1, 0.01f},
        {Ids::SceneLightmapEnabled, [](P& p) { return p.GetLightmapEnabledParameter(); },
         eKind::Boolean, 1},
        {Ids::SceneGlowEnabled, [](P& p) { return p.GetGlowEnabledParameter(); },
         eKind::Boolean, 1},
        {Ids::SceneGlowLevel, [](P& p) { return p.GetGlowLevelParameter(); },
         eKind::Scalar, 100, 0, 1000, 1, 0.01f},
        {Ids::SceneGlowThreshold, [](P& p) { return p.GetGlowThresholdParameter(); },
         eKind::Scalar, 100, 0, 100, 1, 0.01f},
        {Ids::SceneStartSnapshot, [](P& p) { return p.GetStartSnapshotParameter(); },
         eKind::SnapshotChoice, 0},
        {Ids::SceneSnapshotDelay, [](P& p) { return p.GetSnapshotDelayParameter(); },
         eKind::Scalar, 0, 0, FLT_MAX, 3, 1},
        {Ids::SceneAnimationEnabled, [](P& p) { return p.GetAnimationEnabledParameter(); },
         eKind::Boolean, 0},
        {Ids::SceneAnimationLooped, [](P& p) { return p.GetAnimationLoopedParameter(); },
         eKind::Boolean, 1},
        {Ids::SceneCanSetAnimationKeyframe, [](P& p) { return p.GetCanSetAnimationKeyframeParameter(); },
         eKind::Boolean, 0},
        {Ids::SceneCanDeleteAnimationKeyframe, [](P& p) { return p.GetCanDeleteAnimationKeyframeParameter(); },
         eKind::Boolean, 0},
    };
    // clang-format on
    return rows;
}

// Lists the texts by index, so a comparison also fixes their order, which matters because an enum
// parameter's value is such an index.
QStringList OptionTexts(IEnumParameter* parameter)
{
    QStringList texts;
    for (int index = 0; index < parameter->GetCount(); ++index)
        texts << parameter->GetItemText(index);
    return texts;
}

} // namespace

// The name is checked by itself because the table has no row for it; all other parameters go
// through the table.
TEST_F(SceneDocument, NewSceneHasItsDocumentParametersAndAnEmptyTree)
{
    IStringParameter* name = m_scene.GetNameParameter();
    EXPECT_EQ(IdOf(name), ParameterIds::SceneName);
    EXPECT_EQ(name->GetValue(), QString());

    std::set<int> ids{ParameterIds::SceneName};
    for (const sParameterRow& row : DocumentParameters()) {
        SCOPED_TRACE(row.id);
        IParameter* parameter = row.get(*m_scene.GetProperties());
        // Stops the test on a null parameter, since the lines below dereference it.
        ASSERT_TRUE(parameter);
        EXPECT_EQ(IdOf(parameter), row.id);
        // The radial gradient has no blur, and the floor of the background needs another mode.
        const std::set<int> disabled{ParameterIds::SceneBackgroundBlur, ParameterIds::SceneBackgroundFloorEnabled,
                                     ParameterIds::SceneBackgroundFloorScale};
        // The three listed ids must start disabled and all the others enabled.
        EXPECT_EQ(parameter->IsEnabled(), disabled.count(row.id) == 0);
        EXPECT_TRUE(parameter->IsVisible());
        ids.insert(row.id);
        switch (row.kind) {
        case eKind::Enum:
            EXPECT_EQ(static_cast<IEnumParameter*>(parameter)->GetValue(), int(row.value));
            break;
        case eKind::Color:
            // A grey level fills red, green and blue, with alpha always 1: 0.5 becomes (0.5, 0.5,
            // 0.5, 1).
            EXPECT_EQ(static_cast<IColorParameter*>(parameter)->GetValue(), glm::vec4(glm::vec3(row.value), 1.0f));
            break;
        case eKind::Boolean:
            EXPECT_EQ(static_cast<IBooleanParameter*>(parameter)->GetValue(), row.value != 0.0f);
            break;
        case eKind::Scalar: {
            auto* scalar = static_cast<ScalarParameterImpl*>(parameter);
            EXPECT_EQ(scalar->GetValue(), row.value);
            EXPECT_EQ(scalar->GetMin(), row.min);
            EXPECT_EQ(scalar->GetMax(), row.max);
            EXPECT_EQ(scalar->GetPrecision(), row.decimals);
            // Converting 1 gives the scale factor itself.
            EXPECT_EQ(scalar->ToInternalValue(1.0f), row.scale);
            break;
        }
        case eKind::SnapshotChoice:
            // Without snapshots the choice still has one entry, with an empty text.
            EXPECT_EQ(static_cast<IEnumParameter*>(parameter)->GetCount(), 1);
            EXPECT_EQ(static_cast<IEnumParameter*>(parameter)->GetItemText(0), QString());
            break;
        case eKind::String:
            break;
        }
    }
    // The 27 table rows and the name make 28. Because this is a set, two parameters sharing an id
    // would make it smaller.
    EXPECT_EQ(ids.size(), 28u);
    EXPECT_EQ(ids.count(14), 0u) << "no scene parameter has 14";

    EXPECT_EQ(OptionTexts(m_scene.GetBackgroundModeParameter()),
              (QStringList{"Environment", "Transparent", "Plain background", "Spherical background", "Radial gradient",
                           "Vertical gradient", "Horizontal gradient"}));
    EXPECT_EQ(OptionTexts(m_scene.GetViewportModeParameter()),
              (QStringList{"Max dimension (like in preview)", "Min dimension", "Height (like in Mivo 1)", "Width"}));
    // Ties the constants to the texts: each constant, used as an index, has to find its own label.
    EXPECT_EQ(m_scene.GetBackgroundModeParameter()->GetItemText(BackgroundHorizontalGradient),
              QStringLiteral("Horizontal gradient"));
    EXPECT_EQ(m_scene.GetViewportModeParameter()->GetItemText(ViewportWidth), QStringLiteral("Width"));

    INode* root = m_scene.GetRootNode();
    EXPECT_EQ(root->GetName(), QStringLiteral("Root"));
    EXPECT_EQ(root->GetChildCount(SceneElementAll), 0u);
    EXPECT_EQ(root->GetParent(SceneElementAll), nullptr);
    // Setting up the defaults must not leave anything to undo.
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
    EXPECT_EQ(m_scene.GetCamera(), &m_scene.GetCameraImpl());
    EXPECT_TRUE(m_scene.GetSelection().empty());
}

// An ordinary parameter edit adds an undo step. The four animation flags take effect without one,
// though each still takes a scene lock.
TEST_F(SceneDocument, DocumentEditsAreUndoableButTheAnimationFlagsApplyAtOnce)
{
    m_scene.GetGlowLevelParameter()->SetValue(50.0f);
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 1);

    // Created after the glow edit, so it counts only the locks of the four flags, one each.
    QSignalSpy locks(&m_scene, &Scene::sceneLock);
    for (IBooleanParameter* flag :
         {m_scene.GetAnimationEnabledParameter(), m_scene.GetAnimationLoopedParameter(),
          m_scene.GetCanSetAnimationKeyframeParameter(), m_scene.GetCanDeleteAnimationKeyframeParameter()}) {
        // Flips whatever value is there, because the loop flag starts as true and the others as
        // false.
        const bool before = flag->GetValue();
        flag->SetValue(!before);
        EXPECT_EQ(flag->GetValue(), !before);
    }
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 1);
    EXPECT_EQ(locks.count(), 4);
}

// A kind that is no node, or no kind at all, gives null instead of an object.
TEST_F(SceneDocument, OnlyNodeKindsThatExistAreCreated)
{
    EXPECT_EQ(m_scene.CreateNode(QStringLiteral("g"), SceneElementGeometry, true), nullptr);
    EXPECT_EQ(m_scene.CreateNode(QStringLiteral("none"), eSceneElementType(0), true), nullptr);

    // The new node has no parent and isn't added to the tree, so the caller owns it. The last
    // argument sets its visibility.
    std::unique_ptr<Node> node(m_scene.CreateNode(QStringLiteral("group"), SceneElementNode, false));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetName(), QStringLiteral("group"));
    EXPECT_FALSE(node->GetVisibilityParameter()->GetValue());
    EXPECT_EQ(node->GetParent(SceneElementAll), nullptr);
    EXPECT_EQ(m_scene.GetRootNode()->GetChildCount(SceneElementAll), 0u);
}

TEST_F(SceneDocument, UniqueIdsAreDrawnAgainOnACollision)
{
    const QRegularExpression eightHexDigits(QStringLiteral("^[0-9a-f]{8}$"));
    // Checks the form of an id from the scene's own source, before a fixed list replaces that
    // source.
    EXPECT_TRUE(eightHexDigits.match(m_scene.CreateUniqueId()).hasMatch());

    // The first call takes "0000abcd". The second draws it again, then "00000001", which has been
    // registered by hand, and only then the free "0000beef". The two calls use up all four draws.
    QStringList draws{"0000abcd", "0000abcd", "00000001", "0000beef"};
    m_scene.SetIdSource([&draws] { return draws.takeFirst(); });
    m_scene.RegisterElementId(QStringLiteral("00000001"));
    EXPECT_EQ(m_scene.CreateUniqueId(), QStringLiteral("0000abcd"));
    EXPECT_EQ(m_scene.CreateUniqueId(), QStringLiteral("0000beef"));
    EXPECT_TRUE(draws.isEmpty());
}

// An id set from outside counts as taken, whether it is set on a node, a geometry or an animation.
TEST_F(SceneDocument, IdsTheReaderAssignsAreNeverIssuedAgain)
{
    auto* mesh =
        static_cast<MeshNode*>(m_scene.GetRoot().CreateChildNode(QStringLiteral("mesh"), SceneElementMeshNode, true));
    auto* geometry = static_cast<Geometry*>(mesh->AddGeometry(nullptr));
    auto* animation = static_cast<AnimationImpl*>(m_scene.GetAnimationManagerImpl().CreateAnimation(0.0f, 10.0f));

    // The elements are created before the fixed source is installed, so any ids drawn for them
    // don't use up the list below.
    mesh->SetId(QStringLiteral("0000aaaa"));
    geometry->SetId(QStringLiteral("0000bbbb"));
    animation->SetId(QStringLiteral("0000cccc"));
    EXPECT_EQ(geometry->GetId(), QStringLiteral("0000bbbb"));
    EXPECT_EQ(animation->GetId(), QStringLiteral("0000cccc"));

    // The first three draws collide with the ids just set, so a single call has to go on to the
    // fourth.
    QStringList draws{"0000aaaa", "0000bbbb", "0000cccc", "0000dddd"};
    m_scene.SetIdSource([&draws] { return draws.takeFirst(); });
    EXPECT_EQ(m_scene.CreateUniqueId(), QStringLiteral("0000dddd"));
}

TEST_F(SceneDocument, FinishLoadingSizesTheEnvironmentByTheContent)
{
    // Without content there is nothing to measure, and the size keeps its default of 100.
    m_scene.FinishLoading(true, true);
    EXPECT_EQ(m_scene.GetEnvironmentSizeParameter()->GetValue(), 100.0f);

    auto* content = new ProbeNode(QStringLiteral("content"), &m_scene);
    // The diagonal is the root of 100 + 400 + 400, which is 30; the adjusted size expected below
    // is five times that, 150.
    content->SetContent(glm::vec3(0.0f), glm::vec3(10.0f, 20.0f, 20.0f)); // diagonal 30
    m_scene.GetRoot().AddChild(content, false);
    // With the first argument false the size stays as it is, even though there is content now.
    m_scene.FinishLoading(false, true);
    EXPECT_EQ(m_scene.GetEnvironmentSizeParameter()->GetValue(), 100.0f);
    m_scene.FinishLoading(true, true);
    EXPECT_FLOAT_EQ(m_scene.GetEnvironmentSizeParameter()->GetValue(), 150.0f);
    // Adjusting the size while loading must not become a step the user could undo.
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
}

TEST_F(SceneDocument, EnvironmentMatrixTurnsThenLowers)
{
    // The values are those shown to the user: degrees for the rotations, and for the offset a
    // number that is scaled by 0.01.
    m_scene.GetEnvironmentHorizontalRotationParameter()->SetValueNoUndo(90.0f);
    m_scene.GetEnvironmentVerticalRotationParameter()->SetValueNoUndo(0.0f);
    m_scene.GetEnvironmentVerticalOffsetParameter()->SetValueNoUndo(50.0f);
    const glm::mat4 matrix = m_scene.GetEnvironmentMatrix();
    // Written column by column, as glm stores it. The first two columns turn x onto y and y onto
    // -x, a quarter turn about z. The last one is the translation: an offset of 50 becomes 0.5 and
    // lowers the environment along z.
    const glm::vec4 expected[4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, -0.5f, 1}};
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(column);
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(matrix[column][row], expected[column][row], 1e-6f);
    }
}

TEST_F(SceneDocument, EmbreeErrorsAreLoggedWithTheirCodeName)
{
    LogCapture log;
    // Calls the callback directly, with the scene as its user pointer, so no real Embree failure
    // has to be provoked.
    EmbreeErrorCallback(&m_scene, RTC_ERROR_OUT_OF_MEMORY, "msg");
    // Embree hands over a C string; a null one must still give a complete line, with nothing after
    // the colon.
    EmbreeErrorCallback(&m_scene, RTC_ERROR_INVALID_OPERATION, nullptr);
    EXPECT_EQ(log.Captured(),
              (QStringList{"ERROR Embree (out of memory) error: msg", "ERROR Embree (invalid operation) error: "}));
}

TEST_F(SceneDocument, PreviewNeedsARendererAndAlwaysHasASize)
{
    // No renderer is set up in this test, so the result is a null image.
    EXPECT_TRUE(m_scene.RenderPreviewImage().isNull());

    struct Row
    {
        const char* name;
        float aspect;
        QSize expected;
    };
    // The aspect is width over height, and each size is the largest that fits into 200 by 150. At
    // 2.0 the width is the limit, giving 200 by 100; at 0.5 the height is, giving 75 by 150.
    const Row rows[] = {
        {"Square", 1.0f, QSize(150, 150)},
        {"Wide", 2.0f, QSize(200, 100)},
        {"Tall", 0.5f, QSize(75, 150)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Scene::PreviewImageSize(row.aspect), row.expected);
    }
    // These aspects have no meaningful size, and NaN also fails every comparison. All that is
    // asked is at least one pixel each way, so that an image can still be created.
    for (float aspect :
         {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(aspect);
        const QSize size = Scene::PreviewImageSize(aspect);
        EXPECT_GE(size.width(), 1);
        EXPECT_GE(size.height(), 1);
    }
}

// The selection goes from {a} to {a, b}, then to {b} as the toggle takes a out, then to empty, and
// the unknown operation leaves it empty.
TEST_F(SceneDocument, SelectionOperationsReplaceAddRemoveAndToggle)
{
    Node& root = m_scene.GetRoot();
    ISceneElement* a = root.CreateChildNode(QStringLiteral("a"), SceneElementNode, true);
    ISceneElement* b = root.CreateChildNode(QStringLiteral("b"), SceneElementNode, true);
    QSignalSpy changed(&m_scene, &IScene::selectionChanged);
    QSignalSpy keyframes(&m_scene, &IScene::keyframesChanged);

    m_scene.SetSelection({a}, SelectionReplace);
    m_scene.SetSelection({b}, SelectionAdd);
    EXPECT_EQ(m_scene.GetSelection(), (std::set<ISceneElement*>{a, b}));
    m_scene.SetSelection({a}, SelectionToggle);
    EXPECT_EQ(m_scene.GetSelection(), (std::set<ISceneElement*>{b}));
    m_scene.SetSelection({b}, SelectionRemove);
    m_scene.SetSelection({a}, 7); // no operation: the selection stays
    EXPECT_TRUE(m_scene.GetSelection().empty());
    // Five calls give five signals, so even the call that changes nothing is announced.
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(keyframes.count(), 5);

    m_scene.SetSelection({a, b}, SelectionReplace);
    // The selection holds nodes and geometries together; these getters split it by kind.
    EXPECT_EQ(m_scene.GetSelectedNodes().size(), 2u);
    EXPECT_TRUE(m_scene.GetSelectedGeometries().empty());
    EXPECT_TRUE(m_scene.IsSelected(a));
}

// Puts the document into a used state in every respect checked below, so that Clear has something
// to undo in each.
TEST_F(SceneDocument, ClearEmptiesHistorySelectionAndTreeAndRestoresTheDefaults)
{
    Node& root = m_scene.GetRoot();
    INode* child = root.CreateChildNode(QStringLiteral("child"), SceneElementNode, true);
    child->CreateChildNode(QStringLiteral("grandchild"), SceneElementNode, true);
    // Has to be attached while the child is alive; it shows that Clear destroys the node rather
    // than just detaching it.
    QSignalSpy childGone(child, &QObject::destroyed);
    // Leaves an undo step that refers to the child, so the history must not outlive the node.
    child->GetNameParameter()->SetValue(QStringLiteral("renamed"));
    m_scene.GetBackgroundModeParameter()->SetValue(BackgroundTransparent);
    m_scene.GetGlowEnabledParameter()->SetValue(false);
    // A disabled parameter is a state apart from its value, and Clear has to restore both.
    static_cast<ScalarParameterImpl*>(m_scene.GetGlowLevelParameter())->SetEnabled(false);
    m_scene.GetFloorEnabledParameter()->SetValue(false);
    m_scene.GetEnvironmentVerticalOffsetParameter()->SetValue(30.0f);
    m_scene.GetBackgroundColor2Parameter()->SetValue(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    m_scene.GetViewportModeParameter()->SetValue(ViewportHeight);
    m_scene.SetSelection({child}, SelectionReplace);

    RTCScene cube = EmbreeTestScene::MakeUnitCube(m_scene.GetRayDevice());
    EmbreeTestScene::AttachInstance(m_scene.GetRayDevice(), m_scene.GetRayScene(), cube, glm::mat4(1.0f), nullptr);
    // Embree sees changes to a scene only after a commit, so the ray test below needs it.
    rtcCommitScene(m_scene.GetRayScene());
    // Shows that the ray does hit the cube at first; otherwise the miss after Clear would prove
    // nothing.
    ASSERT_TRUE(EmbreeTestScene::Hits(m_scene.GetRayScene(), glm::vec3(0.5f, 0.5f, -5.0f), glm::vec3(0, 0, 1)));
    // Embree counts references, so this gives up only the test's own.
    rtcReleaseScene(cube);

    m_scene.Clear();

    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
    EXPECT_TRUE(m_scene.GetSelection().empty());
    EXPECT_EQ(childGone.count(), 1);
    EXPECT_EQ(root.GetChildCount(SceneElementAll), 0u);
    EXPECT_EQ(m_scene.GetBackgroundModeParameter()->GetValue(), BackgroundRadialGradient);
    EXPECT_TRUE(m_scene.GetGlowEnabledParameter()->GetValue());
    EXPECT_TRUE(m_scene.GetGlowLevelParameter()->IsEnabled());
    EXPECT_TRUE(m_scene.GetFloorEnabledParameter()->GetValue());
    EXPECT_EQ(m_scene.GetEnvironmentVerticalOffsetParameter()->GetValue(), 0.0f);
    EXPECT_EQ(m_scene.GetBackgroundColor2Parameter()->GetValue(), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(m_scene.GetViewportModeParameter()->GetValue(), ViewportHeight) << "not a value the defaults cover";
    // The same ray now misses: Clear empties the ray scene along with the tree.
    EXPECT_FALSE(EmbreeTestScene::Hits(m_scene.GetRayScene(), glm::vec3(0.5f, 0.5f, -5.0f), glm::vec3(0, 0, 1)));
    // One material is present even in a cleared document.
    EXPECT_EQ(m_scene.GetMaterialManager()->GetMaterialCount(), 1u);
}

TEST_F(SceneDocument, ManagersStartEmpty)
{
    EXPECT_EQ(m_scene.GetSnapshotManager()->GetSnapshotCount(), 0u);
    EXPECT_EQ(m_scene.GetCalloutStyleManager()->GetStyleCount(), 0u);
    // With no animations there is no active one, which the index shows as -1.
    EXPECT_EQ(m_scene.GetAnimationManager()->GetActiveAnimationIndex(), -1);
    EXPECT_TRUE(m_scene.GetStartupAnimations().empty());
}

// Clearing and loading must reset the camera in place, since a pointer obtained earlier has to
// stay valid.
TEST_F(SceneDocument, TheCameraLivesAsLongAsTheDocument)
{
    ICamera* camera = m_scene.GetCamera();
    ASSERT_TRUE(camera);
    m_scene.Clear();
    m_scene.FinishLoading(true, false);
    EXPECT_EQ(m_scene.GetCamera(), camera);
}

TEST_F(SceneDocument, ClearGivesANewCameraWithoutTracks)
{
    Camera& camera = m_scene.GetCameraImpl();
    // A copy of the state, so later changes to the camera don't alter what it is compared with.
    const sCameraState fresh = camera.GetState();
    IAnimation* animation = m_scene.GetAnimationManagerImpl().CreateAnimation(0, 100);
    // The id is kept by value because it is needed after Clear, when the animation itself must no
    // longer be used.
    const QString animationId = animation->GetId();
    Node& node = camera.GetNodeImpl();
    // Two keys, at 0 and 10, with three numbers each: (0, 0, 5) and (1, 2, 8).
    ASSERT_TRUE(node.InsertAnimationTrack(animation, AnimationTrackTranslate, false, {0, 10}, {0, 0, 5, 1, 2, 8}));
    camera.GetFieldOfViewParameter()->SetValue(70.0f);
    camera.Orbit(30.0f, 10.0f);
    camera.Zoom(3.0f);

    m_scene.Clear();
    // The reference taken at the start is still good here, because Clear resets the same camera
    // object.
    ExpectStatesNear(camera.GetState(), fresh);
    EXPECT_EQ(node.FindAnimationTracks(animationId), nullptr);
    // The tracks must be gone from the saved ones as well as from the live ones.
    EXPECT_TRUE(node.GetSavedAnimationTracks({animationId}).empty());
}

TEST_F(SceneDocument, FinishLoadingFramesTheContentUnlessTheCameraIsKept)
{
    Camera& camera = m_scene.GetCameraImpl();
    auto* content = new ProbeNode(QStringLiteral("content"), &m_scene);
    // A box from 0 to 2 on each axis, with its centre at (1, 1, 1).
    content->SetContent(glm::vec3(0.0f), glm::vec3(2.0f));
    m_scene.GetRoot().AddChild(content, false);
    m_scene.GetRoot().UpdateBoundingBoxes();

    struct Row
    {
        const char* name;
        bool adjust;
        bool keepCamera;
    };
    // Either flag is enough to keep the camera: asking to keep it, or not adjusting at all.
    // Neither row moves it, so the state applied once before the loop serves both.
    const Row kept[] = {{"KeepCamera", true, true}, {"NoAdjusting", false, false}};
    sCameraState moved = InitCameraState(glm::vec3(7.0f, 8.0f, 9.0f), 12.0f);
    moved.yaw = 30.0f;
    camera.ApplyState(moved);
    for (const Row& row : kept) {
        SCOPED_TRACE(row.name);
        m_scene.FinishLoading(row.adjust, row.keepCamera);
        ExpectStatesNear(camera.GetState(), moved);
    }

    // Only adjusting without keeping the camera frames the content, and the moved camera is then
    // overridden.
    m_scene.FinishLoading(true, false);
    ExpectVec3Near(camera.GetTargetParameter()->GetValue(), glm::vec3(1.0f), 1e-5f);
    // The box's diagonal is 2 times the root of 3, about 3.464, and the expected distance is 1.5
    // times that.
    EXPECT_NEAR(camera.GetDistanceParameter()->GetValue(), 5.196f, 1e-3f);
    EXPECT_EQ(m_scene.GetUndoStack()->count(), 0);
}
