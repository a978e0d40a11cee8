/*
 * Draws small schematics of page layouts and returns them as one set, which WriteSet saves as PNG
 * files with a resource file. A table pairs each picture's folder with a drawing function, and
 * that function paints the whole picture from back to front. The functions share helpers, colours
 * and layout rectangles given in preview pixels. They also share the painter's state: a pen or
 * brush set by one step stays for the next unless the step restores it.
 */
#include "TemplatePreviews.h"

#include "PictureShapes.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRectF>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The layout rectangles below are absolute coordinates within this size. Only the page fill and
// the fullscreen viewport follow a change here; the rest must be moved by hand.
const QSize PreviewSize(400, 300);
const QColor PageColour(0xEC, 0xEF, 0xF3);    // the pages' background
const QColor ViewportInner(0xCC, 0xCC, 0xCC); // the player's default viewport gradient, centre
const QColor ViewportOuter(0x22, 0x22, 0x22); // and edge
const QColor CubeColour(0xF4, 0xF4, 0xF4);
const QColor PanelColour(Qt::white);
const QColor PanelBorder(0xC8, 0xCE, 0xD6);
const QColor RowColour(0xB4, 0xBB, 0xC4);         // a line of text in a panel
const QColor AccentColour(0xF0, 0xA0, 0x30);      // progress and the restyled buttons
const QColor SelectionColour(0x37, 0x77, 0xBC);   // selected rows and the page's own buttons
const QColor TrackColour(0x00, 0x00, 0x00, 0x59); // a progress track: black at 35 %
const QColor HeadingColour(0x22, 0x22, 0x22);
constexpr double CubeStroke = 2.0;
constexpr double GhostOpacity = 0.3;

// A side panel beside a viewport of the pages' 800 x 600 box, both 600 tall: 260 + 16 + 800 page pixels wide.
const QRectF PanelRect(12.0, 45.5, 91.0, 209.0);
// The scale is about 0.35, so 800 x 600 becomes 279 x 209 and the 260 wide panel 91. The panel
// starts at 12 and this viewport ends at 388, which leaves 12 on both sides, and 45.5 remains
// above and below.
const QRectF BesidePanelViewport(109.0, 45.5, 279.0, 209.0);
// The 800 x 600 box alone, with room below for the page's buttons.
const QRectF BoxViewport(40.0, 30.0, 320.0, 240.0);

// Covers the whole picture, so it has to come first in a drawing function. It also makes the
// preview opaque around the viewport.
void FillPage(QPainter& painter)
{
    painter.fillRect(QRectF(QPointF(), PreviewSize), PageColour);
}

