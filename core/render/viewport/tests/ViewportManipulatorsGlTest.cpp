/*
 * Drags the handles of annotations with synthetic hover and mouse events and checks what the drags
 * leave in parameters, node parents and the undo stack. The fixture sets up a sphere, its ray
 * casting and a renderer; a test then creates and selects a node, finds a handle in view pixels
 * and drags it. Table-driven tests go back to a remembered stack index after a row, so that the
 * next row starts from the same state. The last two tests look at GL results instead: the size and
 * lifetime of the gizmo textures, and rendered handles against baseline pictures.
 */
#include "ViewportTestSupport.h"

#include "ImageComparison.h"

#include "MeshTestScene.h"
#include "TestDocument.h"

#include "app/Application.h"
#include "render/viewport/GizmoMath.h"
#include "render/viewport/ViewportInteraction.h"
#include "scene/Geometry.h"
#include "scene/MeshNode.h"
#include "scene/annotations/DecalNode.h"
#include "scene/annotations/ImageNode.h"
#include "scene/annotations/ImagePlacement.h"
#include "scene/callouts/CalloutNode.h"
#include "scene/callouts/NoteNode.h"
#include "scene/camera/Camera.h"

#include "IBooleanParameter.h"
#include "IDecalNode.h"
#include "IImageNode.h"
#include "INoteNode.h"
#include "IScalarParameter.h"
#include "IStringParameter.h"
#include "IVec2Parameter.h"
#include "ParameterIds.h"

#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions_1_5>
#include <QTemporaryDir>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char MIVO_VIEWPORT_BASELINES[];

// The handles of a single selected picture, decal, callout or note over a sphere of radius 1 at the origin, framed
// by the default camera in the 320 x 240 view; events go to the renderer as its item forwards them.
class ViewportManipulatorsTest : public ViewportTest
{
protected:
    void SetUp() override
    {
        // Before the document: one made without the plug-ins shows fallback pictures.
        StartTestPlugins();
        ViewportTest::SetUp();
        // A skip in the base's SetUp only returns from that function, so it has to be asked for
        // here before the scene is touched.
        if (IsSkipped())
            return;
        m_pSphere = AddMeshNode(GetScene().GetRoot(), "Sphere");
        MakeSphere(*static_cast<Geometry*>(m_pSphere->AddGeometry(nullptr)));
        m_pSphere->UpdateBoundingBox();
        // Built once the sphere has its triangles: decals, callouts and their drags look for the
        // surface under a pixel.
        BuildRayCasting(GetScene());
        GetScene().GetCameraImpl().Reset();
        ASSERT_TRUE(m_folder.isValid());
        QImage picture(64, 64, QImage::Format_ARGB32);
        picture.fill(QColor(40, 160, 220));
        ASSERT_TRUE(picture.save(PicturePath()));
        MakeRenderer();
        // One frame is drawn up front, before a test reads the renderer's camera block through
        // Project or Frame.
        RenderFrame();
    }

    QString PicturePath() const { return m_folder.filePath(QStringLiteral("p.png")); }
    QUndoStack& Stack() { return *GetScene().GetUndoStack(); }
    ViewportInteraction& Interaction() { return m_pRenderer->GetInteraction(); }

