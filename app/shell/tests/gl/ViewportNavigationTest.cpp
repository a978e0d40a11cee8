/*
 * Drives a real viewport item with synthetic mouse input and checks what reaches the scene: camera
 * values, selection, undo steps and newly made nodes. Input is sent to a QQuickWidget, passes to
 * the item inside it, and its effect is read back from the scene or from the log. The fixture
 * builds document, renderer and view in that order and drops the view first. The picked point
 * under the pointer is taken from logged "Target pos" lines, which a scoped message handler
 * collects in static storage. Undo counts are compared before and after a gesture, since one
 * gesture should leave at most one step.
 */
#include "host/ViewportItems.h"

#include "QuickWidgetTest.h"
#include "SceneFixtures.h"

#include "IBooleanParameter.h"
#include "ICalloutNode.h"
#include "ICamera.h"
#include "ICoreInstance.h"
#include "ICoreRenderer.h"
#include "IGeometry.h"
#include "IImageNode.h"
#include "IMeshNode.h"
#include "INode.h"
#include "INoteNode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"
#include "IVec3Parameter.h"

#include <QHoverEvent>
#include <QImage>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The "Target pos(...) normal(...)" lines logged while one lives.
class TargetLines
{
public:
    // Only one may live at a time: a second would store Note itself as s_previous, and the next
    // message would then recurse without end.
    TargetLines() { s_previous = qInstallMessageHandler(&TargetLines::Note); }
    // Clearing the static list lets the next test count its lines from zero.
    ~TargetLines()
    {
        qInstallMessageHandler(s_previous);
        s_lines.clear();
    }
    static const QStringList& Lines() { return s_lines; }
    // The point of the last line.
    static glm::vec3 LastPoint()
    {
        // Takes the three numbers out of a line such as "Target pos(1.00 -2.50 0.00) ...". With no
        // line logged, value(-1) gives an empty string, nothing matches, and the result is the
        // zero vector rather than an error.
        static const QRegularExpression format(QStringLiteral("Target pos\\((\\S+) (\\S+) (\\S+)\\)"));
        const QRegularExpressionMatch match = format.match(s_lines.value(s_lines.size() - 1));
        return glm::vec3(match.captured(1).toFloat(), match.captured(2).toFloat(), match.captured(3).toFloat());
    }

private:
    static void Note(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // Whatever precedes "Target pos(" is cut off, so that a test can anchor its pattern at the
        // start of the line. The previous handler still gets the whole message.
        if (text.contains(QLatin1String("Target pos(")))
            s_lines << text.mid(text.indexOf(QLatin1String("Target pos(")));
        s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
};

} // namespace

