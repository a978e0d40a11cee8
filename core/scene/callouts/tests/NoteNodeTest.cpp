/*
 * Covers a note from creation to picking. Its text and chosen style are painted into its own
 * texture, which fixes the content size; PlaceNote turns size, position and viewport into a
 * rectangle, and hit tests use that rectangle. A note must therefore have its style handled once
 * and then UpdateScreenRect called before it can be hit. The tests also follow how parameter
 * edits, style edits, list changes, states, snapshots and undo reach the picture and the position.
 * Expected sizes come from painting the same text separately instead of from fixed numbers, so
 * they hold for whatever fonts are installed.
 */
#include "scene/callouts/NoteNode.h"

#include "scene/Scene.h"
#include "scene/annotations/ImagePlacement.h"
#include "scene/callouts/CalloutLabel.h"
#include "scene/callouts/CalloutStyleImpl.h"
#include "scene/callouts/CalloutStyleManager.h"
#include "scene/parameters/Vec3ParameterImpl.h"

#include "GlmPrinters.h"
#include "NodeChanges.h"
#include "RecordingOwner.h"
#include "TestDocument.h"
#include "WorkerThread.h"

#include "IApplicationContext.h"
#include "IBooleanParameter.h"
#include "IEnumParameter.h"
#include "IIntegerParameter.h"
#include "IScalarParameter.h"
#include "ISnapshot.h"
#include "ISnapshotManager.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"
#include "IVec3Parameter.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

namespace {

const glm::vec2 Viewport(1000.0f, 500.0f);
// The id of the note's style parameter. Painted passes it to OnParameterChanged to bring about the
// first paint.
constexpr int StyleId = 154;

// The size RenderCalloutText gives the text in the style, painted on a texture of its own.
glm::vec2 LabelSize(const QString& text, const CalloutStyleImpl* style)
{
    // A separate owner keeps the scratch texture away from the scene and from the note under test.
    RecordingOwner owner;
    TextureImpl scratch(&owner, 157, TextureTypeColor);
    glm::vec2 size(0.0f);
    RenderCalloutText(&scratch, size, text, style, RunningImageManager());
    return size;
}

// Starts each test with one unpainted note called "Note" under the scene's root. Styles appended
// here take places 1, 2 and so on in the note's choice, because place 0 is the default style.
class NoteNodeTest : public ::testing::Test
{
protected:
    NoteNodeTest() : m_scene(m_document.GetSceneImpl()), m_styles(m_scene.GetCalloutStyleManagerImpl())
    {
        m_note = AddNote("Note");
    }

    // Creates the note under the parent, or under the root when there is none. It has no picture
    // yet; pass it through Painted if the test needs one.
    NoteNode* AddNote(const char* name, Node* parent = nullptr)
    {
        Node& under = parent ? *parent : m_scene.GetRoot();
        return qobject_cast<NoteNode*>(under.CreateChildNode(QString::fromLatin1(name), SceneElementNoteNode, true));
    }

    // As the scene and the file reader finish a note: the style handled once.
    static NoteNode* Painted(NoteNode* note)
    {
        note->OnParameterChanged(StyleId);
        return note;
    }

    // Adds the style at the end of the list and announces the change, which also gives a first
    // picture to a note that has none.
    CalloutStyleImpl* AppendStyle(const QString& name)
    {
        auto style = std::make_unique<CalloutStyleImpl>(&m_scene, name);
        // Taken before the move below, since the unique_ptr is null once the manager has the
        // style.
        CalloutStyleImpl* added = style.get();
        m_styles.InsertStyle(std::move(style), m_styles.GetStyleCount());
        m_styles.NotifyListChanged(added);
        return added;
    }

    // The note's own position, which the plain node's getter of the same name hides.
    static IVec2Parameter* Position(NoteNode* note) { return static_cast<INoteNode*>(note)->GetPositionParameter(); }
    // The picture, which a repaint replaces.
    static const IImage* Picture(NoteNode* note) { return note->GetTexture().GetSourceImage().get(); }

    QUndoStack& UndoStack() { return *m_scene.GetUndoStack(); }