    void Send(QEvent::Type type, const glm::vec2& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF point(double(at.x), double(at.y));
        // Qt's convention for the held buttons: a press and a move report the left button as down,
        // a release reports the state after it, so none.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        // The button that caused the event is the left one for a press or release; a move is
        // caused by none.
        QMouseEvent event(type, point, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, modifiers);
        // Whatever is neither a press nor a move ends in the release handler, so hover events must
        // go through Hover.
        if (type == QEvent::MouseButtonPress)
            m_pRenderer->MousePressEvent(&event);
        else if (type == QEvent::MouseMove)
            m_pRenderer->MouseMoveEvent(&event);
        else
            m_pRenderer->MouseReleaseEvent(&event);
    }
    void Hover(const glm::vec2& at)
    {
        const QPointF point(double(at.x), double(at.y));
        QHoverEvent event(QEvent::HoverMove, point, point);
        m_pRenderer->HoverMoveEvent(&event);
    }
    // Hovers the start, then a left drag in steps.
    void Drag(const glm::vec2& from, const glm::vec2& move, int steps, Qt::KeyboardModifiers modifiers = {})
    {
        Hover(from);
        Send(QEvent::MouseButtonPress, from, modifiers);
        // The points are spread evenly and the last one is the full move: 30 pixels in 3 steps
        // gives 10, 20 and 30. The release then repeats the last point and adds no distance of its
        // own.
        for (int step = 1; step <= steps; ++step)
            Send(QEvent::MouseMove, from + move * float(step) / float(steps), modifiers);
        Send(QEvent::MouseButtonRelease, from + move, modifiers);
    }
    void Select(Node* node)
    {
        GetScene().SetSelection({node}, SelectionReplace);
        // The frame lets the tests read screen positions of the newly selected node straight after
        // this call.
        RenderFrame();
    }
    glm::vec2 Pixel(const glm::vec2& ndc) const { return ViewportNdcToScreen(ndc, glm::vec2(320.0f, 240.0f)); }
    glm::vec2 Project(const glm::vec3& world) const
    {
        glm::vec2 ndc(0.0f);
        // A non-fatal check, as ASSERT macros need a function that returns void. After a failure
        // the caller still gets a pixel, so the reported failure is the one to look at first.
        EXPECT_TRUE(ProjectToViewportNdc(m_pRenderer->GetCameraBlock().viewProjection, world, ndc));
        return Pixel(ndc);
    }
    glm::vec2 Frame() const
    {
        // The camera's frame inside the 320 x 240 view, in pixels. Picture positions are
        // percentages of this frame, not of the view.
        return CameraFrameSize(glm::vec2(320.0f, 240.0f), m_pRenderer->GetCameraBlock().cameraAspect);
    }

    // A 64 x 64 picture in the middle of the frame at 100 %, as large as its pixels, selected.
    ImageNode* AddPicture()
    {
        auto* picture = dynamic_cast<ImageNode*>(GetScene().CreateWatermark(160, 120, QSize(320, 240), PicturePath()));
        // The function returns a value, so it cannot use ASSERT; it returns null on failure and
        // callers have to check for that.
        EXPECT_NE(picture, nullptr);
        if (picture) {
            auto* facet = static_cast<IImageNode*>(picture);
            // Position, scale and resizing are set without undo, which leaves the creation as the
            // only thing these lines could undo. 50 is the middle in percent, and with resizing
            // off 100 % keeps 64 picture pixels at 64 view pixels.
            facet->GetPositionParameter()->SetValueNoUndo(glm::vec2(50.0f));
            facet->GetScaleParameter()->SetValueNoUndo(100.0f);
            facet->GetResizeWithViewportParameter()->SetValueNoUndo(false);
            Select(picture);
        }
        return picture;
    }
    glm::vec2 PictureCentre(ImageNode& picture)
    {
        // The rectangle is worked out anew before the centre is read, so the result also holds
        // right after an undo, with no frame drawn in between.
        EXPECT_TRUE(picture.UpdateScreenRect(glm::vec2(320.0f, 240.0f), m_pRenderer->GetCameraBlock().cameraAspect));
        return Pixel(picture.GetCentre());
    }
    // The picture on the sphere under the view's centre, a fifth of its first size, selected.
    DecalNode* AddDecal()
    {
        auto* decal = dynamic_cast<DecalNode*>(GetScene().CreateDecal(160, 120, QSize(320, 240), PicturePath()));
        EXPECT_NE(decal, nullptr);
        if (decal) {
            // Without undo, so that the drags' steps stand apart from it.
            static_cast<IDecalNode*>(decal)->GetScaleParameter()->SetValueNoUndo(0.2f);
            // The decal is told of the new scale by hand before Select draws it.
            decal->OnParameterChanged(ParameterIds::DecalScale);
            Select(decal);
        }
        return decal;
    }

    // Removes the directory and the picture in it when the fixture goes, so the file outlasts
    // every drag of a test.
    QTemporaryDir m_folder;
    // Not owned here. A test that replaces m_pInstance, as the gizmo texture test does, must not
    // use it afterwards.
    MeshNode* m_pSphere = nullptr;
};

