// The materials, animations and snapshots panels and the lightmap, callout style and start-up animations windows of
// the real program, driven through one run on one document as a person would.
#include "FolderWatch.h"
#include "SceneFixtures.h"
#include "ScreenshotCheck.h"
#include "WindowProgramTest.h"
#include "WindowTools.h"

#include "IAnimation.h"
#include "IAnimationManager.h"
#include "IBooleanParameter.h"
#include "ICalloutNode.h"
#include "ICalloutStyle.h"
#include "ICalloutStyleManager.h"
#include "ICamera.h"
#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "IEnumParameter.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScalarParameter.h"
#include "IScene.h"
#include "ISceneProperties.h"
#include "ISnapshotManager.h"
#include "IStringParameter.h"
#include "IVec3Parameter.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString StudioTitle = QStringLiteral("studio \u2014 Mivo");
const QString ChangedStudioTitle = QStringLiteral("studio* \u2014 Mivo");

// The document's plain background, which the view shows once it has loaded.
constexpr QRgb StudioBackgroundColor = qRgb(40, 80, 120);
const QString CalloutText = QStringLiteral("Label");
constexpr float CalloutFontSize = 16.0f;

// The toolbar's buttons: "Scene Tree" on the left; "Scene Materials", "Scene Settings", "Animations" and "Snapshots"
// on the right.
const QPoint SceneTreeButton(192, 44);
const QPoint MaterialsButton(1048, 44);
const QPoint SceneSettingsButton(1132, 44);
const QPoint AnimationsButton(1174, 44);
const QPoint SnapshotsButton(1216, 44);

// The scene tree's rows, 22 pixels high below its search field: M with its arrow, its two geometries, then K. A
// selected row's highlight is looked for right of the names.
constexpr int TreeFirstRowTop = 144;
constexpr int TreeRowHeight = 22;
constexpr int TreeArrowX = 12;
constexpr int TreeNameX = 48;
constexpr int TreeHighlightX = 280;
const QRgb SelectedRowColor = qRgb(0xCD, 0xE2, 0xF7);

// The right panel. Its scroll bar lies at its right edge; its handle starts at the top, where a press at this height
// catches it. A drag of the handle scrolls the panel by the same share of its content.
const QRect RightPanel(962, 68, 278, 632);
constexpr int ScrollBarX = 1236;
constexpr int HandleTopPressY = 110;
const QRgb ScrollHandleColor = qRgb(0xCE, 0xCE, 0xCE);

// The materials panel at the top: the preview ball, then the list of materials, the floor's first, 22 pixels a row.
const QRect PreviewBall(968, 74, 266, 266);
const QRect PreviewSelector(968, 345, 265, 38);
const QPoint GoldRow(1000, 458);
const QPoint SteelRow(1000, 502);
// Scrolled by the handle's drags from the top: the list over the material's own section; the first layer's
// roughness field; the layer buttons' "+" over the first layer's header, whose arrow folds it, and the second's.
constexpr int BaselineScroll = 25;
constexpr int RoughnessScroll = 260;
const QPoint RoughnessField(1072, 521);
constexpr int LayersScroll = 120;
const QPoint AddLayerButton(1000, 270);
const QPoint FirstLayerArrow(975, 422);
const QRect LayerHeaders(962, 405, 278, 64);
// Where the header after the first one stands once the first is folded: grey, or highlighted when current.
const QPoint SecondLayerHeader(1150, 452);
const QRgb LayerHeaderColor = qRgb(0xE6, 0xE6, 0xE6);

// The animations panel's "+", and the timeline under the view: its ruler from frame 0 to 240, with the cursor's
// and the keyframe ticks' colours, and its "Set keyframe" button.
const QPoint CreateAnimationButton(1002, 92);
const QRect Timeline(301, 540, 660, 160);
const QRect Ruler(317, 638, 629, 36);
constexpr int RulerY = 655;
constexpr int FrameZeroX = 317;
constexpr int Frame24X = 380;
const QRgb CursorColor = qRgb(0x37, 0x77, 0xBC);
const QRgb KeyframeColor = qRgb(0xE0, 0x8A, 0x00);
const QPoint SetKeyframeButton(577, 562);

