#include "FolderWatch.h"
#include "SceneFixtures.h"
#include "ScreenshotCheck.h"
#include "WindowProgramTest.h"
#include "WindowTools.h"

#include "ICoreInstance.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "IModelSaver.h"
#include "INode.h"
#include "IScene.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString PanelsTitle = QStringLiteral("panels \u2014 Mivo");
const QString ChangedPanelsTitle = QStringLiteral("panels* \u2014 Mivo");
const QString UntitledTitle = QStringLiteral("Untitled \u2014 Mivo");

// The toolbar's buttons that switch the side panels: "Scene Tree" on the left, "Camera" and "Scene Settings" on the
// right.
const QPoint SceneTreeButton(192, 44);
const QPoint CameraButton(1090, 44);
const QPoint SceneSettingsButton(1132, 44);

// The scene tree's rows below its panel's title and search field, 22 pixels high, indented 16 pixels a level; the
// expand arrow and the visibility box lead each row.
constexpr int FirstRowTop = 144;
constexpr int RowHeight = 22;
constexpr int ArrowX = 12;
constexpr int VisibilityBoxX = 32;
constexpr int NameX = 60;
const QRect SceneTreeRows(0, FirstRowTop, 300, 10 * RowHeight);
// The rows right of the visibility boxes of the first two levels. A box reaches into the row below, over or under
// it as the rows happened to be made, which a rebuild changes.
const QRect SceneTreeNames(64, FirstRowTop, 236, 10 * RowHeight);
// A selected row's highlight, looked for right of the names.
const QRgb SelectedRowColor = qRgb(0xCD, 0xE2, 0xF7);
constexpr int HighlightX = 280;
// The right panel.
const QRect RightPanel(962, 68, 278, 632);
// The node panel's list box of a callout's tap action type and its "Metadata..." button.
const QPoint TapActionTypeBox(1158, 560);
const QPoint MetadataButton(1036, 262);
// The metadata window's "+", OK and its first pair's fields.
const QPoint InsertButton(40, 270);
const QPoint OkButton(254, 270);
const QPoint FirstNameField(110, 30);
const QPoint FirstValueField(310, 30);
const QRect FirstPairRow(0, 0, 420, 60);
// The scene settings' background mode list box and the rows of the gradient's second colour and of the blur.
const QPoint BackgroundModeBox(1158, 129);
const QRect GradientColorRow(972, 184, 258, 22);
const QRect BlurRow(972, 217, 258, 22);
// A parameter's title is light grey, or dark grey while the parameter is disabled: only then does a pixel of it
// reach below this grey.
constexpr int DisabledTitleGrey = 0xA0;
// The title column of a parameter row (ParamRow.qml).
constexpr int TitleWidth = 100;

// Whether the parameter row's title shows in its enabled colour.
bool RowEnabled(const QImage& picture, const QRect& row)
{
    const QRect title(row.left(), row.top(), TitleWidth, row.height());
    for (int y = title.top(); y <= title.bottom(); ++y) {
        for (int x = title.left(); x <= title.right(); ++x) {
            if (qGray(picture.pixel(x, y)) < DisabledTitleGrey)
                return false;
        }
    }
    return true;
}

int RowCentre(int row)
{
    return FirstRowTop + row * RowHeight + RowHeight / 2;
}

QRect RowArea(int row)
{
    return QRect(0, FirstRowTop + row * RowHeight, SceneTreeRows.width(), RowHeight);
}

// Whether the row shows a visibility box or a name: dark pixels, which no empty row has.
bool RowShown(const QImage& picture, int row)
{
    const QRect area = RowArea(row) & picture.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(picture.pixel(x, y)) < 0x80)
                return true;
        }
    }
    return false;
}

bool RowSelected(const QImage& picture, int row)
{
    return Near(picture.pixel(HighlightX, RowCentre(row)), SelectedRowColor);
}