TEST_F(ViewportManipulatorsTest, PictureMoveSnapsToTheMiddleAndClampsAsOneStep)
{
    ImageNode* picture = AddPicture();
    ASSERT_NE(picture, nullptr);
    IVec2Parameter* position = static_cast<IImageNode*>(picture)->GetPositionParameter();
    const glm::vec2 frame = Frame();
    // Far beyond the right edge, and 1.5 % of the frame down.
    const glm::vec2 move(frame.x, std::round(0.015f * frame.y));
    // The position the vertical move gives without snapping. In a frame 240 pixels high the move
    // is 3.6 rounded to 4 pixels, and 50 + 4 * 100 / 240 is 51.67.
    const float unsnapped = 50.0f + move.y * 100.0f / frame.y;
    // Rounding to whole pixels changes the share of the frame, so these two checks keep the move
    // far enough from 50 to be told apart from it and near enough to snap.
    ASSERT_GT(std::abs(unsnapped - 50.0f), 1.0f);
    ASSERT_LT(std::abs(unsnapped - 50.0f), 2.0f);
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift" : "no Shift");
        // The index, not the count: the undo at the end of the first pass leaves its entry on the
        // stack, and the second drag replaces that entry, so the count would not grow.
        const int count = Stack().index();
        Drag(PictureCentre(*picture), move, 3, shift ? Qt::ShiftModifier : Qt::NoModifier);
        // A whole frame width from 50 would be 150; the position stops at 100 with or without
        // Shift.
        EXPECT_FLOAT_EQ(position->GetValue().x, 100.0f);
        EXPECT_FLOAT_EQ(position->GetValue().y, shift ? unsnapped : 50.0f);
        ASSERT_EQ(Stack().index(), count + 1);
        EXPECT_EQ(Stack().undoText(), QStringLiteral("Set parameter 100"));
        // One undo brings back both coordinates although the drag sent three moves, so the moves
        // were merged into one entry.
        Stack().undo();
        EXPECT_EQ(position->GetValue(), glm::vec2(50.0f));
    }
}

TEST_F(ViewportManipulatorsTest, PictureScaleSnapsNearItsSteps)
{
    ImageNode* picture = AddPicture();
    ASSERT_NE(picture, nullptr);
    IScalarParameter* scale = static_cast<IImageNode*>(picture)->GetScaleParameter();
    ASSERT_FLOAT_EQ(scale->GetValue(), 100.0f);
    struct sRow
    {
        float percent; // of the press's distance from the centre
        bool shift;
        float expected; // 0: left as dragged
    };
    // The rows lie on both sides of the snapping range: 103 is 3 from 100 and 30 is 5 from 25, and
    // both snap; 90 and 40 are 10 or more from 100, 50 and 25 and stay. Shift turns snapping off,
    // so 103 stays 103.
    const sRow rows[] = {{103.0f, false, 100.0f},
                         {30.0f, false, 25.0f},
                         {90.0f, false, 0.0f},
                         {40.0f, false, 0.0f},
                         {103.0f, true, 0.0f}};
    for (const sRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.percent << (row.shift ? " Shift" : ""));
        const int index = Stack().index();
        // The rotate handle lies 100 pixels right of the centre while the picture is not turned.
        const glm::vec2 handle = glm::round(PictureCentre(*picture)) + glm::vec2(RotateHandleOffsetPx, 0.0f);
        // The handle starts 100 pixels out, so one pixel is one percent: the row with 30 moves 70
        // pixels to the left and ends 30 pixels from the centre.
        Drag(handle, glm::vec2(row.percent - 100.0f, 0.0f), 2, row.shift ? Qt::ShiftModifier : Qt::NoModifier);
        if (row.expected > 0.0f)
            EXPECT_FLOAT_EQ(scale->GetValue(), row.expected);
        else
            EXPECT_NEAR(scale->GetValue(), row.percent, 1.0f);
        // The drag runs along the line through the centre, so it must change the scale alone.
        EXPECT_FLOAT_EQ(static_cast<IImageNode*>(picture)->GetAngleParameter()->GetValue(), 0.0f);
        // Goes back to the stored index however many entries the drag pushed, where a fixed number
        // of undos would depend on the row.
        Stack().setIndex(index);
        ASSERT_FLOAT_EQ(scale->GetValue(), 100.0f);
    }
}