// The snapshots panel: "+", "Update" and the first row's picture; the view, where a drag orbits.
const QPoint CreateSnapshotButton(1035, 298);
const QPoint UpdateSnapshotButton(1035, 332);
const QRect FirstSnapshotPicture(976, 84, 72, 48);
const QRect View(301, 149, 660, 495);

// The lightmap window: its two options, its progress bar, Compute and OK.
const QPoint ResolutionBox(250, 23);
const QPoint QualityBox(250, 55);
const QRect LightmapProgressBar(10, 95, 430, 16);
const QPoint ComputeButton(60, 270);
const QPoint LightmapOk(284, 270);
const QRect LightmapOkArea(234, 252, 100, 36);

// Where the callout styles window goes on the screen, so that it hides nothing of the view; its font size field and
// Save.
const QPoint CalloutStylesPlace(1012, 200);
const QPoint FontSizeField(360, 191);
const QPoint SaveStylesButton(474, 530);

// The scene settings panel scrolled to its end: "Start-up Animations...". The start-up animations window: the first
// row's Play box and OK.
const QPoint StartupAnimationsButton(1073, 674);
const QPoint FirstPlayBox(196, 52);
const QPoint StartupOk(553, 330);

// The keys from the main view: Tools' entry two above its last, Scene's last.
const QStringList LightmapKeys = {"alt", "Right", "Right", "Right", "Down", "Up", "Up", "Up", "Return"};
const QStringList CalloutStylesKeys = {"alt", "Right", "Right", "Down", "Up", "Return"};

// How many pixels of the area differ from its commonest colour: none where it is plain.
int PixelsOffPlain(const QImage& picture, const QRect& area)
{
    const QRect inside = area & picture.rect();
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y)];
    }
    int commonest = 0;
    for (const int count : counts)
        commonest = std::max(commonest, count);
    return inside.width() * inside.height() - commonest;
}

// How many pixels of the area are dark in one picture only: few where both show the same text on backgrounds that
// differ a little (its edges blend with them), many where the text differs.
int TextDifference(const QImage& first, const QImage& second, const QRect& area)
{
    int count = 0;
    const QRect inside = area & first.rect() & second.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if ((qGray(first.pixel(x, y)) < 0x80) != (qGray(second.pixel(x, y)) < 0x80))
                ++count;
        }
    }
    return count;
}
constexpr int SameTextAtMost = 20;
constexpr int OtherTextAtLeast = 60;

// The middle of the right panel's scroll bar handle, the longest grey run of the bar's column; -1 while the bar is
// hidden.
int HandleMiddle(const QImage& picture)
{
    int bestTop = -1, bestLength = 0;
    for (int y = RightPanel.top(), runTop = -1; y <= RightPanel.bottom() + 1; ++y) {
        const QRgb pixel = y <= RightPanel.bottom() ? picture.pixel(ScrollBarX, y) : qRgb(0xFF, 0xFF, 0xFF);
        const bool grey = Near(pixel, ScrollHandleColor);
        if (grey && runTop < 0)
            runTop = y;
        if (!grey && runTop >= 0) {
            if (y - runTop > bestLength) {
                bestTop = runTop;
                bestLength = y - runTop;
            }
            runTop = -1;
        }
    }
    return bestLength >= 20 ? bestTop + bestLength / 2 : -1;
}

int TreeRowCentre(int row)
{
    return TreeFirstRowTop + row * TreeRowHeight + TreeRowHeight / 2;
}

QRect TreeRow(int row)
{
    return QRect(0, TreeFirstRowTop + row * TreeRowHeight, 300, TreeRowHeight);
}

bool TreeRowSelected(const QImage& picture, int row)
{
    return Near(picture.pixel(TreeHighlightX, TreeRowCentre(row)), SelectedRowColor);
}

