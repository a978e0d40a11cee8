/*
 * Draws the shell's pictures in code: the empty view's image, the toolbar icons and the tab close
 * buttons, and then adds the resource manager's pictures to the same set. Each drawing function
 * works in logical units and is run twice by AppendBothScales, on a fresh painter for each scale,
 * so it must set or be given its pen every time and must paint the same way on both runs. The
 * icons are kept in a table of names and functions, and their common pen is set just before each
 * one is called.
 */
#include "ShellPictures.h"

#include "PictureShapes.h"
#include "ResourceManagerPictures.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>

#include <initializer_list>
#include <utility>

namespace {

// The empty document view: a cube outline over a downward arrow, "drop a model here", shown unscaled in the
// middle of the view, with the text of the view below it.
const QSize EmptyViewSize(240, 160);
const QColor EmptyViewColour(0x8A, 0x8F, 0x99); // mid grey, quiet on the light and the dark theme alike
constexpr double EmptyViewStroke = 4.0;
const QPointF EmptyViewCubeCentre(120.0, 52.0); // the cube's front corner; the cube spans y 12 to 92
constexpr double EmptyViewCubeEdge = 40.0;
// The arrow starts 14 below the cube's lowest corner at y = 92, which keeps the two strokes of
// width 4 apart.
const QPointF EmptyViewArrowTop(120.0, 106.0);
const QPointF EmptyViewArrowTip(120.0, 148.0);
// The head's strokes begin 14 to each side of the tip and 14 above it, at (106, 134) and (134,
// 134).
constexpr double EmptyViewArrowHead = 14.0;

// Toolbar buttons: one icon each, drawn in a 32 x 32 square with lines of 2 pixels in a single grey, so a button
// can tint or dim it as one.
const QSize IconSize(32, 32);
const QColor IconColour(0x8A, 0x8F, 0x99);
// A line centred on a coordinate covers 1 pixel to each side, so a circle of radius 11 around (16,
// 16) reaches from 4 to 28.
constexpr double IconStroke = 2.0;

// The close button of a document tab, 12 x 12: a cross, or for a modified tab in the normal state a filled disc;
// hovered and pressed add a round backdrop behind the cross, the pressed one stronger.
const QSize CloseSize(12, 12);
const QColor CloseSelectedColour(0x5A, 0x5F, 0x69);   // on the current tab's header
const QColor CloseUnselectedColour(0xA3, 0xA8, 0xB0); // lighter on the others
constexpr double CloseCrossInset = 3.5;               // the cross runs from 3.5 to 8.5 on both axes
constexpr double CloseCrossStroke = 1.5;
constexpr double CloseDiscRadius = 3.5;
// Half of the button's 12 pixels, so the backdrop touches all four edges.
constexpr double CloseBackdropRadius = 6.0;
// Both alphas apply to the cross's own colour, so the backdrop follows the selected or unselected
// shade.
constexpr double CloseHoverBackdropAlpha = 0.18;
constexpr double ClosePressedBackdropAlpha = 0.36;

// The pointer states a close button has a picture for; ShellPictures pairs each with the word used
// in the file name.
enum eMouseState
{
    MouseNormal,
    MouseHover,
    MousePressed,
};

void DrawEmptyView(QPainter& painter)
{
    // With only a pen set, the painter keeps its default empty brush, so the paths are stroked and
    // not filled.
    painter.setPen(QPen(EmptyViewColour, EmptyViewStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(CubeOutline(EmptyViewCubeCentre, EmptyViewCubeEdge));
    painter.drawPath(DownArrowStrokes(EmptyViewArrowTop, EmptyViewArrowTip, EmptyViewArrowHead));
}

// Strokes an open line with the painter's current pen; the last point is not joined to the first.
void StrokePolyline(QPainter& painter, std::initializer_list<QPointF> points)
{
    painter.drawPolyline(QPolygonF(QVector<QPointF>(points)));
}

// Fills in the icon colour whatever pen is set and adds no stroke, so the shape keeps its exact
// size.
void FillPath(QPainter& painter, const QPainterPath& path)
{
    painter.fillPath(path, IconColour);
}

void FillDisc(QPainter& painter, const QPointF& centre, double radius)
{
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    FillPath(painter, disc);
}

// Covers just the given rectangle, whereas drawRect would add half the pen's width on each side.
void FillRect(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, IconColour);
}

// The toolbar's buttons from left to right: the left panel's, the modes and commands, the right panel's.
const std::vector<std::pair<const char*, DrawFunction>>& ToolbarIcons()
{
    // Static, so the lambdas below can use it without a capture.
    static const QPointF Centre(16.0, 16.0);
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The order here is the order in which the icons join the set, and each name becomes
    // part of a resource path.
    static const std::vector<std::pair<const char*, DrawFunction>> icons = {
        {"materials-library",
         [](QPainter& painter) {
             painter.drawEllipse(Centre, 11.0, 11.0);
             FillDisc(painter, {12.0, 12.0}, 3.0); // the highlight
         }},
        {"environment-maps-library",
         [](QPainter& painter) {
             painter.drawEllipse(Centre, 11.0, 11.0);
             painter.drawLine(QPointF(5.0, 16.0), QPointF(27.0, 16.0));
             // A meridian as tall as the circle but only 10 wide, touching it at the top and
             // bottom.
             painter.drawEllipse(QRectF(11.0, 5.0, 10.0, 22.0));
         }},
        {"textures-library",
         [](QPainter& painter) {
             painter.drawRect(QRectF(5.0, 5.0, 22.0, 22.0));
             // Two opposite quarters of the 22 x 22 square, which meet at its middle, (16, 16),
             // and give a checkerboard.
             FillRect(painter, QRectF(5.0, 5.0, 11.0, 11.0));
             FillRect(painter, QRectF(16.0, 16.0, 11.0, 11.0));
         }},
        {"shapes-library", [](QPainter& painter) { painter.drawPath(CubeOutline(Centre, 11.0)); }},
        {"scene-tree",
         [](QPainter& painter) {
             // The trunk runs down from the parent box and bends into the lower child at y = 25;
             // the next line branches off to the upper child at y = 16. Both heights are the
             // middles of the child boxes.
             StrokePolyline(painter, {{8.0, 10.0}, {8.0, 25.0}, {19.0, 25.0}});
             painter.drawLine(QPointF(8.0, 16.0), QPointF(19.0, 16.0));
             FillRect(painter, QRectF(5.0, 4.0, 6.0, 6.0));
             FillRect(painter, QRectF(19.0, 13.0, 6.0, 6.0));
             FillRect(painter, QRectF(19.0, 22.0, 6.0, 6.0));
         }},
        {"selection",
         [](QPainter& painter) {
             // drawPolygon closes the outline itself, so the first point is not repeated.
             painter.drawPolygon(QPolygonF(
                 {{9.0, 4.0}, {9.0, 24.0}, {14.0, 19.5}, {17.5, 27.5}, {21.0, 26.0}, {17.5, 18.5}, {24.0, 18.5}}));
         }},
        {"translation", [](QPainter& painter) { FillPath(painter, FourHeadedArrow(Centre, 12.0, 1.5, 5.0, 4.5)); }},
        {"rotation", [](QPainter& painter) { FillPath(painter, RingWithTwoHeads(Centre, 9.0, 1.25, 6.0, 4.0)); }},
        {"scaling",
         [](QPainter& painter) {
             painter.drawRect(QRectF(5.0, 5.0, 22.0, 22.0));
             // The small filled square shares the frame's lower left corner, and the arrow leads
             // from it towards the upper right.
             FillRect(painter, QRectF(5.0, 19.0, 8.0, 8.0));
             painter.drawLine(QPointF(14.0, 18.0), QPointF(23.0, 9.0));
             StrokePolyline(painter, {{17.0, 9.0}, {23.0, 9.0}, {23.0, 15.0}});
         }},
        {"move-camera-target",
         [](QPainter& painter) {
             painter.drawEllipse(Centre, 7.0, 7.0);
             // The four ticks start or end on the circle: its radius of 7 around 16 puts the rim
             // at 9 and 23.
             painter.drawLine(QPointF(16.0, 3.0), QPointF(16.0, 9.0));
             painter.drawLine(QPointF(16.0, 23.0), QPointF(16.0, 29.0));
             painter.drawLine(QPointF(3.0, 16.0), QPointF(9.0, 16.0));
             painter.drawLine(QPointF(23.0, 16.0), QPointF(29.0, 16.0));
             FillDisc(painter, Centre, 1.5);
         }},
        {"create-callouts",
         [](QPainter& painter) {
             painter.drawRoundedRect(QRectF(14.0, 6.0, 14.0, 10.0), 2.0, 2.0);
             // The leader ends at the lower left corner of the callout's box, (14, 16).
             painter.drawLine(QPointF(7.0, 25.0), QPointF(14.0, 16.0));
             FillDisc(painter, {7.0, 25.0}, 2.5); // the anchor
         }},
        {"create-notes",
         [](QPainter& painter) {
             painter.drawPolygon(QPolygonF({{7.0, 4.0}, {20.0, 4.0}, {25.0, 9.0}, {25.0, 28.0}, {7.0, 28.0}}));
             // The fold: together with the outline's slanted edge from (20, 4) to (25, 9) it forms
             // the turned-down corner.
             StrokePolyline(painter, {{20.0, 4.0}, {20.0, 9.0}, {25.0, 9.0}});
             painter.drawLine(QPointF(11.0, 15.0), QPointF(21.0, 15.0));
             painter.drawLine(QPointF(11.0, 20.0), QPointF(21.0, 20.0));
             painter.drawLine(QPointF(11.0, 24.0), QPointF(17.0, 24.0));
         }},
        {"fit-to-view",
         [](QPainter& painter) {
             // The four corner brackets, clockwise from the upper left, each with arms of 6.
             StrokePolyline(painter, {{4.0, 10.0}, {4.0, 4.0}, {10.0, 4.0}});
             StrokePolyline(painter, {{22.0, 4.0}, {28.0, 4.0}, {28.0, 10.0}});
             StrokePolyline(painter, {{28.0, 22.0}, {28.0, 28.0}, {22.0, 28.0}});
             StrokePolyline(painter, {{10.0, 28.0}, {4.0, 28.0}, {4.0, 22.0}});
             painter.drawRect(QRectF(11.0, 11.0, 10.0, 10.0));
         }},
        {"put-on-the-floor",
         [](QPainter& painter) {
             painter.drawLine(QPointF(4.0, 28.0), QPointF(28.0, 28.0));
             // The box's lower edge at y = 28 lies on the floor line, and the arrow's tip stops 5
             // above its top.
             painter.drawRect(QRectF(10.0, 16.0, 12.0, 12.0));
             painter.drawPath(DownArrowStrokes({16.0, 3.0}, {16.0, 11.0}, 3.0));
         }},
        {"export-html",
         [](QPainter& painter) {
             StrokePolyline(painter, {{11.0, 9.0}, {4.0, 16.0}, {11.0, 23.0}});
             StrokePolyline(painter, {{21.0, 9.0}, {28.0, 16.0}, {21.0, 23.0}});
             painter.drawLine(QPointF(18.0, 7.0), QPointF(14.0, 25.0));
         }},
        {"node-parameters",
         [](QPainter& painter) {
             for (const double y : {9.0, 16.0, 23.0})
                 painter.drawLine(QPointF(5.0, y), QPointF(27.0, y));
             // One knob on each line, at different places, so the lines read as sliders.
             FillDisc(painter, {11.0, 9.0}, 3.0);
             FillDisc(painter, {21.0, 16.0}, 3.0);
             FillDisc(painter, {14.0, 23.0}, 3.0);
         }},
        {"scene-materials",
         [](QPainter& painter) {
             painter.drawEllipse(Centre, 11.0, 11.0);
             QPainterPath half;
             half.moveTo(Centre);
             // Qt measures angles counter-clockwise from three o'clock, so a sweep of -180 from 45
             // runs clockwise from the upper right to the lower left. The rectangle is the
             // circle's bounds, and the area filled is the lower right half.
             half.arcTo(QRectF(5.0, 5.0, 22.0, 22.0), 45.0, -180.0);
             half.closeSubpath();
             FillPath(painter, half);
         }},
        {"camera",
         [](QPainter& painter) {
             painter.drawRoundedRect(QRectF(4.0, 10.0, 24.0, 16.0), 3.0, 3.0);
             painter.drawEllipse(QPointF(16.0, 18.0), 5.0, 5.0);
             // The hump starts and ends on the body's top edge, y = 10.
             StrokePolyline(painter, {{11.0, 10.0}, {13.0, 6.0}, {19.0, 6.0}, {21.0, 10.0}});
         }},
        {"scene-settings",
         [](QPainter& painter) {
             painter.drawEllipse(Centre, 7.0, 7.0);
             painter.drawEllipse(Centre, 2.5, 2.5);
             // Replaces the shared icon pen for the teeth. Flat caps end them exactly at radius
             // 11, and the pen need not be put back because each picture has its own painter.
             painter.setPen(QPen(IconColour, 3.0, Qt::SolidLine, Qt::FlatCap));
             for (int tooth = 0; tooth < 8; ++tooth) {
                 // Saved and restored for each tooth, as translate and rotate add to the current
                 // transform. Eight steps of 45 degrees make the full turn.
                 painter.save();
                 painter.translate(Centre);
                 painter.rotate(45.0 * tooth);
                 painter.drawLine(QPointF(7.0, 0.0), QPointF(11.0, 0.0));
                 painter.restore();
             }
         }},
        {"animations",
         [](QPainter& painter) {
             painter.drawRoundedRect(QRectF(4.0, 7.0, 24.0, 18.0), 3.0, 3.0);
             QPainterPath play;
             // The first corner is repeated to close the triangle.
             play.addPolygon(QPolygonF({{13.0, 11.0}, {13.0, 21.0}, {21.0, 16.0}, {13.0, 11.0}}));
             FillPath(painter, play);
         }},
        {"snapshots",
         [](QPainter& painter) {
             painter.drawRect(QRectF(4.0, 7.0, 24.0, 18.0));
             StrokePolyline(painter, {{6.0, 23.0}, {12.0, 16.0}, {17.0, 21.0}, {20.0, 18.0}, {26.0, 23.0}});
             FillDisc(painter, {22.0, 12.0}, 2.0); // the sun
         }},
    };
    return icons;
}

// A backdrop goes down first, so that the cross lies on top of it. The modified flag matters only
// in the normal state, so a modified tab's hover and pressed pictures match a plain tab's and show
// the cross that closes it.
void DrawCloseButton(QPainter& painter, bool modified, bool selected, eMouseState mouseState)
{
    const QColor colour = selected ? CloseSelectedColour : CloseUnselectedColour;
    const QPointF centre(CloseSize.width() / 2.0, CloseSize.height() / 2.0);
    if (mouseState != MouseNormal) {
        QColor backdrop = colour;
        backdrop.setAlphaF(mouseState == MouseHover ? CloseHoverBackdropAlpha : ClosePressedBackdropAlpha);
        QPainterPath disc;
        disc.addEllipse(centre, CloseBackdropRadius, CloseBackdropRadius);
        painter.fillPath(disc, backdrop);
    }
    // The disc stands in for the cross, hence the early return.
    if (modified && mouseState == MouseNormal) {
        QPainterPath disc;
        disc.addEllipse(centre, CloseDiscRadius, CloseDiscRadius);
        painter.fillPath(disc, colour);
        return;
    }
    painter.setPen(QPen(colour, CloseCrossStroke, Qt::SolidLine, Qt::RoundCap));
    const double low = CloseCrossInset;
    // 12 - 3.5 = 8.5. The width serves both axes because the button is square.
    const double high = CloseSize.width() - CloseCrossInset;
    painter.drawLine(QPointF(low, low), QPointF(high, high));
    painter.drawLine(QPointF(high, low), QPointF(low, high));
}

} // namespace

sPictureSet ShellPictures()
{
    // The picture paths below are relative to this prefix, so the empty view's image is found at
    // ":/images/empty-view-image.png".
    sPictureSet set{QStringLiteral("ui_pictures"), QStringLiteral("/images"), {}};
    AppendBothScales(set, QStringLiteral("empty-view-image"), EmptyViewSize, DrawEmptyView);
    for (const auto& icon : ToolbarIcons()) {
        // Capturing by reference is enough here, since AppendBothScales draws both pictures before
        // it returns and keeps only the images.
        AppendBothScales(set, QStringLiteral("toolbar/") + QLatin1String(icon.first), IconSize, [&](QPainter& painter) {
            painter.setPen(QPen(IconColour, IconStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            icon.second(painter);
        });
    }
    const std::pair<eMouseState, const char*> mouseStates[] = {
        {MouseNormal, "normal"}, {MouseHover, "hover"}, {MousePressed, "pressed"}};
    // 2 x 2 x 3 = 12 buttons, each at two scales, with names such as
    // "tab-close/modified-selected-hover".
    for (const bool modified : {false, true}) {
        for (const bool selected : {true, false}) {
            for (const auto& state : mouseStates) {
                // Copied into a plain variable for the lambda below to capture by value.
                const eMouseState mouseState = state.first;
                const QString name =
                    QStringLiteral("tab-close/%1-%2-%3")
                        .arg(modified ? "modified" : "plain", selected ? "selected" : "unselected", state.second);
                AppendBothScales(set, name, CloseSize,
                                 [=](QPainter& painter) { DrawCloseButton(painter, modified, selected, mouseState); });
            }
        }
    }
    // Added to this set rather than to one of its own, so these pictures share its resource name
    // and prefix and come last in the writing order.
    AppendResourceManagerPictures(set);
    return set;
}