TEST_F(ViewportManipulatorsTest, PictureTurnAndScaleUndoTheScaleFirst)
{
    ImageNode* picture = AddPicture();
    ASSERT_NE(picture, nullptr);
    auto* facet = static_cast<IImageNode*>(picture);
    const glm::vec2 centre = glm::round(PictureCentre(*picture));
    // 45 degrees up and 1.2 times as far out.
    Drag(centre + glm::vec2(RotateHandleOffsetPx, 0.0f), glm::vec2(-15.0f, -85.0f), 4);
    EXPECT_FLOAT_EQ(facet->GetAngleParameter()->GetValue(), 45.0f);
    const float scaled = facet->GetScaleParameter()->GetValue();
    EXPECT_NEAR(scaled, 120.0f, 1.0f);
    // The drag changes two parameters and leaves two entries, the scale on top of the angle. The
    // end point is (85, -85) from the centre, which is 120.2 pixels out.
    EXPECT_EQ(Stack().undoText(), QStringLiteral("Scale image"));
    Stack().undo();
    EXPECT_FLOAT_EQ(facet->GetScaleParameter()->GetValue(), 100.0f);
    EXPECT_FLOAT_EQ(facet->GetAngleParameter()->GetValue(), 45.0f);
    Stack().undo();
    EXPECT_FLOAT_EQ(facet->GetAngleParameter()->GetValue(), 0.0f);
}

TEST_F(ViewportManipulatorsTest, DecalMoveIsOneUndoEntryAndStaysOverEmptySpace)
{
    DecalNode* decal = AddDecal();
    ASSERT_NE(decal, nullptr);
    const glm::vec3 position = decal->GetPosition();
    const glm::vec3 direction = decal->GetDirection();
    // Taken after the creation, which may have entries of its own.
    const int count = Stack().count();
    const glm::vec2 centre = glm::round(Project(decal->GetWorldPosition()));
    Drag(centre, glm::vec2(20.0f, 10.0f), 5);
    ASSERT_EQ(Stack().count(), count + 1);
    EXPECT_GT(glm::length(decal->GetPosition() - position), 0.05f);
    Stack().undo();
    // Compared exactly: the undo has to put the stored position and direction back, not move the
    // decal by the opposite distance.
    EXPECT_EQ(decal->GetPosition(), position);
    EXPECT_EQ(decal->GetDirection(), direction);

    // Straight off the sphere: nothing is hit, nothing changes.
    Drag(centre, glm::vec2(-150.0f, -110.0f), 1);
    EXPECT_EQ(Stack().count(), count + 1);
    // The count alone would miss a pushed command, because it would replace the undone one and
    // leave the count as it was. The index would then be one higher.
    EXPECT_EQ(Stack().index(), count);
    EXPECT_EQ(decal->GetPosition(), position);
}

// The projection reads under the drag's shared hold, the one its first test took: the scene is locked only for the
// step, never to read, which would wait for every worker reading the scene.
TEST_F(ViewportManipulatorsTest, DecalDragLocksTheSceneOnlyForItsStep)
{
    DecalNode* decal = AddDecal();
    ASSERT_NE(decal, nullptr);
    const glm::vec3 position = decal->GetPosition();
    const glm::vec2 centre = glm::round(Project(decal->GetWorldPosition()));
    std::vector<eSceneInternalModification> kinds;
    // The lambda holds a reference to the local list, so the connection is cut before the list
    // goes out of scope.
    const QMetaObject::Connection recording = QObject::connect(
        &GetScene(), &Scene::sceneLock, [&](eSceneInternalModification kind, int) { kinds.push_back(kind); });
    Drag(centre, glm::vec2(20.0f, 10.0f), 2);
    QObject::disconnect(recording);
    // Shows that the drag really moved the decal; without it the check below would also pass for a
    // drag that did nothing.
    EXPECT_GT(glm::length(decal->GetPosition() - position), 0.05f);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), SceneModificationReadOnly), 0);
}