    // Must stay above m_scene and m_styles: members are initialised in the order of declaration,
    // and both references reach into the document.
    TestDocument m_document;
    Scene& m_scene;
    CalloutStyleManager& m_styles;
    // Made by CreateChildNode and kept in the scene's tree. The fixture does not delete it.
    NoteNode* m_note;
};

} // namespace

TEST_F(NoteNodeTest, TheSceneMakesDetachedNotesThatAnswerTheirFacetAndKeepTheNodesGetters)
{
    // CreateNode returns a note without a parent, so the caller has to own it.
    std::unique_ptr<Node> owner(m_scene.CreateNode(QStringLiteral("N"), SceneElementNoteNode, true));
    auto* note = qobject_cast<NoteNode*>(owner.get());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetType(), SceneElementNoteNode);
    EXPECT_EQ(note->GetParent(SceneElementAllNodes), nullptr);
    EXPECT_TRUE(note->GetVisibilityParameter()->GetValue());

    // A class with several bases can hold each at a different address. Comparing with static_cast
    // checks that each name leads to the right base within the note and not just to the note
    // itself.
    EXPECT_EQ(note->qt_metacast("NoteNode"), static_cast<void*>(note));
    EXPECT_EQ(note->qt_metacast("INoteNode"), static_cast<INoteNode*>(note));
    EXPECT_EQ(note->qt_metacast("NoteNodePosition"), static_cast<NoteNodePosition*>(note));
    EXPECT_EQ(note->qt_metacast("com.mivo3.INoteNode"), static_cast<INoteNode*>(note));
    EXPECT_EQ(note->qt_metacast("TapActionNode"), static_cast<TapActionNode*>(note));
    EXPECT_EQ(note->qt_metacast("com.mivo3.ITapAction"), static_cast<ITapAction*>(note));

    // The note has two parameters behind getters of the same name: its own 2D position with id 155
    // and the plain node's 3D position with id 88. The static type of the pointer decides which of
    // them is returned.
    EXPECT_EQ(static_cast<Vec2ParameterImpl*>(Position(note))->GetId(), 155);
    EXPECT_EQ(static_cast<Vec3ParameterImpl*>(static_cast<INode*>(note)->GetPositionParameter())->GetId(), 88);
    EXPECT_EQ(note->GetTextParameter()->GetValue(), QStringLiteral("Note text"));
    EXPECT_EQ(note->GetStyleParameter()->GetValue(), 0);
    EXPECT_EQ(note->GetStyleParameter()->GetItemText(0), QStringLiteral("Default"));
    EXPECT_EQ(Position(note)->GetValue(), glm::vec2(50.0f));
    EXPECT_EQ(Position(note)->GetPrecision(), 2);
    EXPECT_EQ(note->GetRenderingPriorityParameter()->GetValue(), 0);
    EXPECT_EQ(note->GetRenderingPriorityParameter()->GetMin(), INT_MIN);
    EXPECT_EQ(note->GetRenderingPriorityParameter()->GetMax(), INT_MAX);

    INode* node = note;
    // The plain node's transform is hidden because a note is placed by its own 2D position.
    EXPECT_FALSE(node->GetPositionParameter()->IsVisible());
    EXPECT_FALSE(node->GetRotationParameter()->IsVisible());
    EXPECT_FALSE(node->GetScaleParameter()->IsVisible());
    EXPECT_TRUE(note->GetActionTypeParameter()->IsVisible());
    for (IParameter* hidden :
         std::vector<IParameter*>{note->GetSnapshotParameter(), note->GetUrlParameter(), note->GetLinkTargetParameter(),
                                  note->GetMaterialParameter(), note->GetTextureSlotParameter()})
        EXPECT_FALSE(hidden->IsVisible());

    EXPECT_EQ(note->GetTexture().GetId(), 157);
    EXPECT_EQ(note->GetTexture().GetType(), TextureTypeColor);
    EXPECT_EQ(note->GetTexture().GetWrapX(), 1);
    EXPECT_EQ(note->GetTexture().GetWrapY(), 1);
    EXPECT_FALSE(note->HasPicture());
    // Until the first paint there is no current style, and both the rectangle and the hit test
    // refuse.
    EXPECT_EQ(note->GetCurrentStyle(), nullptr);
    EXPECT_FALSE(note->UpdateScreenRect(Viewport, 1.0f));
    EXPECT_FALSE(note->HitTest(glm::vec2(0.0f)));
    // This also covers the note that the fixture created before the test began.
    EXPECT_EQ(UndoStack().count(), 0) << "made without undo";

    // The last argument of CreateNode is the initial visibility.
    std::unique_ptr<Node> hidden(m_scene.CreateNode(QStringLiteral("Hidden"), SceneElementNoteNode, false));
    EXPECT_FALSE(hidden->GetVisibilityParameter()->GetValue());
}

