#include "SceneFixtures.h"
#include "ScreenshotCheck.h"
#include "WindowProgramTest.h"
#include "WindowTools.h"

#include "FolderWatch.h"

#include "ICoreInstance.h"
#include "IGeometry.h"
#include "IMaterial.h"
#include "IMeshNode.h"
#include "INode.h"
#include "IScene.h"

#include <QDeadlineTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString CubeTitle = QStringLiteral("cube \u2014 Mivo");
const QString ChangedCubeTitle = QStringLiteral("cube* \u2014 Mivo");

// The toolbar's buttons of the libraries, the first of the left group; the window starts on the shapes.
const QPoint MaterialsButton(24, 44);
const QPoint EnvironmentsButton(66, 44);
const QPoint TexturesButton(108, 44);
// The materials panel: its folder chooser, its search field and its grid of three cells a row.
const QPoint FolderBox(150, 120);
const QPoint SearchField(150, 168);
const QPoint FirstCell(50, 240);
// The folder chooser's list lies over the panel, one entry in this height below the other, "All" first.
constexpr int FolderEntryHeight = 40;
// The grid's cells, three a row, each a thumbnail over its name.
const QPoint GridTopLeft(0, 188);
const QSize CellSize(100, 108);
const QRect CellThumbnail(20, 14, 60, 60); // inside a cell
constexpr int GridCells = 9;

QRect ColorBox(const QImage& image, QRgb color)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (Near(image.pixel(x, y), color))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

constexpr int DragSteps = 10;
constexpr int DragAttempts = 3;
constexpr int DropWaitMs = 15000;

// How many of the first cells show a thumbnail (every library thumbnail has dark pixels; an empty cell is white).
int ShownCells(const QImage& picture)
{
    int shown = 0;
    for (int cell = 0; cell < GridCells; ++cell) {
        const QPoint corner = GridTopLeft + QPoint(cell % 3 * CellSize.width(), cell / 3 * CellSize.height());
        const QRect area = CellThumbnail.translated(corner);
        bool dark = false;
        for (int y = area.top(); y <= area.bottom() && !dark; ++y) {
            for (int x = area.left(); x <= area.right() && !dark; ++x)
                dark = qGray(picture.pixel(x, y)) < 0xC0;
        }
        shown += dark ? 1 : 0;
    }
    return shown;
}

std::unique_ptr<ICoreInstance> LoadDocument(const QString& path)
{
    std::unique_ptr<ICoreInstance> document = CreateDocument();
    if (!document || !document->LoadScene(path, sLoadingOptions{true, true}))
        return nullptr;
    return document;
}

class LibraryProgramTest : public WindowProgramTest
{
protected:
    // The window's picture once the grid shows that many cells.
    QImage CaptureShowingCells(const QString& windowId, const char* name, int cells)
    {
        return CaptureUntil(windowId, name, [&](const QImage& picture) { return ShownCells(picture) == cells; });
    }
    // A left drag in steps from one point of the window to another, then about it; whether the window's title
    // became the one given within DropWaitMs.
    bool DragOnto(const QString& windowId, const QPoint& from, const QPoint& to, const QString& title)
    {
        EXPECT_TRUE(MovePointer(Server(), windowId, {from}));
        EXPECT_TRUE(SetMouseButton(Server(), 1, true));
        QVector<QPoint> path;
        for (int step = 1; step <= DragSteps; ++step)
            path.append(from + (to - from) * step / DragSteps);
        for (const QPoint& about : {QPoint(4, 0), QPoint(0, 4), QPoint(-4, 0), QPoint(0, -4), QPoint(0, 0)})
            path.append(to + about);
        const int logged = ProgramLog().size();
        EXPECT_TRUE(MovePointer(Server(), windowId, path));
        // Released once the view has taken the drag, as its log says; a slow build learns of the drag only from
        // moves after it started.
        const QDeadlineTimer entered(DropWaitMs);
        for (int nudge = 1; ProgramLog().indexOf(".onDragEntered", logged) < 0 && !entered.hasExpired(); nudge = -nudge)
            EXPECT_TRUE(MovePointer(Server(), windowId, {to + QPoint(nudge, 0)}));
        EXPECT_TRUE(SetMouseButton(Server(), 1, false));
        const QDeadlineTimer deadline(DropWaitMs);
        do {
            if (WindowTitle(Server(), windowId) == title)
                return true;
        } while (!deadline.hasExpired());
        return false;
    }
};

} // namespace