// Under the root the mesh node M with two cubes, G1 on "Gold" of two layers and G2 on "Rubber", and the text callout
// K above them on the style "Notes"; "Steel" is on nothing. The view shows them over a plain background, without a
// floor.
void WriteStudioScene(const QString& path)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    IScene& scene = *document->GetScene();
    IMaterialManager& materials = *scene.GetMaterialManager();
    IMaterial* gold = materials.CreateMaterial(QStringLiteral("Gold"));
    ASSERT_NE(gold->CreateLayer(1), nullptr);
    gold->GetLayer(1)->GetNameParameter()->SetValueNoUndo(QStringLiteral("Coat"));
    gold->UpdateLayers();
    IMaterial* rubber = materials.CreateMaterial(QStringLiteral("Rubber"));
    ASSERT_NE(materials.CreateMaterial(QStringLiteral("Steel")), nullptr);

    INode* root = scene.GetRootNode();
    auto* m = qobject_cast<IMeshNode*>(root->CreateChildNode(QStringLiteral("M"), SceneElementMeshNode, true));
    ASSERT_NE(m, nullptr);
    // Clockwise: the front faces of the one-sided materials.
    ASSERT_TRUE(AddCubeGeometry(*m, gold, glm::vec3(-1.2f, 0.0f, 0.0f), 0.6f, true));
    ASSERT_TRUE(AddCubeGeometry(*m, rubber, glm::vec3(1.2f, 0.0f, 0.0f), 0.6f, true));

    ICalloutStyle* notes = scene.GetCalloutStyleManager()->AddStyle();
    ASSERT_NE(notes, nullptr);
    notes->GetNameParameter()->SetValueNoUndo(QStringLiteral("Notes"));
    notes->GetFontSizeParameter()->SetValueNoUndo(CalloutFontSize);
    INode* k = root->CreateChildNode(QStringLiteral("K"), SceneElementCalloutNode, true);
    ASSERT_NE(k, nullptr);
    k->GetPositionParameter()->SetValueNoUndo(glm::vec3(0.0f, 0.0f, 1.5f));
    auto* callout = static_cast<ICalloutNode*>(k->qt_metacast("com.mivo3.ICalloutNode"));
    ASSERT_NE(callout, nullptr);
    callout->GetCalloutTypeParameter()->SetValueNoUndo(CalloutTypeText);
    callout->GetTextParameter()->SetValueNoUndo(CalloutText);
    callout->GetStyleParameter()->SetValueNoUndo(1);

    ISceneProperties& properties = *scene.GetProperties();
    properties.GetBackgroundModeParameter()->SetValueNoUndo(BackgroundPlain);
    properties.GetBackgroundColorParameter()->SetValueNoUndo(
        glm::vec4(qRed(StudioBackgroundColor), qGreen(StudioBackgroundColor), qBlue(StudioBackgroundColor), 255.0f) /
        255.0f);
    properties.GetFloorEnabledParameter()->SetValueNoUndo(false);
    ICamera& camera = *scene.GetCamera();
    camera.GetTargetParameter()->SetValueNoUndo(glm::vec3(0.0f));
    camera.GetDistanceParameter()->SetValueNoUndo(8.0f);
    camera.GetYawParameter()->SetValueNoUndo(270.0f);
    document->SaveScene(path, sSavingOptions{true, false, true});
}

std::unique_ptr<ICoreInstance> LoadDocument(const QString& path)
{
    std::unique_ptr<ICoreInstance> document = CreateDocument();
    if (!document || !document->LoadScene(path, sLoadingOptions{true, true}))
        return nullptr;
    return document;
}

class DocumentPanelsProgramTest : public WindowProgramTest
{
protected:
    QString DocumentPath() const { return m_harness.WorkPath("studio.mivoScene"); }