// Strokes with its own pen but sets no brush, so a brush left on the painter would fill the
// outline.
void DrawCube(QPainter& painter, const QPointF& centre, double edge, double opacity = 1.0)
{
    // Without the save and restore, the faint cube's opacity would carry over to everything drawn
    // after it.
    painter.save();
    painter.setOpacity(opacity);
    painter.setPen(QPen(CubeColour, CubeStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(CubeOutline(centre, edge));
    painter.restore();
}

// The player's viewport: its gradient and a cube in the middle.
void DrawViewport(QPainter& painter, const QRectF& rect, bool withCube = true)
{
    // The radius is half the longer side: 160 for a 320 x 240 viewport. The corners lie 200 from
    // the centre, beyond the last stop, and keep the plain edge colour.
    QRadialGradient gradient(rect.center(), std::max(rect.width(), rect.height()) / 2.0);
    gradient.setColorAt(0.0, ViewportInner);
    gradient.setColorAt(1.0, ViewportOuter);
    painter.fillRect(rect, gradient);
    if (withCube)
        DrawCube(painter, rect.center(), rect.height() * 0.2);
}

// fillPath uses neither the painter's pen nor its brush, so this can be called between other steps
// without disturbing them.
void FillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

void DrawPanel(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, PanelColour);
    painter.setPen(QPen(PanelBorder, 1.0));
    // Moving the edges in by half the pen's width keeps the 1 wide border inside the rectangle.
    painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
}

// One row of a tree panel: its depth's indent, a toggle box when asked, a bar for the name.
struct sTreeRow
{
    int depth = 0;
    double nameLength = 40.0;
    bool selected = false;
};

// Rows go down from the panel's top, 14 apart, with no check against its bottom. From 51.5 to
// 254.5 there is room for 14 rows.
void DrawTreeRows(QPainter& painter, const std::vector<sTreeRow>& rows, bool toggles)
{
    constexpr double RowHeight = 14.0;
    double y = PanelRect.top() + 6.0;
    for (const sTreeRow& row : rows) {
        // Each level indents by 8: a row of depth 2 starts at 12 + 6 + 16 = 34, or its bar at 45
        // when a toggle box comes first.
        double x = PanelRect.left() + 6.0 + row.depth * 8.0;
        // The highlight spans the panel whatever the row's depth. It is drawn before the bar,
        // which then turns white to stand out on it.
        if (row.selected)
            FillRounded(painter, QRectF(PanelRect.left() + 3.0, y - 2.0, PanelRect.width() - 6.0, RowHeight - 2.0), 2.0,
                        SelectionColour);
        if (toggles) {
            painter.setPen(QPen(SelectionColour, 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(x + 0.5, y + 0.5, 7.0, 7.0));
            painter.fillRect(QRectF(x + 2.5, y + 2.5, 3.0, 3.0), SelectionColour);
            x += 11.0;
        }
        FillRounded(painter, QRectF(x, y + 2.0, row.nameLength, 4.0), 2.0, row.selected ? PanelColour : RowColour);
        y += RowHeight;
    }
}

// DrawMultipleSelection selects entries 1 and 4 of a copy, so at least five rows must stay.
const std::vector<sTreeRow> TreeRows = {
    {0, 44.0}, {1, 36.0}, {1, 40.0}, {2, 30.0}, {2, 34.0}, {0, 38.0}, {1, 32.0},
};

// An invalid border colour means buttons without an outline, whose label bars take the heading
// colour instead of the border's.
void DrawButtonRow(QPainter& painter, double centreX, double y, const QColor& fill, const QColor& border)
{
    constexpr double Width = 56.0;
    constexpr double Height = 14.0;
    constexpr double Gap = 8.0;
    constexpr int Count = 3;
    // Centres the row: three buttons and two gaps take 3 * 56 + 2 * 8 = 184, so around 200 the
    // first starts at 108 and the last ends at 292.
    double x = centreX - (Count * Width + (Count - 1) * Gap) / 2.0;
    for (int button = 0; button < Count; ++button, x += Width + Gap) {
        const QRectF rect(x, y, Width, Height);
        FillRounded(painter, rect, 3.0, fill);
        if (border.isValid()) {
            painter.setPen(QPen(border, 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 3.0, 3.0);
        }
        const QColor label = border.isValid() ? border : HeadingColour;
        FillRounded(painter, QRectF(x + 14.0, y + 5.0, Width - 28.0, 4.0), 2.0, label);
    }
}

void DrawFullscreen(QPainter& painter)
{
    DrawViewport(painter, QRectF(QPointF(), PreviewSize));
}

void DrawWidget(QPainter& painter)
{
    FillPage(painter);
    FillRounded(painter, QRectF(40.0, 14.0, 150.0, 10.0), 3.0, HeadingColour);
    // Moves the top edge down by 4, away from the heading, while the bottom stays at 270: the
    // viewport becomes 320 x 236.
    DrawViewport(painter, BoxViewport.translated(0.0, 4.0).adjusted(0.0, 0.0, 0.0, -4.0));
}

void DrawProgress(QPainter& painter)
{
    FillPage(painter);
    DrawViewport(painter, BoxViewport, false);
    const QRectF track(BoxViewport.left() + 16.0, BoxViewport.bottom() - 24.0, BoxViewport.width() - 32.0, 8.0);
    FillRounded(painter, track, 4.0, TrackColour);
    // Shows loading at 60 %: 172.8 of the track's 288. The radius of 4 is half the height, so both
    // ends are round.
    FillRounded(painter, QRectF(track.topLeft(), QSizeF(track.width() * 0.6, track.height())), 4.0, AccentColour);
}

void DrawRoundProgress(QPainter& painter)
{
    FillPage(painter);
    DrawViewport(painter, BoxViewport, false);
    const QPointF centre = BoxViewport.center();
    constexpr double Radius = 22.0;
    const QRectF circle(centre.x() - Radius, centre.y() - Radius, 2.0 * Radius, 2.0 * Radius);
    // Without this, a brush left on the painter would fill the ring's middle. The 6 wide pen runs
    // along the circle and covers radii 19 to 25.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(TrackColour, 6.0));
    painter.drawEllipse(circle);
    painter.setPen(QPen(AccentColour, 6.0, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles are in sixteenths of a degree, counter-clockwise from three o'clock: from twelve, clockwise.
    painter.drawArc(circle, 90 * 16, -240 * 16);
}

void DrawExternalButtons(QPainter& painter)
{
    FillPage(painter);
    const QRectF viewport(60.0, 16.0, 280.0, 210.0);
    DrawViewport(painter, viewport);
    // The buttons start 16 below the viewport, from 242 to 256, on the page itself. This is why
    // the viewport here is smaller than BoxViewport.
    DrawButtonRow(painter, viewport.center().x(), viewport.bottom() + 16.0, PanelColour, SelectionColour);
}

void DrawCustomButtons(QPainter& painter)
{
    FillPage(painter);
    DrawViewport(painter, BoxViewport);
    // Here the buttons lie inside the viewport, from 244 to 258 with its bottom at 270, so they
    // must be drawn after it.
    DrawButtonRow(painter, BoxViewport.center().x(), BoxViewport.bottom() - 26.0, AccentColour, QColor());
}

void DrawSceneTree(QPainter& painter)
{
    FillPage(painter);
    DrawPanel(painter, PanelRect);
    DrawTreeRows(painter, TreeRows, true);
    DrawViewport(painter, BesidePanelViewport);
}

void DrawMultipleSelection(QPainter& painter)
{
    FillPage(painter);
    DrawPanel(painter, PanelRect);
    std::vector<sTreeRow> rows = TreeRows;
    rows[1].selected = true;
    rows[4].selected = true;
    DrawTreeRows(painter, rows, false);
    DrawViewport(painter, BesidePanelViewport, false);
    const QPointF centre = BesidePanelViewport.center();
    const double edge = BesidePanelViewport.height() * 0.14;
    // The cubes sit 1.6 edges either side of the centre, about 47 with an edge of 29.26. The left
    // one is solid and the right one a ghost.
    DrawCube(painter, centre - QPointF(edge * 1.6, 0.0), edge);
    DrawCube(painter, centre + QPointF(edge * 1.6, 0.0), edge, GhostOpacity);
}

void DrawMetadata(QPainter& painter)
{
    FillPage(painter);
    DrawPanel(painter, PanelRect);
    FillRounded(painter, QRectF(PanelRect.left() + 6.0, PanelRect.top() + 8.0, 50.0, 6.0), 3.0, HeadingColour);
    for (int row = 0; row < 4; ++row) {
        const double y = PanelRect.top() + 26.0 + row * 14.0;
        FillRounded(painter, QRectF(PanelRect.left() + 6.0, y, 26.0, 4.0), 2.0, RowColour);
        // Value bars alternate between 30 and 38 wide, so the column looks like differing entries;
        // the longest ends at 90, inside the panel's 103.
        FillRounded(painter, QRectF(PanelRect.left() + 40.0, y, 30.0 + 8.0 * (row % 2), 4.0), 2.0, HeadingColour);
        painter.fillRect(QRectF(PanelRect.left() + 4.0, y + 8.0, PanelRect.width() - 8.0, 1.0), PanelBorder);
    }
    DrawViewport(painter, BesidePanelViewport);
    // The pointer clicking a part of the object.
    const QPointF tip = BesidePanelViewport.center() + QPointF(10.0, 6.0);
    // The first point is the origin, so the translation puts the arrow's tip exactly on the chosen
    // spot, just off the cube's centre.
    const QPolygonF pointer =
        QPolygonF({{0.0, 0.0}, {0.0, 20.0}, {5.0, 15.5}, {8.5, 23.5}, {12.0, 22.0}, {8.5, 14.5}, {15.0, 14.5}})
            .translated(tip);
    painter.setPen(QPen(HeadingColour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(PanelColour);
    painter.drawPolygon(pointer);
}

} // namespace

sPictureSet TemplatePreviews()
{
    // The first member is the template's folder: "scene-tree" becomes
    // ":/templates/scene-tree/_preview.png". Adding or removing an entry also changes the number
    // of files UiPicturesTest expects.
    const std::vector<std::pair<const char*, DrawFunction>> previews = {
        {"mini-fullscreen", DrawFullscreen}, {"mini-widget", DrawWidget},
        {"progress", DrawProgress},          {"round-progress", DrawRoundProgress},
        {"snapshots", DrawExternalButtons},  {"snapshot-buttons", DrawCustomButtons},
        {"scene-tree", DrawSceneTree},       {"multiple-selection", DrawMultipleSelection},
        {"node-metadata", DrawMetadata},
    };
    sPictureSet set{QStringLiteral("template_previews"), QStringLiteral("/templates"), {}};
    for (const auto& preview : previews)
        set.pictures.push_back({QLatin1String(preview.first) + QStringLiteral("/_preview.png"),
                                DrawPicture(PreviewSize, 1, preview.second)});
    return set;
}