// A QQuickWidget, as the program has it, holding one FbItem over a real document, a loaded scene file: a 2-unit cube
// at the origin seen by the default camera. Input goes to the widget, which hands it to the item.
class ViewportNavigationTest : public QuickWidgetTest
{
protected:
    void SetUp() override
    {
        QuickWidgetTest::SetUp();
        // A skip in the base class returns only from the base's SetUp, so it has to be checked
        // again here before a document is made.
        if (IsSkipped())
            return;
        m_pInstance = CreateDocument();
        // A failed ASSERT returns from SetUp; googletest then leaves out the test body but still
        // runs TearDown, which must cope with members that were never set.
        ASSERT_NE(m_pInstance, nullptr);
        m_pScene = m_pInstance->GetScene();
        ASSERT_TRUE(m_folder.isValid());
        const QString scene = m_folder.filePath(QStringLiteral("cube.mivoScene"));
        WriteCubeScene(scene);
        ASSERT_TRUE(m_pInstance->LoadScene(scene, sLoadingOptions{true, true}));
        auto* mesh = qobject_cast<IMeshNode*>(m_pScene->GetRootNode()->GetChild(0, SceneElementNode));
        ASSERT_NE(mesh, nullptr);
        m_pCube = mesh->GetGeometry(0);
        m_pRenderer = m_pInstance->GetRenderer(1.0f, false);
        const QString qml = m_folder.filePath(QStringLiteral("view.qml"));
        QFile file(qml);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import FbItem 1.0\nFbItem {}\n");
        file.close();
        // The QML file imports FbItem, so the type has to be registered, and the renderer handed
        // to the engine's ViewportRenderers, before setSource loads the file and creates the item.
        RegisterViewportItemTypes();
        m_pView = std::make_unique<QQuickWidget>();
        (new ViewportRenderers(m_pView->engine()))->SetNextDocumentItem(QStringLiteral("navigation"), m_pRenderer);
        // The item fills the widget, so a position in the widget is the same position in the item
        // and in the 320 x 240 frame.
        m_pView->setResizeMode(QQuickWidget::SizeRootObjectToView);
        m_pView->setSource(QUrl::fromLocalFile(qml));
        m_pView->resize(320, 240);
        m_pView->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pView.get()));
        // The renderer knows its size after its first frame.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_pRenderer->GetViewportSize() == QSize(320, 240); }));
    }

    // The view goes before the document because its item draws with a renderer that came from
    // m_pInstance. m_pScene is null if SetUp was skipped or failed early, and it must not be used
    // once the instance is reset.
    void TearDown() override
    {
        m_pView.reset();
        if (m_pScene)
            m_pScene->GetUndoStack()->setClean();
        m_pInstance.reset();
        QuickWidgetTest::TearDown();
    }

    ICamera* Camera() const { return m_pScene->GetCamera(); }
    float Yaw() const { return Camera()->GetYawParameter()->GetValue(); }
    float Pitch() const { return Camera()->GetPitchParameter()->GetValue(); }
    glm::vec3 Target() const { return Camera()->GetTargetParameter()->GetValue(); }
    // Looks for the cube's geometry, not for the mesh node that holds it.
    bool CubeSelected() const { return m_pScene->GetSelection().count(m_pCube) != 0; }
    QWidget* View() const { return m_pView.get(); }
    // Half of the 320 x 240 view, where the cube is; Corner is a pixel that misses it.
    QPoint Centre() const { return QPoint(160, 120); }
    QPoint Corner() const { return QPoint(4, 4); }

    // Sent, not through the cursor as QTest::mouseMove does: the X server would deliver the motion later, merged
    // or without the buttons.
    void MoveTo(const QPoint& at, Qt::MouseButtons buttons)
    {
        // A move changes no button, so the event's own button is NoButton and the held ones go in
        // the buttons argument.
        QMouseEvent event(QEvent::MouseMove, at, View()->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(View(), &event);
    }
    // Presses at from, moves in equal steps and releases at from + move. Multiplying before
    // dividing makes the last step land exactly on the end: a move of 30 in 3 steps visits 10, 20
    // and 30. With one step the whole distance comes in a single event.
    void Drag(Qt::MouseButton button, const QPoint& from, const QPoint& move, int steps = 1,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(View(), button, modifiers, from);
        for (int step = 1; step <= steps; ++step)
            MoveTo(from + move * step / steps, button);
        QTest::mouseRelease(View(), button, modifiers, from + move);
    }
    void Click(Qt::MouseButton button, const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(View(), button, modifiers, at);
        QTest::mouseRelease(View(), button, modifiers, at);
    }

    QTemporaryDir m_folder;
    std::unique_ptr<ICoreInstance> m_pInstance;
    // This and the two raw pointers below are borrowed from the document and are valid only as
    // long as m_pInstance.
    IScene* m_pScene = nullptr;
    IGeometry* m_pCube = nullptr;
    ICoreRenderer* m_pRenderer = nullptr;
    std::unique_ptr<QQuickWidget> m_pView;
};

TEST_F(ViewportNavigationTest, LeftDragOrbitsBeyondThreePixelsElseSelects)
{
    ASSERT_FLOAT_EQ(Yaw(), 270.0f);
    ASSERT_FLOAT_EQ(Pitch(), 10.0f);
    Drag(Qt::LeftButton, QPoint(100, 100), QPoint(10, 10));
    // Half a degree per pixel: 10 pixels to the right take 5 from the yaw of 270, and 10 pixels
    // down add 5 to the pitch of 10.
    EXPECT_FLOAT_EQ(Yaw(), 265.0f);
    EXPECT_FLOAT_EQ(Pitch(), 15.0f);
    EXPECT_TRUE(m_pScene->GetSelection().empty());

    struct sRow
    {
        QPoint move;
        bool selects;
    };
    // The limit holds for each axis, not for the length: (3, 3) is about 4.2 pixels long and still
    // selects, while 4 pixels along one axis do not.
    for (const sRow& row : {sRow{{3, 3}, true}, sRow{{-3, 0}, true}, sRow{{4, 0}, false}, sRow{{0, -4}, false}}) {
        SCOPED_TRACE(testing::Message() << row.move.x() << "," << row.move.y());
        // Each row starts with nothing selected, or a cube left selected by the row before would
        // hide a failure.
        m_pScene->SetSelection({}, SelectionReplace);
        const float yaw = Yaw();
        Drag(Qt::LeftButton, Centre(), row.move, 2);
        EXPECT_EQ(CubeSelected(), row.selects);
        // The camera follows from the first pixels, so the yaw changes even in the rows that end
        // up selecting; only the purely vertical move leaves it alone.
        EXPECT_EQ(Yaw() != yaw, row.move.x() != 0);
    }
}