    void Screenshot(const QString& windowId, const char* baseline)
    {
        PointerAway();
        EXPECT_TRUE(MatchesScreenshotBaseline(Server(), windowId, Baseline(baseline), OutputFolder()));
    }
    // The base's capture until the condition holds, failing the check when it never did.
    QImage CaptureUntil(const QString& windowId, const char* name, const std::function<bool(const QImage&)>& condition)
    {
        const QImage picture = WindowProgramTest::CaptureUntil(windowId, name, condition);
        EXPECT_TRUE(condition(picture)) << name;
        return picture;
    }
    QImage CaptureChanged(const QString& windowId, const char* name, const QImage& before, const QRect& area)
    {
        return CaptureUntil(windowId, name,
                            [&](const QImage& picture) { return !DifferenceBox(before, picture, area).isEmpty(); });
    }
    QImage CaptureSame(const QString& windowId, const char* name, const QImage& as, const QRect& area)
    {
        return CaptureUntil(windowId, name,
                            [&](const QImage& picture) { return DifferenceBox(as, picture, area).isEmpty(); });
    }
    // Drags the right panel's scroll bar handle from the press height by the distance, in steps; the panel moves by
    // the same share of its content, wherever the handle was pressed.
    void ScrollPanel(const QString& windowId, int pressY, int distance)
    {
        Drag(windowId, QPoint(ScrollBarX, pressY), QPoint(ScrollBarX, pressY + distance), 5);
    }
    // Drags the right panel's scroll bar handle up past the panel's top, again while the panel does not show its top
    // as in the picture: a slow program has taken a drag for less. The bar shows under the pointer; the press is at
    // the handle's middle wherever the content left it.
    void ScrollPanelToTop(const QString& windowId, const QImage& top)
    {
        const QPoint overBar(ScrollBarX, RightPanel.center().y());
        for (int attempt = 0; attempt < 3; ++attempt) {
            int handleY = -1;
            const QDeadlineTimer deadline(ProgramHarness::DefaultTimeoutMs);
            do {
                EXPECT_TRUE(MovePointer(Server(), windowId, {overBar}));
                handleY = HandleMiddle(Capture(windowId, "studio-scroll-bar"));
            } while (handleY < 0 && !deadline.hasExpired());
            ASSERT_GE(handleY, 0) << "the scroll bar did not show";
            Drag(windowId, QPoint(ScrollBarX, handleY), QPoint(ScrollBarX, 0), 5);
            PointerAway();
            if (DifferenceBox(top, Capture(windowId, "studio-scrolled-up"), PreviewSelector).isEmpty())
                return;
        }
        ADD_FAILURE() << "the panel did not scroll back to its top";
    }
    // Picks the option "steps" below (above when negative) the current one of the list box at the point.
    void ChooseOption(const QString& windowId, const QPoint& box, int steps)
    {
        Click(windowId, box);
        QStringList keys;
        for (int step = 0; step < qAbs(steps); ++step)
            keys.append(steps > 0 ? "Down" : "Up");
        keys.append("Return");
        Keys(windowId, keys);
    }
    // Replaces the text of the field at the point and ends the edit with Return.
    void Retype(const QString& windowId, const QPoint& field, const QString& text)
    {
        Click(windowId, field);
        Keys(windowId, {"ctrl+a"});
        Type(windowId, text);
        Keys(windowId, {"Return"});
    }
    void SaveDocument(const QString& window)
    {
        FolderWatch saved(m_harness.Work());
        ASSERT_TRUE(saved.IsValid());
        Keys(window, {"ctrl+s"});
        EXPECT_TRUE(saved.WaitUntil(
            [&](const std::vector<sFolderEvent>&) { return saved.Saw("studio.mivoScene", FolderEventMovedTo); },
            XServer::TimeoutMs))
            << ::testing::PrintToString(saved.Events()) << ProgramErrors();
        // The save has ended once the title says so; until then the document takes no edit.
        ExpectTitle(window, StudioTitle);
    }
    // The tool window the keys open from the main window, raised above it, which takes the focus back without a
    // window manager.
    QString OpenWindow(const QString& window, const QStringList& keys, const QString& titlePattern)
    {
        Keys(window, keys);
        const QString tool = FindProgramWindow(titlePattern);
        EXPECT_FALSE(tool.isEmpty()) << titlePattern.toStdString() << ProgramErrors();
        if (!tool.isEmpty()) {
            EXPECT_EQ(Server().RunTool("xdotool", {"windowraise", tool}).exitCode, 0);
        }
        return tool;
    }
};

} // namespace