// Under the root the mesh node M with the geometries G1 on "Gold" and G2 on "Rubber" and the child node C, then the
// node N and the callout K; beside it "Steel.mivoMaterial", a material file the scene does not hold.
void WritePanelsScene(const QString& path, const QString& materialPath)
{
    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    ASSERT_NE(document, nullptr);
    IScene& scene = *document->GetScene();
    IMaterialManager& materials = *scene.GetMaterialManager();
    IMaterial* gold = materials.CreateMaterial(QStringLiteral("Gold"));
    IMaterial* rubber = materials.CreateMaterial(QStringLiteral("Rubber"));
    INode* root = scene.GetRootNode();
    INode* m = root->CreateChildNode(QStringLiteral("M"), SceneElementMeshNode, true);
    auto* mesh = qobject_cast<IMeshNode*>(m);
    ASSERT_NE(mesh, nullptr);
    std::vector<sImportVertex> triangle(3);
    triangle[1].position = glm::vec3(1.0f, 0.0f, 0.0f);
    triangle[2].position = glm::vec3(0.0f, 1.0f, 0.0f);
    for (sImportVertex& vertex : triangle)
        vertex.normal = glm::vec3(0.0f, 0.0f, 1.0f);
    ASSERT_NE(mesh->AddGeometryFromVertices(gold, triangle, {0, 1, 2}), nullptr);
    ASSERT_NE(mesh->AddGeometryFromVertices(rubber, triangle, {0, 2, 1}), nullptr);
    ASSERT_NE(m->CreateChildNode(QStringLiteral("C"), SceneElementNode, true), nullptr);
    ASSERT_NE(root->CreateChildNode(QStringLiteral("N"), SceneElementNode, true), nullptr);
    ASSERT_NE(root->CreateChildNode(QStringLiteral("K"), SceneElementCalloutNode, true), nullptr);
    document->SaveScene(path, sSavingOptions{true, false, true});

    // The material file is written from a document of its own, so that the scene does not hold "Steel".
    const std::unique_ptr<ICoreInstance> other = CreateDocument();
    ASSERT_NE(other, nullptr);
    sModelSavingContext context;
    context.saveThumbnails = false;
    const QByteArray xml = other->GetScene()->GetMaterialManager()->CreateMaterial("Steel")->SaveToXml(context);
    QFile file(materialPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(xml), xml.size());
}

// The document of a scene file, loaded in this process; null when it does not load.
std::unique_ptr<ICoreInstance> LoadDocument(const QString& path)
{
    std::unique_ptr<ICoreInstance> document = CreateDocument();
    if (!document || !document->LoadScene(path, sLoadingOptions{true, true}))
        return nullptr;
    return document;
}

INode* ChildNamed(INode* parent, const QString& name)
{
    for (size_t index = 0; index < parent->GetChildCount(SceneElementAllNodes); ++index) {
        auto* child = static_cast<INode*>(parent->GetChild(index, SceneElementAllNodes));
        if (child->GetName() == name)
            return child;
    }
    return nullptr;
}