// A QObject belongs to the thread that creates it, and its queued calls are delivered there. A
// note loaded on a worker has to end up on the application's thread, or those calls would depend
// on a thread that may be gone.
TEST_F(NoteNodeTest, ANoteMadeOnAWorkerBelongsToTheApplicationsThread)
{
    std::unique_ptr<Node> made;
    RunOnWorkerThread([this, &made] {
        made.reset(m_scene.CreateNode(QStringLiteral("Loaded"), SceneElementNoteNode, true));
    });

    auto* note = qobject_cast<NoteNode*>(made.get());
    ASSERT_TRUE(note);
    QThread* application = QCoreApplication::instance()->thread();
    EXPECT_EQ(note->thread(), application);
    // Checked separately, since a QObject takes only its children along to another thread.
    EXPECT_EQ(note->GetTexture().thread(), application);
}

TEST_F(NoteNodeTest, HandlingTheStylePaintsTheTextInTheChosenStyle)
{
    Painted(m_note);
    EXPECT_TRUE(m_note->HasPicture());
    EXPECT_EQ(m_note->GetCurrentStyle(), m_styles.GetDefaultStyle());
    EXPECT_EQ(m_note->GetContentSize(), LabelSize(QStringLiteral("Note text"), m_styles.GetDefaultStyle()));
    EXPECT_TRUE(m_note->UpdateScreenRect(Viewport, 1.0f));
}

// The rows build on each other and leave four steps to undo after the style choice. A changed
// style or text repaints and reports a transform change, as the size may differ. A new position
// reports the same without repainting, and priority and action report nothing.
TEST_F(NoteNodeTest, EditsRepaintAndNotifyAsTheirParameterSays)
{
    CalloutStyleImpl* large = AppendStyle(QStringLiteral("Large"));
    large->GetFontSizeParameter()->SetValueNoUndo(40.0f);
    Painted(m_note);
    struct sRow
    {
        const char* name;
        std::function<void(NoteNode*)> edit;
        // The kinds of change the scene must report for this note, in order. An empty list means
        // that no signal is allowed.
        std::vector<int> changes;
        bool repaints;
        // May be empty, as in the priority row, so it is tested before the call.
        std::function<void(NoteNode*)> check;
    };
    const sRow rows[] = {
        {"ListedStyle",
         [](NoteNode* n) { n->GetStyleParameter()->SetValue(1); },
         {NodeChangedTransform},
         true,
         [large](NoteNode* n) {
             EXPECT_EQ(n->GetCurrentStyle(), large);
             EXPECT_EQ(n->GetContentSize(), LabelSize(n->GetTextParameter()->GetValue(), large));
         }},
        {"LongerText",
         [](NoteNode* n) { n->GetTextParameter()->SetValue(QStringLiteral("Note text, and more")); },
         {NodeChangedTransform},
         true,
         [large](NoteNode* n) {
             EXPECT_EQ(n->GetContentSize(), LabelSize(QStringLiteral("Note text, and more"), large));
         }},
        {"Position",
         [](NoteNode* n) { Position(n)->SetValue(glm::vec2(10.0f, 20.0f)); },
         {NodeChangedTransform},
         false,
         [](NoteNode* n) { EXPECT_EQ(Position(n)->GetValue(), glm::vec2(10.0f, 20.0f)); }},
        {"Priority", [](NoteNode* n) { n->GetRenderingPriorityParameter()->SetValue(3); }, {}, false, nullptr},
        {"LinkAction",
         [](NoteNode* n) { n->GetActionTypeParameter()->SetValue(2); },
         {},
         false,
         [](NoteNode* n) {
             // Action type 2 reveals the link's parameters, while the snapshot parameter stays
             // hidden.
             EXPECT_TRUE(n->GetUrlParameter()->IsVisible());
             EXPECT_TRUE(n->GetLinkTargetParameter()->IsVisible());
             EXPECT_FALSE(n->GetSnapshotParameter()->IsVisible());
         }},
    };
    // In order: the text row paints in the style the style row chose.
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Kept only to compare addresses. The image may be gone after a repaint, so the pointer
        // must not be followed.
        const IImage* before = Picture(m_note);
        QSignalSpy changes(&m_scene, &IScene::nodeChanged);
        row.edit(m_note);
        EXPECT_EQ(NodeChanges(changes, m_note), row.changes);
        EXPECT_EQ(Picture(m_note) != before, row.repaints);
        if (row.check)
            row.check(m_note);
    }

    // Back over the link and the priority to the position, then the text.
    UndoStack().undo();
    UndoStack().undo();
    UndoStack().undo();
    // Read before the text is undone, so that the shorter text can be compared with it.
    const glm::vec2 longer = m_note->GetContentSize();
    UndoStack().undo();
    EXPECT_EQ(m_note->GetTextParameter()->GetValue(), QStringLiteral("Note text"));
    // Four undos leave the style choice in place, so the original text is expected in the large
    // style and not in the default one.
    EXPECT_EQ(m_note->GetContentSize(), LabelSize(QStringLiteral("Note text"), large));
    EXPECT_LT(m_note->GetContentSize().x, longer.x);
}

