/*
 * Builds vector outlines around caller-given points and leaves the painting to the callers, so one
 * shape serves pictures of different sizes. Coordinates follow the screen, with y growing
 * downwards. The first two functions return paths meant for stroking, the last two return closed
 * areas that can be filled.
 */
#include "PictureShapes.h"

#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace {

// The isometric projection's horizontal share of an edge: cos(30 degrees).
const double IsometricCos = std::sqrt(3.0) / 2.0;

} // namespace

QPainterPath CubeOutline(const QPointF& centre, double edge)
{
    // For an edge of 40 the corners lie 34.64 to the side and 20 up or down from the centre, and
    // the top and bottom lie a full 40 away.
    const double dx = edge * IsometricCos;
    const double dy = edge / 2.0;
    const QPointF top(centre.x(), centre.y() - edge);
    const QPointF upperRight(centre.x() + dx, centre.y() - dy);
    const QPointF lowerRight(centre.x() + dx, centre.y() + dy);
    const QPointF bottom(centre.x(), centre.y() + edge);
    const QPointF lowerLeft(centre.x() - dx, centre.y() + dy);
    const QPointF upperLeft(centre.x() - dx, centre.y() - dy);
    QPainterPath path;
    // The top is repeated because addPolygon does not close the outline by itself.
    path.addPolygon(QPolygonF({top, upperRight, lowerRight, bottom, lowerLeft, upperLeft, top}));
    for (const QPointF& end : {upperLeft, upperRight, bottom}) {
        path.moveTo(centre);
        path.lineTo(end);
    }
    return path;
}

QPainterPath DownArrowStrokes(const QPointF& top, const QPointF& tip, double headSize)
{
    QPainterPath path;
    path.moveTo(top);
    path.lineTo(tip);
    // A new subpath, so that no line joins the tip to the head's left end. Equal steps sideways
    // and up put both head strokes at 45 degrees.
    path.moveTo(tip.x() - headSize, tip.y() - headSize);
    path.lineTo(tip);
    path.lineTo(tip.x() + headSize, tip.y() - headSize);
    return path;
}

QPainterPath FourHeadedArrow(const QPointF& centre, double reach, double halfWidth, double headLength,
                             double headHalfWidth)
{
    // The arm pointing right, from the centre's corner to the tip and back; the others are it turned.
    const double headBase = reach - headLength;
    // The arm leaves out its last corner, since the next arm starts there: its first point
    // (halfWidth, -halfWidth), turned 90 degrees, is (halfWidth, halfWidth).
    const QPolygonF arm({{halfWidth, -halfWidth},
                         {headBase, -halfWidth},
                         {headBase, -headHalfWidth},
                         {reach, 0.0},
                         {headBase, headHalfWidth},
                         {headBase, halfWidth}});
    QPolygonF outline;
    for (int quarter = 0; quarter < 4; ++quarter)
        outline += QTransform().rotate(90.0 * quarter).map(arm);
    outline.append(outline.first());
    QPainterPath path;
    path.addPolygon(outline.translated(centre));
    return path;
}

QPainterPath RingWithTwoHeads(const QPointF& centre, double radius, double halfThickness, double headLength,
                              double headHalfWidth)
{
    QPainterPath ring;
    ring.addEllipse(centre, radius + halfThickness, radius + halfThickness);
    QPainterPath hole;
    hole.addEllipse(centre, radius - halfThickness, radius - halfThickness);
    ring = ring.subtracted(hole);
    // A head at the top of the ring pointing left (counter-clockwise on screen), and the same turned half a turn.
    const QPolygonF head({{headLength / 2.0, -radius - headHalfWidth},
                          {-headLength / 2.0, -radius},
                          {headLength / 2.0, -radius + headHalfWidth},
                          {headLength / 2.0, -radius - headHalfWidth}});
    // The head is turned about the origin before it is moved to the centre; the other order would
    // swing it around the picture's corner.
    for (const double angle : {0.0, 180.0}) {
        QPainterPath arrowHead;
        arrowHead.addPolygon(QTransform().rotate(angle).map(head).translated(centre));
        // United rather than added as a subpath, so overlaps leave no holes when filled and no
        // inner edges when stroked.
        ring = ring.united(arrowHead);
    }
    return ring;
}
