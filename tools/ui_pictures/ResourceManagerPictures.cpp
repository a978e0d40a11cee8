#include "ResourceManagerPictures.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

namespace {

// A row's status, 16 x 16: a disc with a tick for a file that exists, with a cross for a missing one. On a
// selected row the disc is white under a coloured mark, so it stands out on the selection's colour.
const QSize StatusSize(16, 16);
const QPointF StatusCentre(8.0, 8.0);
constexpr double StatusRadius = 7.0;
constexpr double StatusMarkStroke = 2.0;
const QColor GoodColour(0x3C, 0xA0, 0x5A);  // green
const QColor ErrorColour(0xD2, 0x3C, 0x3C); // red
const QColor MarkOnColour(0xFF, 0xFF, 0xFF);

// The preview box without a picture, 96 x 96: a picture frame with a mountain and a sun, in the quiet grey of the
// empty document view, shown unscaled in the box's middle.
const QSize PreviewEmptySize(96, 96);
const QColor PreviewEmptyColour(0x8A, 0x8F, 0x99);
constexpr double PreviewEmptyStroke = 3.0;

void DrawStatus(QPainter& painter, bool good, bool selected)
{
    const QColor colour = good ? GoodColour : ErrorColour;
    QPainterPath disc;
    disc.addEllipse(StatusCentre, StatusRadius, StatusRadius);
    painter.fillPath(disc, selected ? MarkOnColour : colour);
    painter.setPen(QPen(selected ? colour : MarkOnColour, StatusMarkStroke, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    if (good) {
        painter.drawPolyline(QPolygonF({{4.5, 8.5}, {7.0, 11.0}, {11.5, 5.5}}));
        return;
    }
    painter.drawLine(QPointF(5.0, 5.0), QPointF(11.0, 11.0));
    painter.drawLine(QPointF(11.0, 5.0), QPointF(5.0, 11.0));
}

void DrawPreviewEmpty(QPainter& painter)
{
    painter.setPen(QPen(PreviewEmptyColour, PreviewEmptyStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRoundedRect(QRectF(12.0, 20.0, 72.0, 56.0), 4.0, 4.0);
    painter.drawPolyline(QPolygonF({{18.0, 70.0}, {40.0, 44.0}, {56.0, 62.0}, {64.0, 54.0}, {78.0, 70.0}}));
    QPainterPath sun;
    sun.addEllipse(QPointF(66.0, 36.0), 6.0, 6.0);
    painter.fillPath(sun, PreviewEmptyColour);
}

} // namespace

void AppendResourceManagerPictures(sPictureSet& set)
{
    for (const bool good : {true, false}) {
        for (const bool selected : {true, false}) {
            const QString name = QStringLiteral("resource-status/%1-%2")
                                     .arg(good ? "good" : "error", selected ? "selected" : "unselected");
            AppendBothScales(set, name, StatusSize, [=](QPainter& painter) { DrawStatus(painter, good, selected); });
        }
    }
    AppendBothScales(set, QStringLiteral("resource-preview-empty"), PreviewEmptySize, DrawPreviewEmpty);
}
