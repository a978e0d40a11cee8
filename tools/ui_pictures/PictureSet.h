#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

// A picture and the path under the output folder it is written to, which is also its resource name.
struct sPicture
{
    QString path;
    QImage image;
};

// The pictures of one resource file, in the order they are written.
struct sPictureSet
{
    QString resourceName; // the qrc file's base name, also rcc's --name
    QString prefix;       // the resource prefix; the paths are below it
    std::vector<sPicture> pictures;
};

using DrawFunction = std::function<void(QPainter&)>;

// A transparent picture of logicalSize times scale, drawn anti-aliased by draw in logical units.
QImage DrawPicture(const QSize& logicalSize, int scale, const DrawFunction& draw);

// Appends path + ".png" at the logical size and path + "@2x.png" at twice it, which Qt Quick picks on screens of
// device pixel ratio 2.
void AppendBothScales(sPictureSet& set, const QString& path, const QSize& logicalSize, const DrawFunction& draw);