TEST_F(ViewportManipulatorsTest, DecalTurnAndScaleClampAndSnap)
{
    DecalNode* decal = AddDecal();
    ASSERT_NE(decal, nullptr);
    auto* facet = static_cast<IDecalNode*>(decal);
    const float startScale = facet->GetScaleParameter()->GetValue();
    const glm::vec2 centre = glm::round(Project(decal->GetWorldPosition()));
    const glm::vec2 handle = centre + glm::vec2(RotateHandleOffsetPx, 0.0f);
    // 48 degrees in radians, 3 degrees beyond 45 and so within reach of the snap.
    const float turned = 48.0f / 57.29578f;
    struct sRow
    {
        glm::vec2 to; // from the centre
        bool shift;
        float angle;
        float scale; // times the start scale
    };
    // The distance from the centre over the handle's 100 pixels gives the factor: 140 gives 1.4,
    // 300 would give 3 and is held at 2, 30 would give 0.3 and is held at 0.5. The last two rows
    // stay 100 pixels out and only turn, with the sine negated because y grows downwards on the
    // screen. Shift keeps the 48 degrees that otherwise become 45.
    const sRow rows[] = {
        {{140.0f, 0.0f}, false, 0.0f, 1.4f},
        {{300.0f, 0.0f}, false, 0.0f, 2.0f},
        {{30.0f, 0.0f}, false, 0.0f, 0.5f},
        {glm::vec2(std::cos(turned), -std::sin(turned)) * 100.0f, false, 45.0f, 1.0f},
        {glm::vec2(std::cos(turned), -std::sin(turned)) * 100.0f, true, 48.0f, 1.0f},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.to.x << "," << row.to.y << (row.shift ? " Shift" : ""));
        const int index = Stack().index();
        // Drag takes a move, so the end point is given relative to the handle. At 300 pixels from
        // the centre it lies outside the 320 pixel wide view, and the drag has to go on there.
        Drag(handle, centre + row.to - handle, 2, row.shift ? Qt::ShiftModifier : Qt::NoModifier);
        // The pointer's whole pixels turn it by a fraction of a degree.
        EXPECT_NEAR(facet->GetAngleParameter()->GetValue(), row.angle, 0.5f);
        EXPECT_NEAR(facet->GetScaleParameter()->GetValue(), row.scale * startScale, 0.01f * startScale);
        Stack().setIndex(index);
        ASSERT_FLOAT_EQ(facet->GetScaleParameter()->GetValue(), startScale);
    }
}

// A save clears the stack and an undo passes the decal's command while the drag goes on: the next step starts a
// new command instead of reaching the freed or undone one.
TEST_F(ViewportManipulatorsTest, DecalDragStartsANewCommandAfterASaveOrAnUndo)
{
    DecalNode* decal = AddDecal();
    ASSERT_NE(decal, nullptr);
    const glm::vec2 centre = glm::round(Project(decal->GetWorldPosition()));
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "undo");
        Hover(centre);
        Send(QEvent::MouseButtonPress, centre);
        Send(QEvent::MouseMove, centre + glm::vec2(8.0f, 0.0f));
        // Includes the command that the first move has just pushed.
        const int count = Stack().count();
        if (save)
            Stack().clear();
        else
            Stack().undo();
        // Read after the interruption: a cleared stack leaves the decal where the first move put
        // it, an undo has taken it back to the start. The new command has to return to this place.
        const glm::vec3 before = decal->GetPosition();
        Send(QEvent::MouseMove, centre + glm::vec2(16.0f, 4.0f));
        Send(QEvent::MouseButtonRelease, centre + glm::vec2(16.0f, 4.0f));
        EXPECT_GT(glm::length(decal->GetPosition() - before), 0.01f);
        // After the save the new command is the only one; after the undo it replaces the undone one.
        EXPECT_EQ(Stack().count(), save ? 1 : count);
        // In the save pass this only takes back the second move, since the first one's entry was
        // cleared. The undo pass therefore starts with the decal already shifted, and still
        // presses at the old centre.
        Stack().undo();
        EXPECT_EQ(decal->GetPosition(), before);
    }
}