class ScenePanelsProgramTest : public WindowProgramTest
{
protected:
    // The window's steady picture, compared with the named baseline.
    QImage Screenshot(const QString& windowId, const char* baseline)
    {
        PointerAway();
        QImage picture;
        EXPECT_TRUE(MatchesScreenshotBaseline(Server(), windowId, Baseline(baseline), OutputFolder(), &picture));
        return picture.convertToFormat(QImage::Format_RGB32);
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
    void CtrlClick(const QString& windowId, const QPoint& at)
    {
        EXPECT_EQ(Server().RunTool("xdotool", {"keydown", "ctrl"}).exitCode, 0);
        Click(windowId, at);
        EXPECT_EQ(Server().RunTool("xdotool", {"keyup", "ctrl"}).exitCode, 0);
    }
    void DoubleClick(const QString& windowId, const QPoint& at)
    {
        EXPECT_TRUE(MovePointer(Server(), windowId, {at}));
        EXPECT_EQ(Server().RunTool("xdotool", {"click", "--repeat", "2", "--delay", "80", "1"}).exitCode, 0);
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
};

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

// The log's lines about drops and materials, for a failure's message.
QByteArray DropLines(const QByteArray& log)
{
    QByteArrayList lines;
    for (const QByteArray& line : log.split('\n')) {
        if (line.contains("drop") || line.contains("aterial") || line.contains("rror"))
            lines.append(line);
    }
    return lines.join('\n');
}

} // namespace

// One run of the program through the document panels: the scene tree selects, hides, renames, moves and takes a
// dropped material file, the node panel edits a callout's tap action and a node's metadata, and a new document's
// camera and scene settings follow the scene's rules; the saved file keeps what the panels changed.
TEST_F(ScenePanelsProgramTest, EditsTheDocumentThroughTheSceneTreeAndTheSettingsPanels)
{
    const QString path = m_harness.WorkPath("panels.mivoScene");
    const QString steel = m_harness.WorkPath("Steel.mivoMaterial");
    WritePanelsScene(path, steel);
    ASSERT_FALSE(HasFatalFailure());
    StartMivo({"panels.mivoScene"});
    const QString window = FindProgramWindow("Mivo$");
    ASSERT_FALSE(window.isEmpty()) << ProgramErrors();
    ExpectTitle(window, PanelsTitle);
    ASSERT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();

    // The scene tree lists M, N and K; M's arrow shows G1, G2 and C, and a click selects G2. Each click waits for
    // the picture of the one before, as the rows it aims at are made when the panel draws.
    Click(window, SceneTreeButton);
    const QImage rows = CaptureUntil(window, "scene-tree-rows", [](const QImage& picture) {
        return RowShown(picture, 2) && !RowShown(picture, 3);
    });
    EXPECT_TRUE(RowShown(rows, 2) && !RowShown(rows, 3));
    Click(window, QPoint(ArrowX, RowCentre(0)));
    const QImage expanded =
        CaptureUntil(window, "scene-tree-expanded", [](const QImage& picture) { return RowShown(picture, 5); });
    EXPECT_TRUE(RowShown(expanded, 5));
    Click(window, QPoint(NameX, RowCentre(2)));
    const QImage tree =
        CaptureUntil(window, "scene-tree-selected", [](const QImage& picture) { return RowSelected(picture, 2); });
    EXPECT_TRUE(RowSelected(tree, 2));
    Screenshot(window, "scene-tree");

    // A click on N selects it alone, and the node panel shows it; Ctrl+click adds K.
    Click(window, QPoint(NameX, RowCentre(4)));
    const QImage nodeN = CaptureUntil(window, "scene-tree-n", [](const QImage& picture) {
        return RowSelected(picture, 4) && !RowSelected(picture, 2);
    });
    EXPECT_TRUE(RowSelected(nodeN, 4) && !RowSelected(nodeN, 2));
    EXPECT_FALSE(DifferenceBox(tree, nodeN, RightPanel).isEmpty()) << "the node panel did not change";
    CtrlClick(window, QPoint(NameX, RowCentre(5)));
    const QImage both =
        CaptureUntil(window, "scene-tree-nk", [](const QImage& picture) { return RowSelected(picture, 5); });
    EXPECT_TRUE(RowSelected(both, 4) && RowSelected(both, 5));

    // N's visibility box hides N, one undo step that Ctrl+Z takes back.
    Click(window, QPoint(VisibilityBoxX, RowCentre(4)));
    ExpectTitle(window, ChangedPanelsTitle);
    const QImage hidden = CaptureChanged(window, "scene-tree-hidden", both, RowArea(4));
    EXPECT_FALSE(DifferenceBox(both, hidden, RowArea(4)).isEmpty()) << "N's box did not change";
    Keys(window, {"ctrl+z"});
    ExpectTitle(window, PanelsTitle);
    const QImage shown = CaptureSame(window, "scene-tree-shown-again", both, SceneTreeRows);
    EXPECT_TRUE(DifferenceBox(both, shown, SceneTreeRows).isEmpty());

    // A double-click on N edits its name: "Box" and Return rename it, and the node panel's name field shows it.
    DoubleClick(window, QPoint(NameX, RowCentre(4)));
    Type(window, "Box");
    Keys(window, {"Return"});
    ExpectTitle(window, ChangedPanelsTitle);
    const QImage renamed = CaptureUntil(window, "scene-tree-renamed", [&](const QImage& picture) {
        return RowSelected(picture, 4) && !RowSelected(picture, 5) &&
               !DifferenceBox(nodeN, picture, RowArea(4)).isEmpty() &&
               !DifferenceBox(nodeN, picture, RightPanel).isEmpty();
    });
    const QRect nameField = DifferenceBox(nodeN, renamed, RightPanel);
    EXPECT_FALSE(nameField.isEmpty()) << "the node panel kept N's name";
    EXPECT_LT(nameField.height(), 30) << "more than the name field changed";
    EXPECT_FALSE(DifferenceBox(nodeN, renamed, RowArea(4)).isEmpty()) << "N's row kept its name";

    const int dropLogged = ProgramLog().size();
    // Box dragged onto the middle of M's row becomes M's last child, one undo step.
    Drag(window, QPoint(NameX, RowCentre(4)), QPoint(NameX + 10, RowCentre(0)), 10, "Scene tree drop target: M at");
    EXPECT_TRUE(WaitForProgramLog("Scene tree drop:", dropLogged)) << ProgramErrors();
    const QImage moved = CaptureChanged(window, "scene-tree-moved", renamed, SceneTreeNames);
    EXPECT_FALSE(DifferenceBox(renamed, moved, SceneTreeNames).isEmpty()) << "the drop moved no row";
    Keys(window, {"ctrl+z"});
    const QImage unmoved = CaptureSame(window, "scene-tree-move-undone", renamed, SceneTreeNames);
    EXPECT_TRUE(DifferenceBox(renamed, unmoved, SceneTreeNames).isEmpty()) << "one Ctrl+Z did not undo the move";
    // Redone: the saved file shows where Box went; the rows' picture may differ from the first drop's by its hover.
    Keys(window, {"ctrl+shift+z"});
    const QImage redone = CaptureChanged(window, "scene-tree-move-redone", unmoved, SceneTreeNames);

    // Another program drags the material file onto G1's row: G1's material name changes, G2's row stays.
    const int materialLogged = ProgramLog().size();
    QProcess source;
    m_harness.Start(source, ProgramHarness::ProgramPath("MivoDragSourceProbe"), {steel, "1440", "820"}, Environment());
    const QString sourceWindow = FindWindow(Server(), "^Drag source$", source.processId());
    ASSERT_FALSE(sourceWindow.isEmpty()) << source.readAllStandardError().toStdString();
    EXPECT_TRUE(MovePointer(Server(), sourceWindow, {QPoint(60, 30)}));
    EXPECT_TRUE(SetMouseButton(Server(), 1, true));
    const QPoint g1(NameX, RowCentre(1));
    EXPECT_TRUE(MovePointer(Server(), window, {g1 + QPoint(-20, 0), g1 + QPoint(-10, 0), g1}));
    // A slow source starts its drag after these moves, and learns of the target only from moves after that.
    QByteArray said;
    const QDeadlineTimer deadline(XServer::TimeoutMs);
    for (int nudge = 1; !said.split('\n').contains("accepted") && !deadline.hasExpired(); nudge = -nudge) {
        EXPECT_TRUE(MovePointer(Server(), window, {g1 + QPoint(nudge, 0)}));
        source.waitForReadyRead(500);
        said += source.readAllStandardOutput();
    }
    EXPECT_TRUE(said.split('\n').contains("accepted")) << said.toStdString() << ProgramErrors();
    EXPECT_TRUE(SetMouseButton(Server(), 1, false));
    EXPECT_TRUE(WaitForLine(source, said, "dropped")) << said.toStdString() << ProgramErrors();
    // The source says "dropped" before the program has read the URL from it: it stays until the drop is handled.
    EXPECT_TRUE(WaitForProgramLog("Scene tree drop:", materialLogged)) << ProgramErrors();
    source.kill();
    source.waitForFinished();
    const QImage steeled = CaptureChanged(window, "scene-tree-steel", redone, RowArea(1));
    EXPECT_FALSE(DifferenceBox(redone, steeled, RowArea(1)).isEmpty()) << "G1's row did not change";
    EXPECT_TRUE(DifferenceBox(redone, steeled, RowArea(2)).isEmpty()) << "G2's row changed";

    // K alone: the node panel shows the callout's properties; "Link" as its tap action shows URL and Target.
    Click(window, QPoint(NameX, RowCentre(5)));
    CaptureUntil(window, "callout",
                 [](const QImage& picture) { return RowSelected(picture, 5) && !RowSelected(picture, 4); });
    ChooseOption(window, TapActionTypeBox, 2);
    Screenshot(window, "node-callout-link");

    // Box's metadata, once the node panel shows Box as at its rename: "+" adds a pair, which becomes "price" = "12";
    // OK stores it, and Ctrl+S saves.
    Click(window, QPoint(NameX, RowCentre(4)));
    CaptureSame(window, "box", renamed, RightPanel);
    Click(window, MetadataButton);
    const QString metadata = FindProgramWindow("^Metadata$");
    ASSERT_FALSE(metadata.isEmpty()) << ProgramErrors();
    EXPECT_EQ(Server().RunTool("xdotool", {"windowraise", metadata}).exitCode, 0);
    const QImage noPairs = Capture(metadata, "metadata");
    Click(metadata, InsertButton);
    CaptureChanged(metadata, "metadata-pair", noPairs, FirstPairRow);
    Click(metadata, FirstNameField);
    Keys(metadata, {"ctrl+a"});
    Type(metadata, "price");
    Click(metadata, FirstValueField);
    Keys(metadata, {"ctrl+a"});
    Type(metadata, "12");
    Click(metadata, OkButton);
    EXPECT_TRUE(WaitUntilWindowGone(Server(), metadata));
    FolderWatch watch(m_harness.Work());
    ASSERT_TRUE(watch.IsValid());
    Keys(window, {"ctrl+s"});
    EXPECT_TRUE(watch.WaitUntil(
        [&](const std::vector<sFolderEvent>&) { return watch.Saw("panels.mivoScene", FolderEventMovedTo); },
        XServer::TimeoutMs))
        << ::testing::PrintToString(watch.Events()) << ProgramErrors();
    ExpectTitle(window, PanelsTitle);

    // A new document's camera and scene settings. Its background is a radial gradient, which uses the gradient's
    // second colour and no blur; a spherical background the other way round, until Ctrl+Z.
    Keys(window, {"ctrl+n"});
    ExpectTitle(window, UntitledTitle);
    // Each panel is photographed once it has replaced the one before.
    const QImage untitled = Capture(window, "untitled");
    Click(window, CameraButton);
    const QImage camera = CaptureChanged(window, "camera-shown", untitled, RightPanel);
    Screenshot(window, "camera");
    Click(window, SceneSettingsButton);
    CaptureChanged(window, "scene-shown", camera, RightPanel);
    const QImage radial = Screenshot(window, "scene");
    EXPECT_TRUE(RowEnabled(radial, GradientColorRow));
    EXPECT_FALSE(RowEnabled(radial, BlurRow));
    ChooseOption(window, BackgroundModeBox, -1);
    ExpectTitle(window, QStringLiteral("Untitled* \u2014 Mivo"));
    // The list box's popup closes and the rows repaint one after the other: the rules are read from the picture
    // that shows them both.
    const QImage spherical = CaptureUntil(window, "spherical", [](const QImage& picture) {
        return !RowEnabled(picture, GradientColorRow) && RowEnabled(picture, BlurRow);
    });
    EXPECT_FALSE(RowEnabled(spherical, GradientColorRow));
    EXPECT_TRUE(RowEnabled(spherical, BlurRow));
    Keys(window, {"ctrl+z"});
    ExpectTitle(window, UntitledTitle);
    const QRect ruledRows = GradientColorRow | BlurRow;
    const QImage undone = CaptureSame(window, "radial-again", radial, ruledRows);
    EXPECT_TRUE(DifferenceBox(radial, undone, ruledRows).isEmpty());
    EXPECT_EQ(m_program.state(), QProcess::Running) << ProgramErrors();

    // The saved file: Box under M with its pair, G1 on "Steel" alone.
    const std::unique_ptr<ICoreInstance> saved = LoadDocument(path);
    ASSERT_NE(saved, nullptr);
    INode* root = saved->GetScene()->GetRootNode();
    INode* m = ChildNamed(root, "M");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ChildNamed(root, "Box"), nullptr);
    EXPECT_EQ(ChildNamed(root, "N"), nullptr);
    INode* box = ChildNamed(m, "Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetMetadata(), (QVariantMap{{"price", "12"}}));
    ASSERT_EQ(m->GetChildCount(SceneElementGeometry), 2u);
    IMaterial* first = static_cast<IGeometry*>(m->GetChild(0, SceneElementGeometry))->GetMaterial();
    IMaterial* second = static_cast<IGeometry*>(m->GetChild(1, SceneElementGeometry))->GetMaterial();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "Steel") << DropLines(ProgramLog()).toStdString();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), "Rubber");
    IMaterialManager& materials = *saved->GetScene()->GetMaterialManager();
    ASSERT_GT(materials.GetMaterialCount(), 0u);
    EXPECT_EQ(materials.GetMaterial(int(materials.GetMaterialCount()) - 1), first);
}