// One run through the document's panels and tool windows; the saved file keeps what they changed.
TEST_F(DocumentPanelsProgramTest, EditsMaterialsAnimationsSnapshotsAndToolWindowsInOneRun)
{
    WriteStudioScene(DocumentPath());
    ASSERT_FALSE(HasFatalFailure());
    StartMivo({"studio.mivoScene"});
    const QString window = FindProgramWindow("Mivo$");
    ASSERT_FALSE(window.isEmpty()) << ProgramErrors();
    ExpectTitle(window, StudioTitle);
    ASSERT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();
    const QImage loaded = CaptureUntil(window, "studio-loaded", [](const QImage& picture) {
        return !ColorBox(picture, StudioBackgroundColor, View).isEmpty();
    });

    // The scene tree with M's geometries beside the materials panel. Each click waits for the picture of the one
    // before, as the rows it aims at are made when the panel draws.
    Click(window, SceneTreeButton);
    const QImage tree = CaptureChanged(window, "studio-tree", loaded, TreeRow(0));
    Click(window, QPoint(TreeArrowX, TreeRowCentre(0)));
    const QImage expanded = CaptureChanged(window, "studio-tree-expanded", tree, TreeRow(2));
    Click(window, MaterialsButton);
    const QImage materials = CaptureChanged(window, "studio-materials", expanded, PreviewBall);

    // A click on Gold's row makes it current: the list over its sections.
    Click(window, GoldRow);
    const QImage gold = CaptureChanged(window, "studio-gold", materials, QRect(GoldRow, QSize(1, 1)));
    ScrollPanel(window, HandleTopPressY, BaselineScroll);
    Screenshot(window, "materials");

    // 60 typed into the first layer's roughness: the ball loses its sharp highlight.
    ScrollPanel(window, HandleTopPressY + BaselineScroll, RoughnessScroll - BaselineScroll);
    Retype(window, RoughnessField, "60");
    ExpectTitle(window, ChangedStudioTitle);
    ScrollPanelToTop(window, gold);
    const QImage rough = CaptureChanged(window, "studio-rough", gold, PreviewBall);
    EXPECT_FALSE(DifferenceBox(gold, rough, PreviewBall).isEmpty()) << "the ball did not change";

    // With the first layer folded the second one's header shows below it. "+" adds a layer after the first one,
    // whose header then shows there, and Ctrl+Z takes it away again.
    ScrollPanel(window, HandleTopPressY, LayersScroll);
    const QImage layers = CaptureChanged(window, "studio-layers", rough, LayerHeaders);
    Click(window, FirstLayerArrow);
    // A slow program shows the first layer current before it folds it: the second header's band is waited for.
    const QImage twoLayers = CaptureUntil(window, "studio-two-layers", [&](const QImage& picture) {
        return TextDifference(layers, picture, LayerHeaders) >= OtherTextAtLeast &&
               Near(picture.pixel(SecondLayerHeader), LayerHeaderColor);
    });
    Click(window, AddLayerButton);
    // The new layer comes current, highlighted.
    const QImage threeLayers = CaptureUntil(window, "studio-three-layers", [&](const QImage& picture) {
        return TextDifference(twoLayers, picture, LayerHeaders) >= OtherTextAtLeast &&
               Near(picture.pixel(SecondLayerHeader), SelectedRowColor);
    });
    EXPECT_GE(TextDifference(twoLayers, threeLayers, LayerHeaders), OtherTextAtLeast) << "no layer came";
    Keys(window, {"ctrl+z"});
    const QImage undone = CaptureUntil(window, "studio-layer-undone", [&](const QImage& picture) {
        return TextDifference(twoLayers, picture, LayerHeaders) <= SameTextAtMost;
    });
    EXPECT_LE(TextDifference(twoLayers, undone, LayerHeaders), SameTextAtMost) << "the layer stayed";

    // Steel's row dragged onto G2's row of the scene tree: G2's row names Steel.
    ScrollPanelToTop(window, gold);
    const QImage top = CaptureSame(window, "studio-top", rough, QRect(SteelRow, QSize(100, 1)));
    const int dropLogged = ProgramLog().size();
    Drag(window, SteelRow, QPoint(TreeNameX, TreeRowCentre(2)), 10, "Scene tree drop target: material at row 2");
    EXPECT_TRUE(WaitForProgramLog("Scene tree drop:", dropLogged)) << ProgramErrors();
    const QImage steeled = CaptureChanged(window, "studio-steel", top, TreeRow(2));
    EXPECT_FALSE(DifferenceBox(top, steeled, TreeRow(2)).isEmpty()) << "G2's row did not change";
    EXPECT_TRUE(DifferenceBox(top, steeled, TreeRow(1)).isEmpty()) << "G1's row changed";

    // "+" of the animations panel makes "Animation 1", and the timeline comes over the view's lower edge.
    Click(window, AnimationsButton);
    const QImage animations = CaptureChanged(window, "studio-animations", steeled, RightPanel);
    Click(window, CreateAnimationButton);
    const QImage timeline = CaptureChanged(window, "studio-timeline", animations, Timeline);
    Screenshot(window, "animations");
    // The cursor dragged from frame 0 to frame 24.
    Drag(window, QPoint(FrameZeroX, RulerY), QPoint(Frame24X, RulerY), 9);
    const QImage frame24 = CaptureUntil(window, "studio-frame-24", [](const QImage& picture) {
        return qAbs(ColorBox(picture, CursorColor, Ruler).center().x() - Frame24X) <= 2;
    });
    EXPECT_NEAR(ColorBox(frame24, CursorColor, Ruler).center().x(), Frame24X, 2);
    // M selected, "Set keyframe" puts a tick under the cursor.
    Click(window, QPoint(TreeNameX, TreeRowCentre(0)));
    CaptureUntil(window, "studio-m", [](const QImage& picture) { return TreeRowSelected(picture, 0); });
    EXPECT_TRUE(ColorBox(frame24, KeyframeColor, Ruler).isEmpty());
    Click(window, SetKeyframeButton);
    const QImage keyed = CaptureUntil(window, "studio-keyframe", [](const QImage& picture) {
        return !ColorBox(picture, KeyframeColor, Ruler).isEmpty();
    });
    EXPECT_NEAR(ColorBox(keyed, KeyframeColor, Ruler).center().x(), Frame24X, 2);

    // "+" of the snapshots panel adds a row with a picture of the view; after an orbit "Update" draws it again.
    Click(window, SnapshotsButton);
    const QImage snapshots = CaptureChanged(window, "studio-snapshots", keyed, RightPanel);
    Click(window, CreateSnapshotButton);
    const QImage snapshot = CaptureUntil(window, "studio-snapshot", [](const QImage& picture) {
        return PixelsOffPlain(picture, FirstSnapshotPicture) > 100;
    });
    EXPECT_FALSE(DifferenceBox(snapshots, snapshot, FirstSnapshotPicture).isEmpty());
    Screenshot(window, "snapshots");
    // A left drag of 100 pixels right in the view, left of the cubes, orbits the camera.
    Drag(window, QPoint(View.left() + 20, View.center().y()), QPoint(View.left() + 120, View.center().y()), 10);
    const QImage orbited = CaptureChanged(window, "studio-orbited", snapshot, View);
    Click(window, UpdateSnapshotButton);
    const QImage updated = CaptureChanged(window, "studio-updated", orbited, FirstSnapshotPicture);
    EXPECT_FALSE(DifferenceBox(orbited, updated, FirstSnapshotPicture).isEmpty()) << "the picture stayed";

    // Saved, the document has no change; the lightmap window's bake at its smallest size and lowest quality moves
    // the progress bar and enables OK, and OK adds one step to it.
    SaveDocument(window);
    const QString lightmap = OpenWindow(window, LightmapKeys, "^Lightmap$");
    ASSERT_FALSE(lightmap.isEmpty());
    const QImage idle = Capture(lightmap, "lightmap-idle");
    ChooseOption(lightmap, ResolutionBox, -2);
    ChooseOption(lightmap, QualityBox, -1);
    const QImage options = CaptureChanged(lightmap, "lightmap-options", idle, QRect(ResolutionBox, QSize(100, 40)));
    Click(lightmap, ComputeButton);
    CaptureChanged(lightmap, "lightmap-progress", options, LightmapProgressBar);
    const QImage ready = CaptureChanged(lightmap, "lightmap-ready", options, LightmapOkArea);
    EXPECT_FALSE(DifferenceBox(options, ready, LightmapOkArea).isEmpty()) << "OK stayed disabled";
    Click(lightmap, LightmapOk);
    EXPECT_TRUE(WaitUntilWindowGone(Server(), lightmap)) << ProgramErrors();
    ExpectTitle(window, ChangedStudioTitle);
    Keys(window, {"ctrl+z"});
    ExpectTitle(window, StudioTitle);

    // A larger font in the callout styles window draws the callout's label larger; Ctrl+Z draws it as it was.
    const QString styles = OpenWindow(window, CalloutStylesKeys, "^Callout Styles$");
    ASSERT_FALSE(styles.isEmpty());
    EXPECT_EQ(Server()
                  .RunTool("xdotool", {"windowmove", styles, QString::number(CalloutStylesPlace.x()),
                                       QString::number(CalloutStylesPlace.y())})
                  .exitCode,
              0);
    const QImage label = Capture(window, "callout-label");
    Retype(styles, FontSizeField, "40");
    const QImage larger = CaptureChanged(window, "callout-larger", label, View);
    EXPECT_FALSE(DifferenceBox(label, larger, View).isEmpty()) << "the label stayed";
    Keys(window, {"ctrl+z"});
    const QImage restored = CaptureSame(window, "callout-restored", label, View);
    EXPECT_TRUE(DifferenceBox(label, restored, View).isEmpty()) << "the label stayed larger";
    ExpectTitle(window, StudioTitle);
    Click(styles, SaveStylesButton);
    EXPECT_TRUE(WaitUntilWindowGone(Server(), styles)) << ProgramErrors();

    // The scene's start-up animations: "Animation 1" plays; OK stores it, and Ctrl+S saves.
    Click(window, SceneSettingsButton);
    const QImage settings = CaptureChanged(window, "studio-settings", restored, RightPanel);
    ScrollPanel(window, HandleTopPressY, RightPanel.height());
    CaptureChanged(window, "studio-settings-end", settings, RightPanel);
    Click(window, StartupAnimationsButton);
    const QString startup = FindProgramWindow("^Start-up Animations$");
    ASSERT_FALSE(startup.isEmpty()) << ProgramErrors();
    EXPECT_EQ(Server().RunTool("xdotool", {"windowraise", startup}).exitCode, 0);
    const QImage rows = Capture(startup, "startup-animations");
    Click(startup, FirstPlayBox);
    CaptureChanged(startup, "startup-animations-play", rows, QRect(FirstPlayBox - QPoint(10, 10), QSize(20, 20)));
    Click(startup, StartupOk);
    EXPECT_TRUE(WaitUntilWindowGone(Server(), startup)) << ProgramErrors();
    ExpectTitle(window, ChangedStudioTitle);
    SaveDocument(window);
    EXPECT_EQ(m_program.state(), QProcess::Running) << ProgramErrors();

    // The saved file.
    const std::unique_ptr<ICoreInstance> saved = LoadDocument(DocumentPath());
    ASSERT_NE(saved, nullptr);
    IScene& scene = *saved->GetScene();
    auto* mNode = static_cast<INode*>(scene.GetRootNode()->GetChild(0, SceneElementAllNodes));
    ASSERT_NE(mNode, nullptr);
    auto* m = qobject_cast<IMeshNode*>(mNode);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetGeometryCount(), 2u);
    IMaterial* first = m->GetGeometry(0)->GetMaterial();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "Gold");
    ASSERT_NE(m->GetGeometry(1)->GetMaterial(), nullptr);
    EXPECT_EQ(m->GetGeometry(1)->GetMaterial()->GetName(), "Steel");
    ASSERT_EQ(first->GetLayerCount(), 2u);
    EXPECT_FLOAT_EQ(first->GetLayer(0)->GetRoughnessParameter()->GetValue(), 60.0f);
    EXPECT_EQ(first->GetLayer(1)->GetNameParameter()->GetValue(), "Coat");

    IAnimationManager& animationList = *scene.GetAnimationManager();
    ASSERT_EQ(animationList.GetAnimationCount(), 1u);
    IAnimation* animation = animationList.GetAnimation(0);
    EXPECT_EQ(animation->GetNameParameter()->GetValue(), "Animation 1");
    const std::vector<IAnimationTrack*> tracks = mNode->GetAnimationTracks(animation);
    ASSERT_FALSE(tracks.empty());
    for (IAnimationTrack* track : tracks)
        EXPECT_EQ(track->GetTimeSamples(), std::vector<float>{24.0f});

    EXPECT_EQ(scene.GetSnapshotManager()->GetSnapshotCount(), 1u);
    const std::vector<sStartupAnimation> startupAnimations = scene.GetProperties()->GetStartupAnimations();
    ASSERT_EQ(startupAnimations.size(), 1u);
    EXPECT_EQ(startupAnimations[0].animation, 0);
    EXPECT_TRUE(startupAnimations[0].play);
    ICalloutStyleManager& styleList = *scene.GetCalloutStyleManager();
    ASSERT_EQ(styleList.GetStyleCount(), 1u);
    EXPECT_FLOAT_EQ(styleList.GetStyle(0)->GetFontSizeParameter()->GetValue(), CalloutFontSize);
}