TEST_F(ViewportNavigationTest, ClickModifiersPickTheSelectionMode)
{
    struct sRow
    {
        QPoint at;
        Qt::KeyboardModifiers modifiers;
        bool selected;
    };
    // The rows build on each other, so their order matters: a plain click selects, Alt removes,
    // Shift adds and a second Shift keeps, Control toggles the cube off, Control with Shift
    // selects it again, and a plain click on empty space clears.
    const sRow rows[] = {
        {Centre(), Qt::NoModifier, true},       {Centre(), Qt::AltModifier, false},
        {Centre(), Qt::ShiftModifier, true},    {Centre(), Qt::ShiftModifier, true},
        {Centre(), Qt::ControlModifier, false}, {Centre(), Qt::ControlModifier | Qt::ShiftModifier, true},
        {Corner(), Qt::NoModifier, false},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.modifiers) << " at " << row.at.x());
        Click(Qt::LeftButton, row.at, row.modifiers);
        EXPECT_EQ(CubeSelected(), row.selected);
        // A mesh node with a selected geometry is selected too.
        EXPECT_EQ(m_pScene->GetSelection().size(), row.selected ? 2u : 0u);
    }
}

TEST_F(ViewportNavigationTest, RightDragHoldsThePickedPointUnderThePointer)
{
    TargetLines lines;
    const QPoint end = Centre() + QPoint(40, 0);
    QTest::mousePress(View(), Qt::RightButton, Qt::NoModifier, Centre());
    // The press itself logs the point it picked, so this is read before the first move.
    const glm::vec3 picked = lines.LastPoint();
    for (int step = 1; step <= 8; ++step)
        MoveTo(Centre() + QPoint(5 * step, 0), Qt::RightButton);
    QTest::mouseRelease(View(), Qt::RightButton, Qt::NoModifier, end);

    // What lies under the pointer now, and one pixel beside it for the size of a pixel there.
    Click(Qt::RightButton, end);
    const glm::vec3 under = lines.LastPoint();
    Click(Qt::RightButton, end + QPoint(1, 0));
    const float pixel = glm::length(lines.LastPoint() - under);
    // If both clicks logged the same rounded point, the bound below would shrink to the rounding
    // allowance alone. With a pixel of 0.04, for example, the bound is 0.02 + 0.01 = 0.03.
    ASSERT_GT(pixel, 0.0f);
    // The logged points have two decimals.
    EXPECT_LE(glm::length(under - picked), 0.5f * pixel + 0.01f) << "pixel " << pixel;

    // Over empty space the camera pans at its distance.
    const float distance = Camera()->GetDistanceParameter()->GetValue();
    const glm::vec3 target = Target();
    Drag(Qt::RightButton, Corner(), QPoint(40, 0), 4);
    EXPECT_GT(glm::length(Target() - target), 0.0f);
    EXPECT_FLOAT_EQ(Camera()->GetDistanceParameter()->GetValue(), distance);
    // One line for each right press: the first drag, the two clicks and the drag from the corner,
    // which logs although it hits nothing.
    EXPECT_EQ(lines.Lines().size(), 4);
}

TEST_F(ViewportNavigationTest, CtrlRightClickRetargetsAsOneStepOnlyOnASurface)
{
    TargetLines lines;
    static const QRegularExpression format(
        QStringLiteral("^Target pos\\(-?\\d+\\.\\d{2} -?\\d+\\.\\d{2} -?\\d+\\.\\d{2}\\) "
                       "normal\\(-?\\d+\\.\\d{3} -?\\d+\\.\\d{3} -?\\d+\\.\\d{3}\\)$"));
    QUndoStack* stack = m_pScene->GetUndoStack();
    const int count = stack->count();
    const glm::vec3 target = Target();
    // Empty space still logs a line, but neither moves the target nor adds an undo step.
    Click(Qt::RightButton, Corner(), Qt::ControlModifier);
    EXPECT_EQ(stack->count(), count);
    EXPECT_EQ(Target(), target);

    // Off the centre, so that the new target lies clearly away from the old one.
    const QPoint onCube = Centre() + QPoint(20, 20);
    Click(Qt::RightButton, onCube, Qt::ControlModifier);
    // Fatal on purpose: without the new step, the undo below would not be taking back the
    // retargeting.
    ASSERT_EQ(stack->count(), count + 1);
    EXPECT_GT(glm::length(Target() - target), 0.5f);
    stack->undo();
    EXPECT_LE(glm::length(Target() - target), 1e-5f);

    ASSERT_EQ(lines.Lines().size(), 2);
    for (const QString& line : lines.Lines())
        EXPECT_TRUE(format.match(line).hasMatch()) << line.toStdString();
}