// The four library panels list what the build wrote; the materials library shows its materials with their
// thumbnails, narrowed by the search text and by a folder, and a material dragged from it onto the cube of the open
// document is assigned in one undo step.
TEST_F(LibraryProgramTest, MaterialsPanelNarrowsItsListAndDragsAMaterialOntoTheCube)
{
    WritePlainCubeScene(m_harness.WorkPath("cube.mivoScene"));
    StartMivo({"cube.mivoScene"});
    const QString window = FindProgramWindow("Mivo$");
    ASSERT_FALSE(window.isEmpty()) << ProgramErrors();
    ExpectTitle(window, CubeTitle);
    ASSERT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();
    // The generated shapes and textures and the default environment.
    EXPECT_EQ(ShownCells(CaptureShowingCells(window, "library-shapes", 6)), 6);
    Click(window, TexturesButton);
    EXPECT_EQ(ShownCells(CaptureShowingCells(window, "library-textures", 6)), 6);
    Click(window, EnvironmentsButton);
    EXPECT_EQ(ShownCells(CaptureShowingCells(window, "library-environments", 1)), 1);

    // The five library materials; Measured holds tables only.
    Click(window, MaterialsButton);
    EXPECT_EQ(ShownCells(CaptureShowingCells(window, "library-opened", 5)), 5);
    PointerAway();
    QImage picture;
    EXPECT_TRUE(MatchesScreenshotBaseline(Server(), window, Baseline("library-materials"), OutputFolder(), &picture));
    const QImage all = picture.convertToFormat(QImage::Format_RGB32);

    // "gold" leaves Gold alone.
    Click(window, SearchField);
    Type(window, "gold");
    EXPECT_EQ(ShownCells(CaptureShowingCells(window, "library-gold", 1)), 1);
    Keys(window, {"ctrl+a", "BackSpace"});
    EXPECT_EQ(ShownCells(CaptureShowingCells(window, "library-cleared", 5)), 5);

    // The folder "Metal" (the fifth entry: All, Glass, Measured, Metal below Measured, Metal) leaves Chrome and Gold.
    Click(window, FolderBox);
    Click(window, FolderBox + QPoint(0, 4 * FolderEntryHeight + FolderEntryHeight / 2));
    EXPECT_EQ(ShownCells(CaptureShowingCells(window, "library-metal", 2)), 2);

    // Gold, the second cell, dragged onto the cube in the middle of the view.
    const QRect view = ColorBox(all, CubeBackgroundColor);
    ASSERT_FALSE(view.isEmpty()) << "no background colour in the capture";
    const QPoint goldCell = FirstCell + QPoint(100, 0);
    const QPoint cube = view.center();
    // The drag starts only once the cell has seen the pointer move past the threshold: on a busy machine that can be
    // after the pointer reached the cube, so it moves on about the cube, and a drag that still lands nowhere is done
    // again.
    bool dropped = false;
    for (int attempt = 0; attempt < DragAttempts && !dropped; ++attempt)
        dropped = DragOnto(window, goldCell, cube, ChangedCubeTitle);
    EXPECT_TRUE(dropped) << ProgramErrors();
    Keys(window, {"ctrl+z"});
    ExpectTitle(window, CubeTitle);
    Keys(window, {"ctrl+shift+z"});
    ExpectTitle(window, ChangedCubeTitle);

    FolderWatch watch(m_harness.Work());
    ASSERT_TRUE(watch.IsValid());
    Keys(window, {"ctrl+s"});
    EXPECT_TRUE(watch.WaitUntil(
        [&](const std::vector<sFolderEvent>&) { return watch.Saw("cube.mivoScene", FolderEventMovedTo); },
        XServer::TimeoutMs))
        << ProgramErrors();
    const std::unique_ptr<ICoreInstance> saved = LoadDocument(m_harness.WorkPath("cube.mivoScene"));
    ASSERT_NE(saved, nullptr);
    auto* node = qobject_cast<IMeshNode*>(saved->GetScene()->GetRootNode()->GetChild(0, SceneElementAllNodes));
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetGeometryCount(), 1u);
    EXPECT_EQ(node->GetGeometry(0)->GetMaterial()->GetName(), "Gold");
}
