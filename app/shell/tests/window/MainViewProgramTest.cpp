#include "FolderWatch.h"
#include "QtPrinters.h"
#include "SceneFixtures.h"
#include "ScreenshotCheck.h"
#include "WindowProgramTest.h"
#include "WindowTools.h"

#include "ICamera.h"
#include "ICameraProjector.h"
#include "ICoreInstance.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "IVec3Parameter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

namespace {

// The empty view's picture and text.
const QRgb EmptyViewColor = qRgb(0x8A, 0x8F, 0x99);
// The row of tab headers above a document's viewport.
constexpr int TabHeaderHeight = 25;
// The current tab's close button: a cross, or a filled disc of this colour while the document is modified.
const QSize CloseButtonSize(12, 12);
const QRgb CloseButtonColor = qRgb(0x5A, 0x5F, 0x69);
// A header other than the current one.
const QRgb UnselectedHeaderColor = qRgb(0xDC, 0xDC, 0xDC);
const QString HouseTitle = QStringLiteral("house \u2014 Mivo");
const QString ChangedHouseTitle = QStringLiteral("house* \u2014 Mivo");
const QString UntitledTitle = QStringLiteral("Untitled \u2014 Mivo");

// How many pixels of the area are near the colour.
int ColorCount(const QImage& image, QRgb color, const QRect& area)
{
    int count = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += Near(image.pixel(x, y), color) ? 1 : 0;
    }
    return count;
}