// A right press in the middle of a left drag starts no gesture of its own, hence no target line.
// Its release ends the left drag all the same, so later moves with the left button still down
// leave the yaw as it was, and the final left release selects nothing.
TEST_F(ViewportNavigationTest, SecondButtonDuringADragChangesNothingAndTheFirstReleaseEnds)
{
    TargetLines lines;
    QTest::mousePress(View(), Qt::LeftButton, Qt::NoModifier, Centre());
    MoveTo(Centre() + QPoint(10, 0), Qt::LeftButton);
    const float yaw = Yaw();
    EXPECT_NE(yaw, 270.0f);
    QTest::mousePress(View(), Qt::RightButton, Qt::NoModifier, Centre() + QPoint(10, 0));
    EXPECT_TRUE(lines.Lines().isEmpty());
    QTest::mouseRelease(View(), Qt::RightButton, Qt::NoModifier, Centre() + QPoint(10, 0));
    MoveTo(Centre() + QPoint(30, 0), Qt::LeftButton);
    EXPECT_EQ(Yaw(), yaw);
    QTest::mouseRelease(View(), Qt::LeftButton, Qt::NoModifier, Centre() + QPoint(30, 0));
    EXPECT_TRUE(m_pScene->GetSelection().empty());
}

// While the scene is held it finds nothing: CoreViewportGlTests' ViewportPickingTest.
TEST_F(ViewportNavigationTest, PickGeometryFindsTheCubeAtItsCentreAndNothingBeside)
{
    EXPECT_EQ(m_pRenderer->PickGeometry(Centre().x(), Centre().y()), m_pCube);
    EXPECT_EQ(m_pRenderer->PickGeometry(Corner().x(), Corner().y()), nullptr);
}

