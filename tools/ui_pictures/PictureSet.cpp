#include "PictureSet.h"

#include <QPainter>

namespace {

// 96 dots per inch, fixed so that the PNG's pHYs chunk never depends on the screen the tool runs on.
constexpr int DotsPerMeter = 3780;

} // namespace

QImage DrawPicture(const QSize& logicalSize, int scale, const DrawFunction& draw)
{
    QImage image(logicalSize * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(DotsPerMeter);
    image.setDotsPerMeterY(DotsPerMeter);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    draw(painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

void AppendBothScales(sPictureSet& set, const QString& path, const QSize& logicalSize, const DrawFunction& draw)
{
    set.pictures.push_back({path + QStringLiteral(".png"), DrawPicture(logicalSize, 1, draw)});
    set.pictures.push_back({path + QStringLiteral("@2x.png"), DrawPicture(logicalSize, 2, draw)});
}
