#include "GizmoPictures.h"

#include "PictureShapes.h"

#include <QColor>
#include <QPainter>
#include <QPen>

namespace {

// White handles with a dark outline read over any scene; the active one, under the pointer, turns yellow.
const QColor GizmoFill(255, 255, 255);
const QColor GizmoActiveFill = QColor::fromRgbF(1.0, 0.85, 0.0);
const QColor GizmoOutline(32, 32, 32);

// The move handle, 64 x 64: a four-headed arrow with a 3-pixel outline outside its edge.
const QSize MoveSize(64, 64);
const QPointF MoveCentre(32.0, 32.0);
constexpr double MoveReach = 28.0;
constexpr double MoveShaftHalfWidth = 4.0;
constexpr double MoveHeadLength = 11.0;
constexpr double MoveHeadHalfWidth = 10.0;
constexpr double MoveOutline = 3.0;

// The rotate handle, 512 x 512: a ring with two arrow heads and a 6-pixel outline, as wide as the 3 pixels of the
// move handle once both are drawn at half size.
const QSize RotateSize(512, 512);
const QPointF RotateCentre(256.0, 256.0);
constexpr double RotateRadius = 208.0; // the heads and outline end 8 pixels inside the edge
constexpr double RotateHalfThickness = 12.0;
constexpr double RotateHeadLength = 64.0;
constexpr double RotateHeadHalfWidth = 34.0;
constexpr double RotateOutline = 6.0;

// The outline is stroked twice its width along the edge, then the fill covers its inner half.
void DrawOutlined(QPainter& painter, const QPainterPath& shape, double outline, const QColor& fill)
{
    painter.strokePath(shape, QPen(GizmoOutline, 2.0 * outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(shape, fill);
}

} // namespace

sPictureSet GizmoPictures()
{
    sPictureSet set{QStringLiteral("gizmo_pictures"), QStringLiteral("/"), {}};
    const QPainterPath move =
        FourHeadedArrow(MoveCentre, MoveReach, MoveShaftHalfWidth, MoveHeadLength, MoveHeadHalfWidth);
    const QPainterPath rotate =
        RingWithTwoHeads(RotateCentre, RotateRadius, RotateHalfThickness, RotateHeadLength, RotateHeadHalfWidth);
    for (const bool active : {false, true}) {
        const QColor fill = active ? GizmoActiveFill : GizmoFill;
        const QString suffix = active ? QStringLiteral("-active.png") : QStringLiteral(".png");
        set.pictures.push_back(
            {QStringLiteral("gizmo-decal-move") + suffix,
             DrawPicture(MoveSize, 1, [&](QPainter& painter) { DrawOutlined(painter, move, MoveOutline, fill); })});
        set.pictures.push_back({QStringLiteral("gizmo-decal-rotate") + suffix,
                                DrawPicture(RotateSize, 1, [&](QPainter& painter) {
                                    DrawOutlined(painter, rotate, RotateOutline, fill);
                                })});
    }
    return set;
}