// An edit to any style refreshes the choice, but only an edit to the style in use repaints the
// note. The first half edits the unused style and the second half the used one.
TEST_F(NoteNodeTest, AStyleEditRepaintsTheNotesUsingItAndRefreshesEveryChoice)
{
    CalloutStyleImpl* own = AppendStyle(QStringLiteral("Own"));
    CalloutStyleImpl* other = AppendStyle(QStringLiteral("Other"));
    // "Own" was appended first and so has index 1. It keeps that index throughout the test.
    Painted(m_note)->GetStyleParameter()->SetValue(1);
    const IImage* before = Picture(m_note);
    const glm::vec2 size = m_note->GetContentSize();

    QSignalSpy choiceChanges(m_note->GetStyleParameter(), &IParameter::changed);
    other->GetFontSizeParameter()->SetValue(40.0f);
    EXPECT_EQ(choiceChanges.count(), 1);
    EXPECT_EQ(Picture(m_note), before);

    choiceChanges.clear();
    own->GetFontSizeParameter()->SetValue(40.0f);
    EXPECT_EQ(choiceChanges.count(), 1);
    EXPECT_NE(Picture(m_note), before);
    // The larger font makes the box taller, so the size was measured again along with the new
    // picture.
    EXPECT_GT(m_note->GetContentSize().y, size.y);
}

TEST_F(NoteNodeTest, RemovingTheStyleFallsBackToDefaultAndUndoBringsItBack)
{
    CalloutStyleImpl* own = AppendStyle(QStringLiteral("Own"));
    CalloutStyleImpl* other = AppendStyle(QStringLiteral("Other"));
    own->GetFontSizeParameter()->SetValueNoUndo(40.0f);
    Painted(m_note)->GetStyleParameter()->SetValue(1);
    const glm::vec2 ownSize = m_note->GetContentSize();
    const glm::vec2 defaultSize = LabelSize(QStringLiteral("Note text"), m_styles.GetDefaultStyle());
    // If both sizes were equal, the checks below would pass even when no repaint took place.
    ASSERT_NE(ownSize, defaultSize);

    m_styles.RemoveStyle(own);
    EXPECT_EQ(m_note->GetStyleParameter()->GetValue(), 0);
    EXPECT_EQ(m_note->GetCurrentStyle(), m_styles.GetDefaultStyle());
    EXPECT_EQ(m_note->GetContentSize(), defaultSize);

    // The same style object returns. The note finds it again without a new choice because its
    // style parameter still holds the id.
    UndoStack().undo();
    EXPECT_EQ(m_note->GetStyleParameter()->GetValue(), 1);
    EXPECT_EQ(m_note->GetCurrentStyle(), own);
    EXPECT_EQ(m_note->GetContentSize(), ownSize);

    const IImage* before = Picture(m_note);
    // "Other" moves ahead of "Own", whose index goes from 1 to 2. The note still uses the same
    // style, so the move must not repaint it.
    m_styles.MoveStyle(other, 0);
    EXPECT_EQ(m_note->GetStyleParameter()->GetValue(), 2) << "the choice follows the style";
    EXPECT_EQ(m_note->GetCurrentStyle(), own);
    EXPECT_EQ(Picture(m_note), before);
}