TEST_F(ViewportManipulatorsTest, CalloutLabelAndAnchorDragsAreOneStepEach)
{
    Scene& scene = GetScene();
    const glm::vec2 offset(80.0f, 60.0f);
    auto* callout = dynamic_cast<CalloutNode*>(scene.CreateCallout(0.0f, 0.0f, offset, CalloutTypeText));
    ASSERT_NE(callout, nullptr);
    callout->GetTextParameter()->SetValue(QStringLiteral("Label"));
    // The middle of the view shows the sphere, so the callout must hang under it; the anchor drag
    // below relies on this as its starting parent.
    ASSERT_EQ(callout->GetParent(SceneElementAllNodes), m_pSphere);
    Select(callout);

    const glm::vec2 label = glm::round(Pixel(glm::vec2(callout->GetScreenRect().centre)));
    const int count = Stack().index();
    Drag(label, glm::vec2(10.0f, -5.0f), 3);
    // The offset's y grows upwards while the pointer's grows downwards, so 5 pixels up add 5 to
    // it: (80, 60) becomes (90, 65).
    EXPECT_EQ(callout->GetOffsetParameter()->GetValue(), offset + glm::vec2(10.0f, 5.0f));
    ASSERT_EQ(Stack().index(), count + 1);
    EXPECT_EQ(Stack().undoText(), QStringLiteral("Set parameter 114"));
    Stack().undo();
    EXPECT_EQ(callout->GetOffsetParameter()->GetValue(), offset);
    // The undo moved the label back, and the next drag needs a frame that shows it there.
    RenderFrame();

    // The anchor's step comes with the release; off the sphere the callout goes under the root.
    const glm::vec2 anchor = glm::round(Project(glm::vec3(callout->GetWorldMatrix()[3])));
    // Drag is not used here because the state has to be checked between the last move and the
    // release.
    Hover(anchor);
    ASSERT_TRUE(Interaction().IsOverFirstHandle());
    Send(QEvent::MouseButtonPress, anchor);
    for (int step = 1; step <= 4; ++step)
        Send(QEvent::MouseMove, anchor + glm::vec2(-35.0f, -25.0f) * float(step));
    // The callout already hangs under the root while the index is unchanged: the drag shows its
    // result live and records it only when the button is let go.
    EXPECT_EQ(Stack().index(), count);
    EXPECT_EQ(callout->GetParent(SceneElementAllNodes), &scene.GetRoot());
    Send(QEvent::MouseButtonRelease, anchor + glm::vec2(-140.0f, -100.0f));
    EXPECT_EQ(Stack().index(), count + 1);
    // A single undo also restores the parent, not just the position.
    Stack().undo();
    EXPECT_EQ(callout->GetParent(SceneElementAllNodes), m_pSphere);
}

TEST_F(ViewportManipulatorsTest, NoteMoveIsOneStepAndAFullWidthBoxKeepsItsX)
{
    auto* note = dynamic_cast<NoteNode*>(GetScene().CreateNote(160, 120, QSize(320, 240)));
    ASSERT_NE(note, nullptr);
    IVec2Parameter* position = static_cast<INoteNode*>(note)->GetPositionParameter();
    Select(note);
    // A function rather than a value, since the longer text below changes the box and its centre
    // has to be found again.
    const auto centre = [&] { return glm::round(Pixel(glm::vec2(note->GetScreenMatrix()[3]))); };
    const glm::vec2 start = position->GetValue();
    const int count = Stack().count();
    Drag(centre(), glm::vec2(30.0f, 0.0f), 3);
    EXPECT_GT(position->GetValue().x, start.x + 5.0f);
    EXPECT_EQ(position->GetValue().y, start.y);
    ASSERT_EQ(Stack().count(), count + 1);
    EXPECT_EQ(Stack().undoText(), QStringLiteral("Set parameter 155"));
    Stack().undo();
    EXPECT_EQ(position->GetValue(), start);

    // A box as wide as the frame leaves no room across: x stays, y still moves.
    note->GetTextParameter()->SetValue(QString(120, QLatin1Char('W')));
    // The content size follows the text only with a new frame, and the check below needs the wide
    // box.
    RenderFrame();
    ASSERT_GE(note->GetContentSize().x, Frame().x);
    Drag(centre(), glm::vec2(30.0f, 30.0f), 3);
    // An exact comparison also catches a division by the missing room, as a NaN equals nothing.
    EXPECT_EQ(position->GetValue().x, start.x);
    // An infinite y would pass the comparison below, so it is ruled out first.
    EXPECT_TRUE(std::isfinite(position->GetValue().y));
    EXPECT_GT(position->GetValue().y, start.y);
}