// The box around the pixels of the area where the two pictures differ; empty when they agree there.
QRect ExactDifferenceBox(const QImage& first, const QImage& second, const QRect& area)
{
    QRect box;
    const QRect inside = area & first.rect() & second.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (first.pixel(x, y) != second.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

ino_t Inode(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// The names of the nodes below the root of the scene file, or "unreadable" when it does not load.
QStringList LoadedNodeNames(const QString& path)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    if (!document || !document->LoadScene(path, sLoadingOptions{true, true}))
        return {"unreadable"};
    QStringList names;
    INode* root = document->GetScene()->GetRootNode();
    for (size_t index = 0; index < root->GetChildCount(SceneElementAll); ++index)
        names.append(root->GetChild(index, SceneElementAll)->GetName());
    return names;
}

// The document of a scene file, loaded in this process; null when it does not load.
std::unique_ptr<ICoreInstance> LoadDocument(const QString& path)
{
    std::unique_ptr<ICoreInstance> document = CreateDocument();
    if (!document || !document->LoadScene(path, sLoadingOptions{true, true}))
        return nullptr;
    return document;
}

QPoint Rounded(const glm::vec2& point)
{
    return QPoint(qRound(point.x), qRound(point.y));
}

// A document camera seen in a viewport of the size, fitted into it as the view fits it: the camera's frame keeps its
// aspect inside the viewport, the longer side shows more. Pixels are the viewport's logical pixels from its top left.
class FittedView
{
public:
    FittedView(ICamera& camera, const QSize& size) : m_camera(camera), m_size(float(size.width()), float(size.height()))
    {
        const float viewport = m_size.x / m_size.y;
        const float frame = std::clamp(camera.GetAspectParameter()->GetValue(), 1e-4f, 1e4f);
        m_fitScale = frame <= viewport ? glm::vec2(viewport / frame, 1.0f) : glm::vec2(1.0f, frame / viewport);
    }

    glm::vec2 Pixel(const glm::vec3& world) const
    {
        glm::vec2 ndc(0.0f);
        EXPECT_TRUE(m_camera.GetProjector()->ProjectPoint(ndc, world, false));
        ndc /= m_fitScale;
        return glm::vec2((ndc.x + 1.0f) / 2.0f * m_size.x, (1.0f - ndc.y) / 2.0f * m_size.y);
    }
    // The world length that half a pixel spans at the point, across the view.
    float ScreenScale(const glm::vec3& world) const
    {
        const glm::vec3 right = glm::normalize(glm::vec3(m_camera.GetNode()->GetWorldMatrix()[0]));
        return 0.5f / glm::length(Pixel(world + right) - Pixel(world));
    }
    // The x of the point of the world's X axis nearest to the ray through the pixel.
    float NearestAxisX(const QPoint& pixel) const
    {
        const glm::vec2 ndc =
            glm::vec2(2.0f * float(pixel.x()) / m_size.x - 1.0f, 1.0f - 2.0f * float(pixel.y()) / m_size.y) *
            m_fitScale;
        glm::vec3 origin(0.0f);
        glm::vec3 direction(0.0f);
        m_camera.GetProjector()->GenerateRay(origin, direction, glm::vec2(ndc.x + 1.0f, 1.0f - ndc.y) / 2.0f, nullptr);
        // The axis t (1, 0, 0) and the ray o + u d: t = (|d|^2 o.x - d.x (d . o)) / (|d|^2 - d.x^2).
        const float squared = glm::dot(direction, direction);
        return (squared * origin.x - direction.x * glm::dot(direction, origin)) / (squared - direction.x * direction.x);
    }

private:
    ICamera& m_camera;
    glm::vec2 m_size;
    glm::vec2 m_fitScale{1.0f};
};

class MainViewProgramTest : public WindowProgramTest
{
protected:
    void SetUp() override
    {
        WindowProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The pointer leaves the window, which then shows no hover.
        Server().RunTool("xdotool", {"mousemove", "1599", "899"});
    }

    // The window's steady picture, compared with the named baseline.
    QImage Screenshot(const QString& windowId, const char* baseline)
    {
        QImage picture;
        EXPECT_TRUE(MatchesScreenshotBaseline(Server(), windowId, Baseline(baseline), OutputFolder(), &picture));
        return picture.convertToFormat(QImage::Format_RGB32);
    }
    // Captures until the picture meets the condition, or the time is up: the window's title changes at once, its
    // pictures when the view has drawn again, which the software rasteriser of the sanitizer build does slowly.
    QImage CaptureUntil(const QString& windowId, const char* name, const std::function<bool(const QImage&)>& condition)
    {
        QImage picture;
        const QDeadlineTimer deadline(XServer::TimeoutMs);
        do {
            picture = Capture(windowId, name);
        } while (!condition(picture) && !deadline.hasExpired());
        return picture;
    }
    QImage CaptureShowing(const QString& windowId, QRgb color, const char* name)
    {
        return CaptureUntil(windowId, name, [color](const QImage& picture) {
            return !ColorBox(picture, color, picture.rect()).isEmpty();
        });
    }
    // A left drag in the window from a point by a move, in equal steps.
    void Drag(const QString& windowId, const QPoint& from, const QPoint& move, int steps)
    {
        EXPECT_TRUE(MovePointer(Server(), windowId, {from}));
        EXPECT_TRUE(SetMouseButton(Server(), 1, true));
        QVector<QPoint> points;
        for (int step = 1; step <= steps; ++step)
            points.append(from + move * step / steps);
        EXPECT_TRUE(MovePointer(Server(), windowId, points));
        EXPECT_TRUE(SetMouseButton(Server(), 1, false));
    }
    // Ctrl+S, and the wait until the file in the work folder has been replaced by the saved one; its document then.
    std::unique_ptr<ICoreInstance> Save(const QString& windowId, const QString& fileName)
    {
        FolderWatch watch(m_harness.Work());
        EXPECT_TRUE(watch.IsValid());
        Keys(windowId, {"ctrl+s"});
        EXPECT_TRUE(
            watch.WaitUntil([&](const std::vector<sFolderEvent>&) { return watch.Saw(fileName, FolderEventMovedTo); },
                            XServer::TimeoutMs))
            << ::testing::PrintToString(watch.Events()) << ProgramErrors();
        std::unique_ptr<ICoreInstance> document = LoadDocument(m_harness.WorkPath(fileName));
        EXPECT_NE(document, nullptr) << fileName.toStdString();
        return document;
    }
    // Presses the key that closes, then answers the question whether to save the changes with the other key; with
    // a baseline name, the question's picture is compared first.
    void AnswerSaveQuestion(const QString& window, const QString& closeKey, const QString& answerKey,
                            const char* baseline = nullptr)
    {
        Keys(window, {closeKey});
        const QString question = FindProgramWindow("^Mivo$");
        ASSERT_FALSE(question.isEmpty()) << "no question whether to save the changes after " << closeKey.toStdString();
        if (baseline)
            Screenshot(question, baseline);
        Keys(question, {answerKey});
        // The next question must not find this one, which lives on for a moment after its answer.
        EXPECT_TRUE(WaitUntilWindowGone(Server(), question))
            << "the question after " << closeKey.toStdString() << " stayed after " << answerKey.toStdString();
    }
};

} // namespace

// One run of the program through the main view: the empty window, a file forwarded by a second start, the editing
// keys, a save replacing the file in one rename, and the questions on closing a changed document.
TEST_F(MainViewProgramTest, EditsSavesAndClosesTheHouseThroughTheKeyboard)
{
    // Empty: menus, toolbar, the left panel on "Shapes", the empty view's picture and text, disabled buttons.
    StartMivo();
    const QString window = FindProgramWindow("^Mivo$");
    ASSERT_FALSE(window.isEmpty()) << ProgramErrors();
    // The window shows its waiting label until the main view is made.
    CaptureShowing(window, EmptyViewColor, "starting");
    // The waiting label shares the empty view's colour: the main view's first frame ends it.
    ASSERT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();
    Screenshot(window, "empty");

    // A second start hands the file to the first and ends.
    const QString path = m_harness.WorkPath("house.mivoScene");
    WriteHouseScene(path);
    QProcess second;
    m_harness.Start(second, ProgramHarness::ProgramPath("Mivo"), {"house.mivoScene"}, Environment());
    const sProgramRun forwarding = ProgramHarness::Finish(second);
    EXPECT_EQ(forwarding.exitCode, 1) << forwarding.standardError.toStdString();
    ExpectTitle(window, HouseTitle);
    CaptureShowing(window, HouseBackgroundColor, "loaded");

    // One tab "house": its viewport shows the background at its corners (darkened to half where the renderer's
    // letterbox bars lie outside the camera's frame) and the selected cube in its upper half.
    const QImage house = Screenshot(window, "house");
    const QRgb barColor =
        qRgb(qRed(HouseBackgroundColor) / 2, qGreen(HouseBackgroundColor) / 2, qBlue(HouseBackgroundColor) / 2);
    const QRect viewport =
        ColorBox(house, HouseBackgroundColor, house.rect()) | ColorBox(house, barColor, house.rect());
    ASSERT_FALSE(viewport.isEmpty()) << "no background colour in the capture";
    for (const QPoint& corner :
         {viewport.topLeft(), viewport.topRight(), viewport.bottomLeft(), viewport.bottomRight()}) {
        EXPECT_TRUE(Near(house.pixel(corner), HouseBackgroundColor) || Near(house.pixel(corner), barColor))
            << corner.x() << ", " << corner.y();
    }
    const QRect cube = ColorBox(house, HouseCubeColor, viewport);
    ASSERT_FALSE(cube.isEmpty()) << "no cube colour in the viewport";
    EXPECT_LT(cube.bottom(), viewport.center().y()) << "the cube is not in the upper half";
    EXPECT_TRUE(Near(house.pixel(cube.center()), HouseCubeColor));
    const QRect headers(viewport.left(), viewport.top() - TabHeaderHeight, viewport.width(), TabHeaderHeight);
    const QRect toolbar(0, 0, house.width(), headers.top());
    // Copied for later: see the save.
    Keys(window, {"ctrl+c"});

    // Delete: the cube goes, the document is changed and its close button turns into the disc.
    Keys(window, {"Delete"});
    ExpectTitle(window, ChangedHouseTitle);
    const QImage deleted = CaptureUntil(window, "deleted", [&](const QImage& picture) {
        return ColorBox(picture, HouseCubeColor, viewport).isEmpty() &&
               !ExactDifferenceBox(house, picture, headers).isEmpty();
    });
    EXPECT_TRUE(ColorBox(deleted, HouseCubeColor, viewport).isEmpty());
    const QRect closeButton = ExactDifferenceBox(house, deleted, headers);
    EXPECT_FALSE(closeButton.isEmpty()) << "the tab header did not change";
    EXPECT_LE(closeButton.width(), CloseButtonSize.width());
    EXPECT_LE(closeButton.height(), CloseButtonSize.height());
    // The filled disc covers more pixels in full colour than the thin cross.
    EXPECT_GT(ColorCount(deleted, CloseButtonColor, closeButton), ColorCount(house, CloseButtonColor, closeButton));

    // Undo brings both back; redo deletes again.
    Keys(window, {"ctrl+z"});
    ExpectTitle(window, HouseTitle);
    const QImage restored = CaptureUntil(window, "restored", [&](const QImage& picture) {
        return !ColorBox(picture, HouseCubeColor, viewport).isEmpty() &&
               ExactDifferenceBox(house, picture, headers).isEmpty();
    });
    EXPECT_FALSE(ColorBox(restored, HouseCubeColor, viewport).isEmpty());
    EXPECT_TRUE(ExactDifferenceBox(house, restored, headers).isEmpty());
    Keys(window, {"ctrl+shift+z"});
    ExpectTitle(window, ChangedHouseTitle);
    const QImage redone = CaptureUntil(window, "redone", [&](const QImage& picture) {
        return ColorBox(picture, HouseCubeColor, viewport).isEmpty();
    });
    EXPECT_TRUE(ColorBox(redone, HouseCubeColor, viewport).isEmpty());

    // The mode keys press their toolbar buttons. Escape leaves Translation pressed; in mode 6 it returns to Selection.
    Keys(window, {"ctrl+2"});
    const QImage translation = CaptureUntil(window, "translation", [&](const QImage& picture) {
        return !ExactDifferenceBox(redone, picture, toolbar).isEmpty();
    });
    EXPECT_FALSE(ExactDifferenceBox(redone, translation, toolbar).isEmpty()) << "Ctrl+2 pressed no button";
    Keys(window, {"Escape"});
    EXPECT_TRUE(ExactDifferenceBox(translation, Capture(window, "translation-escape"), toolbar).isEmpty());
    Keys(window, {"ctrl+6"});
    const QImage mode6 = CaptureUntil(window, "mode-6", [&](const QImage& picture) {
        return !ExactDifferenceBox(redone, picture, toolbar).isEmpty() &&
               !ExactDifferenceBox(translation, picture, toolbar).isEmpty();
    });
    EXPECT_FALSE(ExactDifferenceBox(redone, mode6, toolbar).isEmpty());
    Keys(window, {"Escape"});
    const QImage selection = CaptureUntil(window, "selection", [&](const QImage& picture) {
        return ExactDifferenceBox(redone, picture, toolbar).isEmpty();
    });
    EXPECT_TRUE(ExactDifferenceBox(redone, selection, toolbar).isEmpty()) << "Selection is not pressed";

    // A new document in a second tab; the next-tab key goes back to "house".
    Keys(window, {"ctrl+n"});
    ExpectTitle(window, UntitledTitle);
    Keys(window, {"ctrl+Tab"});
    ExpectTitle(window, ChangedHouseTitle);

    // Save: written beside the file, then renamed onto it; the target is never deleted.
    const ino_t inodeBefore = Inode(path);
    FolderWatch watch(m_harness.Work());
    ASSERT_TRUE(watch.IsValid());
    Keys(window, {"ctrl+s"});
    // Each save takes a temporary name of its own; this is the program's first.
    const QString temporary = "house~tmp1.mivoScene";
    EXPECT_TRUE(watch.WaitUntil(
        [&](const std::vector<sFolderEvent>&) {
            return watch.Saw(temporary, FolderEventMovedFrom) && watch.Saw("house.mivoScene", FolderEventMovedTo);
        },
        XServer::TimeoutMs))
        << ::testing::PrintToString(watch.Events());
    // The writer may fill another file and rename it; the temporary name is made either way.
    EXPECT_TRUE(watch.Saw(temporary, FolderEventCreated) || watch.Saw(temporary, FolderEventMovedTo))
        << ::testing::PrintToString(watch.Events());
    EXPECT_FALSE(watch.Saw("house.mivoScene", FolderEventDeleted)) << ::testing::PrintToString(watch.Events());
    EXPECT_NE(Inode(path), inodeBefore);
    EXPECT_FALSE(QFile::exists(m_harness.WorkPath(temporary)));
    ExpectTitle(window, HouseTitle);
    EXPECT_EQ(LoadedNodeNames(path), QStringList());
    const ino_t inodeSaved = Inode(path);

    // The save cleared the undo history and left nothing to delete, so the cube copied at the start comes back by
    // paste, and Delete removes it again: the document is changed once more.
    Keys(window, {"ctrl+v", "Delete"});
    ExpectTitle(window, ChangedHouseTitle);

    // Closing the changed document asks first ("Project 'house' has been changed.\nWould you like to save the
    // changes?"); Cancel keeps it.
    AnswerSaveQuestion(window, "ctrl+w", "Escape", "save-question");
    ExpectTitle(window, ChangedHouseTitle);

    // So does closing the window; Cancel keeps it with both tabs.
    AnswerSaveQuestion(window, "alt+F4", "Escape");
    ExpectTitle(window, ChangedHouseTitle);
    Keys(window, {"ctrl+Tab"});
    ExpectTitle(window, UntitledTitle);
    Keys(window, {"ctrl+Tab"});
    ExpectTitle(window, ChangedHouseTitle);

    // No closes "house" without saving it.
    AnswerSaveQuestion(window, "ctrl+w", "alt+n");
    ExpectTitle(window, UntitledTitle);
    EXPECT_EQ(Inode(path), inodeSaved);
    EXPECT_EQ(m_program.state(), QProcess::Running) << ProgramErrors();
}

namespace {

// Reads the process's output into said until it holds the line, the process ends or the time is up; whether it came.
bool WaitForLine(QProcess& process, QByteArray& said, const QByteArray& line)
{
    const QDeadlineTimer deadline(XServer::TimeoutMs);
    while (!said.split('\n').contains(line) && !deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        said += process.readAllStandardOutput();
    }
    return said.split('\n').contains(line);
}

INode* SavedCube(ICoreInstance& document)
{
    return qobject_cast<INode*>(document.GetScene()->GetRootNode()->GetChild(0, SceneElementNode));
}

} // namespace

// The mouse over the view of a real document: a left drag orbits; in mode 1 a click selects the cube, whose X arrow
// then moves it as far as the pointer goes along the arrow, one undo step; and a model file dragged from another
// program onto the tab bar opens in a tab of its own.
TEST_F(MainViewProgramTest, OrbitsMovesAndUndoesWithTheMouseAndOpensAModelDroppedOnTheTabBar)
{
    const QString path = m_harness.WorkPath("cube.mivoScene");
    WritePlainCubeScene(path);
    StartMivo({"cube.mivoScene"});
    const QString window = FindProgramWindow("Mivo$");
    ASSERT_FALSE(window.isEmpty()) << ProgramErrors();
    const QString cubeTitle = QStringLiteral("cube \u2014 Mivo");
    ExpectTitle(window, cubeTitle);
    // The view: the background, darkened to half in the letterbox bars outside the camera's frame.
    const QImage loaded = CaptureShowing(window, CubeBackgroundColor, "cube-loaded");
    const QRgb barColor =
        qRgb(qRed(CubeBackgroundColor) / 2, qGreen(CubeBackgroundColor) / 2, qBlue(CubeBackgroundColor) / 2);
    const QRect viewport =
        ColorBox(loaded, CubeBackgroundColor, loaded.rect()) | ColorBox(loaded, barColor, loaded.rect());
    ASSERT_FALSE(viewport.isEmpty()) << "no background colour in the capture";

    // A left drag of 100 pixels right in ten steps, left of the cube: the camera turns by -0.5 degree a pixel.
    Drag(window, viewport.topLeft() + QPoint(20, viewport.height() / 2), QPoint(100, 0), 10);
    Server().RunTool("xdotool", {"mousemove", "1599", "899"});
    Screenshot(window, "orbited");
    std::unique_ptr<ICoreInstance> saved = Save(window, "cube.mivoScene");
    ASSERT_NE(saved, nullptr);
    EXPECT_NEAR(saved->GetScene()->GetCamera()->GetYawParameter()->GetValue(), 220.0f, 1e-3f);

    // Translation, a click on the cube selects it and shows the move gizmo at its centre; the pointer hovers the X
    // arrow 120 s out (60 pixels when the arrow lies across the view) and drags it 50 pixels further along the arrow.
    Keys(window, {"ctrl+2"});
    const FittedView view(*saved->GetScene()->GetCamera(), viewport.size());
    const glm::vec2 centre = view.Pixel(glm::vec3(0.0f));
    Click(window, viewport.topLeft() + Rounded(centre));
    const QPoint hover = Rounded(view.Pixel(glm::vec3(120.0f * view.ScreenScale(glm::vec3(0.0f)), 0.0f, 0.0f)));
    const glm::vec2 along = glm::normalize(glm::vec2(float(hover.x()), float(hover.y())) - centre);
    const QPoint end = Rounded(glm::vec2(float(hover.x()), float(hover.y())) + 50.0f * along);
    Drag(window, viewport.topLeft() + hover, end - hover, 5);
    ExpectTitle(window, QStringLiteral("cube* \u2014 Mivo"));
    saved = Save(window, "cube.mivoScene");
    ASSERT_NE(saved, nullptr);
    const FittedView savedView(*saved->GetScene()->GetCamera(), viewport.size());
    const float predicted = savedView.NearestAxisX(end) - savedView.NearestAxisX(hover);
    const glm::vec3 moved = SavedCube(*saved)->GetPositionParameter()->GetValue();
    EXPECT_NEAR(moved.x, predicted, 0.02f * std::abs(predicted)) << "hover " << hover.x() << ", " << hover.y();
    EXPECT_GT(predicted, 0.0f);
    EXPECT_EQ(moved.y, 0.0f);
    EXPECT_EQ(moved.z, 0.0f);

    // The save cleared the undo history, so a second drag along the arrow is the one Ctrl+Z takes back: the cube is
    // exactly where the first drag left it, and the document is as saved.
    const glm::vec3 gizmo(moved.x, 0.0f, 0.0f);
    const glm::vec2 movedCentre = savedView.Pixel(gizmo);
    const glm::vec2 movedHover = savedView.Pixel(gizmo + glm::vec3(120.0f * savedView.ScreenScale(gizmo), 0.0f, 0.0f));
    const QPoint secondHover = Rounded(movedHover);
    Drag(window, viewport.topLeft() + secondHover, Rounded(50.0f * glm::normalize(movedHover - movedCentre)), 5);
    ExpectTitle(window, QStringLiteral("cube* \u2014 Mivo"));
    Keys(window, {"ctrl+z"});
    ExpectTitle(window, cubeTitle);
    saved = Save(window, "cube.mivoScene");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(SavedCube(*saved)->GetPositionParameter()->GetValue(), moved);

    // Another program drags a model file onto the tab bar, the row above the view: it opens in a second tab.
    const QString model = m_harness.WorkPath("second.mivoScene");
    WriteScene(model, "Group", "Mesh");
    QProcess source;
    m_harness.Start(source, ProgramHarness::ProgramPath("MivoDragSourceProbe"), {model, "1440", "820"}, Environment());
    const QString sourceWindow = FindWindow(Server(), "^Drag source$", source.processId());
    ASSERT_FALSE(sourceWindow.isEmpty()) << source.readAllStandardError().toStdString();
    EXPECT_TRUE(MovePointer(Server(), sourceWindow, {QPoint(60, 30)}));
    EXPECT_TRUE(SetMouseButton(Server(), 1, true));
    const QPoint tabBar = viewport.topLeft() + QPoint(viewport.width() / 2, -TabHeaderHeight / 2);
    EXPECT_TRUE(MovePointer(Server(), window, {tabBar + QPoint(-20, 0), tabBar + QPoint(-10, 0), tabBar}));
    // Released once the tab bar has taken the drag, as the source learns it.
    QByteArray said;
    EXPECT_TRUE(WaitForLine(source, said, "accepted")) << said.toStdString() << ProgramErrors();
    EXPECT_TRUE(SetMouseButton(Server(), 1, false));
    EXPECT_TRUE(WaitForLine(source, said, "dropped")) << said.toStdString() << ProgramErrors();
    ExpectTitle(window, QStringLiteral("second \u2014 Mivo"));
    EXPECT_EQ(m_program.state(), QProcess::Running) << ProgramErrors();
    source.kill();
    source.waitForFinished();
}

// More tabs than the centre view holds: the headers stay inside it, the current one in sight, and the panels on
// either side keep their look.
TEST_F(MainViewProgramTest, EightTabsStayInsideTheCentreView)
{
    QStringList files;
    for (const char name : QByteArray("abcdefgh")) {
        files.append(QStringLiteral("%1.mivoScene").arg(QLatin1Char(name)));
        WriteHouseScene(m_harness.WorkPath(files.last()));
    }
    StartMivo(files);
    const QString window = FindProgramWindow("Mivo$");
    ASSERT_FALSE(window.isEmpty()) << ProgramErrors();
    // The last file opened is the current document.
    ExpectTitle(window, QStringLiteral("h \u2014 Mivo"));
    ASSERT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();
    // The title comes with the tab; its view shows the background once the document has loaded.
    CaptureShowing(window, HouseBackgroundColor, "eight-tabs-loaded");
    const QImage tabs = Screenshot(window, "eight-tabs");

    // The baseline's tolerance lets a few grey headers pass over the grey frame of a panel: the header row beside
    // the viewport holds no header. One line below the titles, whose edges blend into any grey.
    const QRgb barColor =
        qRgb(qRed(HouseBackgroundColor) / 2, qGreen(HouseBackgroundColor) / 2, qBlue(HouseBackgroundColor) / 2);
    const QRect viewport = ColorBox(tabs, HouseBackgroundColor, tabs.rect()) | ColorBox(tabs, barColor, tabs.rect());
    ASSERT_FALSE(viewport.isEmpty()) << "no background colour in the capture";
    const int lineBelowTitles = viewport.top() - 3;
    const QRect left(0, lineBelowTitles, viewport.left(), 1);
    const QRect centre(viewport.left(), lineBelowTitles, viewport.width(), 1);
    const QRect right(viewport.right() + 1, lineBelowTitles, tabs.width() - viewport.right() - 1, 1);
    EXPECT_FALSE(ColorBox(tabs, UnselectedHeaderColor, centre).isEmpty());
    EXPECT_TRUE(ColorBox(tabs, UnselectedHeaderColor, left).isEmpty())
        << ::testing::PrintToString(ColorBox(tabs, UnselectedHeaderColor, left));
    EXPECT_TRUE(ColorBox(tabs, UnselectedHeaderColor, right).isEmpty())
        << ::testing::PrintToString(ColorBox(tabs, UnselectedHeaderColor, right));
}