// The added style is not the one the note uses. The change of the list alone is enough to paint
// it, in the default style.
TEST_F(NoteNodeTest, ANoteNeverPaintedGetsItsFirstPictureOnAListChange)
{
    ASSERT_FALSE(m_note->HasPicture());
    AppendStyle(QStringLiteral("Any"));
    EXPECT_TRUE(m_note->HasPicture());
    EXPECT_EQ(m_note->GetCurrentStyle(), m_styles.GetDefaultStyle());
}

// PlaceNote makes the point at the given percentage of the reference box meet the point at the
// same percentage of the note. Centred, x is 250 + 250 - 50 = 450 and y is 250 - 20 = 230. The
// share taken of the note stops at 100 percent: at 150 the point is 250 + 750 = 1000, less the
// full width of 100, which gives 900.
TEST(NotePlacementTest, NotesMeetTheReferenceBoxAtTheirPositionOnWholePixels)
{
    struct sRow
    {
        const char* name;
        glm::vec2 viewport;
        float aspect;
        // In percent of the reference box, y downwards. Values beyond 0 to 100 are allowed and
        // move the note out of the box.
        glm::vec2 position;
        glm::vec2 content;
        // False when the viewport has no width or no height. PlaceNote then returns false, and
        // topLeft is not looked at.
        bool placed;
        // Viewport pixels, x from the left and y from the top.
        glm::vec2 topLeft;
    };
    // The reference box of 1000 x 500 at aspect 1 is 500 x 500 from pixel 250; at aspect 4 it is 1000 x 250 from
    // row 125.
    const sRow rows[] = {
        {"Centred", Viewport, 1.0f, {50, 50}, {100, 40}, true, {450, 230}},
        {"TopLeftCorner", Viewport, 1.0f, {0, 0}, {100, 40}, true, {250, 0}},
        {"BottomRightCorner", Viewport, 1.0f, {100, 100}, {100, 40}, true, {650, 460}},
        {"PastTheRightKeepsTheEdgeOffset", Viewport, 1.0f, {150, 50}, {100, 40}, true, {900, 230}},
        {"WideAspect", Viewport, 4.0f, {0, 0}, {100, 40}, true, {0, 125}},
        {"OddContentSnapsItsEdges", Viewport, 1.0f, {50, 50}, {101, 41}, true, {450, 229}},
        {"NoWidth", {0, 500}, 1.0f, {50, 50}, {100, 40}, false, {0, 0}},
        {"NoHeight", {1000, 0}, 1.0f, {50, 50}, {100, 40}, false, {0, 0}},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Filled with a value that no placement here produces, so that a matrix written to on
        // refusal would be noticed.
        glm::mat4 matrix(2.0f);
        ASSERT_EQ(PlaceNote(row.viewport, row.aspect, row.position, row.content, matrix), row.placed);
        if (!row.placed) {
            EXPECT_EQ(matrix, glm::mat4(2.0f)) << "untouched";
            continue;
        }
        // The matrix maps a square from -1 to 1 onto the note in clip space, so these two corners
        // give its outline.
        const glm::vec4 topLeft = matrix * glm::vec4(-1.0f, 1.0f, 0.0f, 1.0f);
        const glm::vec4 bottomRight = matrix * glm::vec4(1.0f, -1.0f, 0.0f, 1.0f);
        // Turns clip coordinates into pixels and flips y, which points up in clip space. For the
        // centred row, x = -0.1 gives 0.9 * 0.5 * 1000 = 450 and y = 0.08 gives 0.92 * 0.5 * 500 =
        // 230.
        const auto toPixels = [&row](const glm::vec4& clip) {
            return glm::vec2((clip.x + 1.0f) * 0.5f * row.viewport.x, (1.0f - clip.y) * 0.5f * row.viewport.y);
        };
        EXPECT_NEAR(toPixels(topLeft).x, row.topLeft.x, 1e-3f);
        EXPECT_NEAR(toPixels(topLeft).y, row.topLeft.y, 1e-3f);
        EXPECT_NEAR(toPixels(bottomRight).x, row.topLeft.x + row.content.x, 1e-3f);
        EXPECT_NEAR(toPixels(bottomRight).y, row.topLeft.y + row.content.y, 1e-3f);
    }

    glm::mat4 matrix(1.0f);
    ASSERT_TRUE(PlaceNote(Viewport, 1.0f, glm::vec2(50.0f), glm::vec2(100.0f, 40.0f), matrix));
    // The scale is the content size over the viewport size, 100 / 1000 and 40 / 500. A centred
    // note of even size needs no translation.
    const glm::mat4 expected(glm::vec4(0.1f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 0.08f, 0.0f, 0.0f),
                             glm::vec4(0.0f, 0.0f, 1.0f, 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            EXPECT_FLOAT_EQ(matrix[column][row], expected[column][row]) << column << ", " << row;
    }
    // An odd size moves the centre by half a pixel, (1, 1) in half-pixel units.
    ASSERT_TRUE(PlaceNote(Viewport, 1.0f, glm::vec2(50.0f), glm::vec2(101.0f, 41.0f), matrix));
    // The left edge would fall at 500 - 50.5 = 449.5 and snaps to 450, which puts the centre half
    // a pixel to the right: 0.5 / 500 in clip units, or 1 after multiplying by 1000. In y the top
    // snaps from 229.5 to 229, half a pixel up.
    EXPECT_FLOAT_EQ(matrix[3].x * Viewport.x, 1.0f);
    EXPECT_FLOAT_EQ(matrix[3].y * Viewport.y, 1.0f);
    // Far past the view, yet finite.
    ASSERT_TRUE(PlaceNote(Viewport, 1.0f, glm::vec2(1e30f, 50.0f), glm::vec2(100.0f, 40.0f), matrix));
    EXPECT_GT(matrix[3].x, 1.0f);
    EXPECT_TRUE(std::isfinite(matrix[3].x));
}

TEST_F(NoteNodeTest, OnlyPointsStrictlyInsideAVisibleNoteHit)
{
    // Padding that makes the empty text's box 100 pixels wide, as 47 + 47 + the border's 4 + 2.
    m_styles.GetDefaultStyle()->GetPaddingParameter()->SetValueNoUndo(glm::vec2(47.0f, 4.0f));
    // A parent between the root and the note, so that hiding an ancestor can be tested as well as
    // hiding the note.
    auto* group =
        static_cast<Node*>(m_scene.GetRoot().CreateChildNode(QStringLiteral("Group"), SceneElementNode, true));
    NoteNode* note = AddNote("Inner", group);
    note->GetTextParameter()->SetValueNoUndo(QString());
    Painted(note);
    ASSERT_EQ(note->GetContentSize().x, 100.0f);
    ASSERT_TRUE(note->UpdateScreenRect(Viewport, 1.0f));

    // The note is 100 of 1000 pixels wide and centred, so its edges lie at -0.1 and 0.1 in clip
    // space. 0.0999 is just inside, and 0.1 itself no longer counts.
    EXPECT_TRUE(note->HitTest(glm::vec2(0.0999f, 0.0f)));
    EXPECT_TRUE(note->HitTest(glm::vec2(-0.0999f, 0.0f)));
    EXPECT_FALSE(note->HitTest(glm::vec2(0.1f, 0.0f))) << "on the edge";
    EXPECT_FALSE(note->HitTest(glm::vec2(0.0f, 0.5f)));

    // Hiding the note or its group stops the hits, and showing it again restores them without
    // another UpdateScreenRect. Visibility is thus asked at the time of the test and is not part
    // of the stored rectangle.
    for (IBooleanParameter* visibility : {note->GetVisibilityParameter(), group->GetVisibilityParameter()}) {
        visibility->SetValue(false);
        EXPECT_FALSE(note->HitTest(glm::vec2(0.0f)));
        visibility->SetValue(true);
        EXPECT_TRUE(note->HitTest(glm::vec2(0.0f)));
    }
}

// A child is tested before its parent, so on a tie the parent wins over its child, and a later
// sibling wins over an earlier one. A higher priority decides regardless of that order.
TEST_F(NoteNodeTest, PickingTakesTheHigherPriorityAndOnATieTheOneTestedLast)
{
    struct sRow
    {
        const char* name;
        bool secondIsChild; // of the first
        int firstPriority;
        int secondPriority;
        bool backLayer;
        int chosen; // 0 none, 1 the first, 2 the second
    };
    const sRow rows[] = {
        {"LaterSiblingOnATie", false, 0, 0, false, 2},          {"ParentOverItsChildOnATie", true, 0, 0, false, 1},
        {"HigherPriorityOverALaterOne", false, 1, 0, false, 1}, {"HigherPriorityChild", true, 0, 1, false, 2},
        {"BackLayerChoosesNoNote", false, 0, 0, true, 0},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Both notes sit at the centre and overlap at the point that is picked. The fixture's own
        // note is not painted in this test, so it cannot be hit.
        NoteNode* first = Painted(AddNote("First"));
        NoteNode* second = Painted(AddNote("Second", row.secondIsChild ? first : nullptr));
        first->GetRenderingPriorityParameter()->SetValueNoUndo(row.firstPriority);
        second->GetRenderingPriorityParameter()->SetValueNoUndo(row.secondPriority);
        ASSERT_TRUE(first->UpdateScreenRect(Viewport, 1.0f));
        ASSERT_TRUE(second->UpdateScreenRect(Viewport, 1.0f));

        ISceneElement* chosen = nullptr;
        // The lowest possible start lets a note of any greater priority win. Priority and best are
        // both read and written by the pick, and they keep these values when nothing is chosen.
        int priority = INT_MIN;
        float best = FLT_MAX;
        m_scene.GetRoot().PickAtScreenPoint(glm::vec2(0.0f), chosen, &priority, &best, row.backLayer);
        NoteNode* const expected[] = {nullptr, first, second};
        EXPECT_EQ(chosen, expected[row.chosen]);
        EXPECT_EQ(priority, row.chosen ? std::max(row.firstPriority, row.secondPriority) : INT_MIN);
        // A chosen note leaves -1 as the best distance, whatever its priority.
        EXPECT_EQ(best, row.chosen ? -1.0f : FLT_MAX);

        // The notes must go before the next row, or they would compete in its pick. A second note
        // that is a child goes with the first, so only a sibling is removed and deleted by itself.
        if (!row.secondIsChild) {
            m_scene.GetRoot().RemoveChild(second, false);
            delete second;
        }
        m_scene.GetRoot().RemoveChild(first, false);
        delete first;
    }
}

// View coordinates run from -1 to 1 with y up, while the position is in percent with y down. So 25
// gives 25 / 50 - 1 = -0.5 and 75 gives 1 - 75 / 50 = -0.5.
TEST_F(NoteNodeTest, StatesCarryThePositionInTheViewsCoordinates)
{
    Position(m_note)->SetValue(glm::vec2(25.0f, 75.0f));
    const QVariantMap state = m_note->GetState(false);
    EXPECT_EQ(state.value("f"), QVariant(1));
    EXPECT_EQ(state.value("p"), QVariant(QVariantList{-0.5f, -0.5f, 0.0f}));
    EXPECT_EQ(state.value("r"), QVariant(QVariantList{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(state.value("s"), QVariant(QVariantList{1.0f, 1.0f, 1.0f}));

    // Counted after the undoable edit above. The final check shows that neither SetState call adds
    // a step.
    const int steps = UndoStack().count();
    QSignalSpy changes(&m_scene, &IScene::nodeChanged);
    // The map holds both values, but the flag selects what is applied. The position (1, -1)
    // becomes (100, 100) percent, and the 0 under "f" is ignored.
    m_note->SetState({{"p", QVariantList{1.0f, -1.0f, 0.0f}}, {"f", 0}}, NodeStateApplyTransforms);
    EXPECT_EQ(Position(m_note)->GetValue(), glm::vec2(100.0f));
    EXPECT_TRUE(m_note->GetVisibilityParameter()->GetValue()) << "the visibility waits for its own flag";
    EXPECT_EQ(static_cast<INode*>(m_note)->GetPositionParameter()->GetValue(), glm::vec3(0.0f)) << "hidden transform";
    EXPECT_EQ(NodeChanges(changes, m_note), std::vector<int>{NodeChangedTransform});

    changes.clear();
    // The reverse case: the position in the map is ignored and the visibility is applied, with its
    // own kind of change reported.
    m_note->SetState({{"f", 0}, {"p", QVariantList{0.0f, 0.0f, 0.0f}}}, NodeStateApplyVisibility);
    EXPECT_FALSE(m_note->GetVisibilityParameter()->GetValue());
    EXPECT_EQ(Position(m_note)->GetValue(), glm::vec2(100.0f));
    EXPECT_EQ(NodeChanges(changes, m_note), std::vector<int>{NodeChangedVisibility});
    EXPECT_EQ(m_note->GetState(false).value("f"), QVariant(0));
    EXPECT_EQ(UndoStack().count(), steps);
}

TEST_F(NoteNodeTest, ASnapshotPutsTheNoteBackAndUndoMovesItAgain)
{
    Position(m_note)->SetValueNoUndo(glm::vec2(25.0f, 75.0f));
    ISnapshot* snapshot = m_scene.GetSnapshotManager()->AddSnapshot();
    Position(m_note)->SetValue(glm::vec2(60.0f, 10.0f));

    snapshot->Apply();
    EXPECT_EQ(Position(m_note)->GetValue(), glm::vec2(25.0f, 75.0f));
    // Apply pushes a step of its own. Otherwise this undo would take back the SetValue before it
    // and leave the note at (25, 75) instead of (60, 10).
    UndoStack().undo();
    EXPECT_EQ(Position(m_note)->GetValue(), glm::vec2(60.0f, 10.0f));
}

TEST_F(NoteNodeTest, TheViewFormOfThePositionReadsBackExactlyAndRefusesWhatIsNotFinite)
{
    struct sRow
    {
        const char* name;
        glm::vec3 view;
        glm::vec2 percent;
    };
    // The order matters: the last two rows expect the (100, 100) that the corner row left behind.
    // One component that is not finite refuses the whole position, so the finite 0 beside it does
    // not become 50.
    const sRow rows[] = {
        {"Quarters", {-0.5f, -0.5f, 0.0f}, {25.0f, 75.0f}},
        {"Corner", {1.0f, -1.0f, 0.0f}, {100.0f, 100.0f}},
        {"NotFinite", {NAN, 0.0f, 0.0f}, {100.0f, 100.0f}},
        {"Infinite", {0.0f, INFINITY, 0.0f}, {100.0f, 100.0f}},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_note->SetViewPosition(row.view);
        EXPECT_EQ(Position(m_note)->GetValue(), row.percent);
    }
    // A view value written from a percent that it holds only approximately reads back to that percent's view.
    for (const float percent : {33.33f, 12.34f, 0.01f, 99.99f}) {
        SCOPED_TRACE(percent);
        Position(m_note)->SetValueNoUndo(glm::vec2(percent, 100.0f - percent));
        const glm::vec3 written = m_note->GetViewPosition();
        // Moves the note away first, so that the comparison cannot pass just because
        // SetViewPosition did nothing.
        Position(m_note)->SetValueNoUndo(glm::vec2(50.0f));
        m_note->SetViewPosition(written);
        // The views are compared exactly, with no tolerance, so writing a position out and reading
        // it in again must not make it drift.
        EXPECT_EQ(m_note->GetViewPosition(), written);
    }
}