TEST_F(ViewportNavigationTest, PlacementClicksCreateCalloutsAndNotesAtThePress)
{
    // The camera's point of a view pixel, from the fit of the camera frame into the 320 x 240 view.
    const float cameraAspect = Camera()->GetAspectParameter()->GetValue();
    const float viewAspect = 320.0f / 240.0f;
    // The camera frame is fitted whole into the view, so the axis with room to spare reaches
    // beyond 1. With a camera aspect of 1, the view's 4:3 gives (1.333, 1), and the right edge of
    // the view is at x = 1.333.
    const glm::vec2 fit = cameraAspect <= viewAspect ? glm::vec2(viewAspect / cameraAspect, 1.0f)
                                                     : glm::vec2(1.0f, cameraAspect / viewAspect);
    // Maps pixels to -1..1 with y pointing up, then applies the fit: pixel (40, 60) gives (-0.75,
    // 0.5) before it.
    const auto cameraPoint = [&](const QPoint& at) {
        return glm::vec2(2.0f * float(at.x()) / 320.0f - 1.0f, 1.0f - 2.0f * float(at.y()) / 240.0f) * fit;
    };
    // Collects the root's direct children of one type in child order; the checks below take the
    // last one as the newest.
    const auto children = [&](eSceneElementType type) {
        std::vector<INode*> found;
        INode* root = m_pScene->GetRootNode();
        for (size_t i = 0; i < root->GetChildCount(SceneElementNode); ++i) {
            auto* child = qobject_cast<INode*>(root->GetChild(i, SceneElementNode));
            if (child && child->GetType() == type)
                found.push_back(child);
        }
        return found;
    };
    const auto addCallout = [&](const QPoint& at, const char* text, bool fixedSize) {
        const glm::vec2 point = cameraPoint(at);
        ICalloutNode* callout = m_pScene->CreateCallout(point.x, point.y, glm::vec2(0.0f), CalloutTypeText);
        EXPECT_NE(callout, nullptr);
        if (callout) {
            callout->GetTextParameter()->SetValue(QString::fromLatin1(text));
            callout->GetFixedSizeParameter()->SetValue(fixedSize);
        }
    };
    // Over empty space left and right of the cube; the frame drawn now lists the fixed-size one.
    const QPoint fixedAt(40, 60);
    const QPoint plainAt(280, 60);
    addCallout(fixedAt, "Fixed", true);
    addCallout(plainAt, "Plain", false);
    m_pView->grabFramebuffer();
    QUndoStack* stack = m_pScene->GetUndoStack();
    const size_t callouts = children(SceneElementCalloutNode).size();
    ASSERT_EQ(callouts, 2u);

    m_pRenderer->SetGizmoMode(5);
    const int count = stack->count();
    // A press on the fixed-size callout must place nothing and leave no undo step.
    Click(Qt::LeftButton, fixedAt);
    EXPECT_EQ(children(SceneElementCalloutNode).size(), callouts);
    EXPECT_EQ(stack->count(), count);

    // The first place lies on the plain callout, which does not prevent a new one as the
    // fixed-size one does; the second is away from both.
    for (const QPoint& at : {plainAt, QPoint(160, 220)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        const std::vector<INode*> before = children(SceneElementCalloutNode);
        Drag(Qt::LeftButton, at, QPoint(30, -20), 3);
        const std::vector<INode*> after = children(SceneElementCalloutNode);
        ASSERT_EQ(after.size(), before.size() + 1);
        // Casts by Qt interface id, giving null if the node lacks that interface. The result is a
        // void pointer, so the static_cast must name the very interface of the id.
        auto* made = static_cast<ICalloutNode*>(after.back()->qt_metacast("com.mivo3.ICalloutNode"));
        ASSERT_NE(made, nullptr);
        // The drag sets the offset in pixels with y pointing up, so a move of (30, -20) on the
        // screen becomes (30, 20).
        EXPECT_EQ(made->GetOffsetParameter()->GetValue(), glm::vec2(30.0f, 20.0f));
    }

    // A note where the press was, as the scene places one for that pixel.
    m_pRenderer->SetGizmoMode(6);
    const QPoint noteAt(60, 200);
    INoteNode* expected = m_pScene->CreateNote(noteAt.x(), noteAt.y(), QSize(320, 240));
    ASSERT_NE(expected, nullptr);
    // Read before the undo takes the reference note back; the notes are counted after it, so that
    // only the dragged one adds to them.
    const glm::vec2 position = expected->GetPositionParameter()->GetValue();
    stack->undo();
    const size_t notes = children(SceneElementNoteNode).size();
    // The drag goes 20 pixels on, yet the note has to stay where the press was.
    Drag(Qt::LeftButton, noteAt, QPoint(20, 0), 2);
    const std::vector<INode*> made = children(SceneElementNoteNode);
    ASSERT_EQ(made.size(), notes + 1);
    auto* note = static_cast<INoteNode*>(made.back()->qt_metacast("com.mivo3.INoteNode"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetPositionParameter()->GetValue(), position);
}

// The item hands hover and drags to the handles of a single selected picture, as it does the camera's gestures.
TEST_F(ViewportNavigationTest, APictureDraggedInTheViewMovesAsOneStep)
{
    const QString file = m_folder.filePath(QStringLiteral("p.png"));
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(file));
    IImageNode* picture = m_pScene->CreateWatermark(Centre().x(), Centre().y(), QSize(320, 240), file);
    ASSERT_NE(picture, nullptr);
    IVec2Parameter* position = picture->GetPositionParameter();
    // Set without an undo step, so that the drag alone accounts for the step counted below.
    position->SetValueNoUndo(glm::vec2(50.0f));
    auto* node = dynamic_cast<INode*>(picture);
    ASSERT_NE(node, nullptr);
    m_pScene->SetSelection({node}, SelectionReplace);
    m_pView->grabFramebuffer();

    // In the middle of the frame, which is the view's, the pointer is over the picture's move handle.
    QUndoStack* stack = m_pScene->GetUndoStack();
    const int index = stack->index();
    const float yaw = Yaw();
    // What the window's hover delivery hands the item.
    QHoverEvent hover(QEvent::HoverMove, Centre(), Centre());
    QCoreApplication::sendEvent(m_pView->rootObject(), &hover);
    Drag(Qt::LeftButton, Centre(), QPoint(400, 0), 4);
    // 400 pixels go well beyond the 320 pixel wide view, and x ends at 100 while y keeps its 50.
    EXPECT_EQ(position->GetValue(), glm::vec2(100.0f, 50.0f));
    // An unchanged yaw shows that the handle took the drag and the camera did not orbit.
    EXPECT_EQ(Yaw(), yaw);
    // Four moves make one step, and its text carries the final value.
    ASSERT_EQ(stack->index(), index + 1);
    EXPECT_EQ(stack->undoText(), QStringLiteral("Set parameter 100"));
}