TEST_F(ViewportManipulatorsTest, GizmoTexturesFollowTheRatioAndGoWithTheContext)
{
    // Null where the context cannot supply the desktop functions, as on OpenGL ES.
    auto* desktop = QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_1_5>();
    ASSERT_TRUE(desktop);
    for (const float ratio : {1.0f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio);
        if (ratio != 1.0f) {
            // A renderer keeps the ratio it was made with: a new document for the new one.
            m_pInstance = std::make_unique<CoreInstance>(static_cast<Application*>(QCoreApplication::instance()));
            MakeRenderer(ratio);
        }
        RenderFrame();
        // A copy, because ReleaseGL zeroes the names and the old ones are still needed to ask GL
        // about them.
        const std::array<GLuint, 4> textures = Interaction().GetGizmoTextures();
        // Sides at ratio 1 in the order of the texture array; at ratio 2 they become 64, 64, 512
        // and 512.
        const int sides[] = {32, 32, 256, 256};
        for (size_t i = 0; i < textures.size(); ++i) {
            // A name of 0 is no texture to GL, so it would pass the check after the release
            // without proving anything.
            ASSERT_NE(textures[i], 0u);
            Gl()->glBindTexture(GL_TEXTURE_2D, textures[i]);
            GLint width = 0;
            GLint height = 0;
            desktop->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            desktop->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
            EXPECT_EQ(width, int(float(sides[i]) * ratio));
            EXPECT_EQ(height, int(float(sides[i]) * ratio));
        }
        Gl()->glBindTexture(GL_TEXTURE_2D, 0);
        Interaction().ReleaseGL();
        // Zeroed names alone would not show that the textures were freed, so GL is asked about the
        // old names as well.
        for (const GLuint texture : textures)
            EXPECT_FALSE(Gl()->glIsTexture(texture));
        EXPECT_EQ(Interaction().GetGizmoTextures(), (std::array<GLuint, 4>{}));
    }
}

// The handles over a hovered picture and a decal, on llvmpipe.
TEST_F(ViewportManipulatorsTest, HandlesMatchTheirBaselines)
{
    // Rasterizers differ in single pixels, so the baselines are compared on this one only. The
    // creation, selection and hover steps run on every renderer.
    const std::string renderer = reinterpret_cast<const char*>(Gl()->glGetString(GL_RENDERER));
    ImageNode* picture = AddPicture();
    ASSERT_NE(picture, nullptr);
    static_cast<IImageNode*>(picture)->GetAngleParameter()->SetValue(30.0f);
    Select(picture);
    Hover(glm::round(PictureCentre(*picture)));
    ASSERT_TRUE(Interaction().IsOverFirstHandle());
    // Fifteen frames and the one that is read make sixteen, which finishes the accumulation, so
    // the picture no longer changes from frame to frame.
    RenderFrames(15);
    const QImage pictureHandles = RenderFrame();
    // Back to the bare sphere: the picture's creation undone.
    Stack().setIndex(0);

    DecalNode* decal = AddDecal();
    ASSERT_NE(decal, nullptr);
    // A corner well away from the decal, so that its handles are drawn without the pointer over
    // them, unlike the picture's above.
    Hover(glm::vec2(20.0f, 20.0f));
    RenderFrames(15);
    const QImage decalHandles = RenderFrame();
    if (renderer.find("llvmpipe") != std::string::npos) {
        EXPECT_TRUE(MatchesBaseline(pictureHandles, QString::fromUtf8(MIVO_VIEWPORT_BASELINES) +
                                                        QStringLiteral("/handles-picture.png")));
        EXPECT_TRUE(MatchesBaseline(decalHandles,
                                    QString::fromUtf8(MIVO_VIEWPORT_BASELINES) + QStringLiteral("/handles-decal.png")));
    }
}
