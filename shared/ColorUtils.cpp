/*
 * Converts colours between glm::vec4, text and QColor; text is read as a "#" name or a number list
 * and written only as a number list.
 */
#include "ColorUtils.h"

#include <QColor>
#include <QLocale>
#include <QTextStream>

glm::vec4 ColorFromString(QString text, const glm::vec4& defaultColor)
{
    if (text.isEmpty())
        return defaultColor;

    if (text.at(0) == QLatin1Char('#')) {
        const QColor color(text);
        if (!color.isValid())
            return defaultColor;
        return glm::vec4(float(color.redF()), float(color.greenF()), float(color.blueF()), 1.0f);
    }

    QTextStream stream(&text, QIODevice::ReadOnly);
    stream.setLocale(QLocale::c());
    glm::vec4 color;
    stream >> color.r >> color.g >> color.b;
    if (stream.status() != QTextStream::Ok)
        return defaultColor;
    // Red, green and blue are already accepted here, so a failure now concerns alpha alone: "0.2
    // 0.4 0.6" ends as (0.2, 0.4, 0.6, 1).
    stream >> color.a;
    if (stream.status() != QTextStream::Ok)
        color.a = 1.0f;
    return color;
}

QString ColorToString(const glm::vec4& color)
{
    // The comparison is exact, so an alpha of 0.999 is still written: "1 0 0 0.999".
    if (color.a == 1.0f)
        return QString::asprintf("%g %g %g", double(color.r), double(color.g), double(color.b));
    return QString::asprintf("%g %g %g %g", double(color.r), double(color.g), double(color.b), double(color.a));
}

QColor ColorToQColor(const glm::vec4& color)
{
    return QColor::fromRgbF(double(color.r), double(color.g), double(color.b), 1.0);
}

glm::vec4 QColorToColorF(const QColor& color)
{
    return glm::vec4(float(color.redF()), float(color.greenF()), float(color.blueF()), 1.0f);
}
