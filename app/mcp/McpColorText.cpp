/*
 * Converts colours between float vectors and text, for writing descriptions and reading arguments.
 * Both directions put alpha last, and the reader handles that eight-digit form itself before
 * anything reaches QColor.
 */
#include "McpColorText.h"

#include "McpArguments.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

// The result is left unclamped, 2.0 giving 510, because the alpha test needs the value as it was.
double RoundedByte(float component)
{
    // In double, where every float times 255 is exact, so 0.5 rounds to 128 as it should.
    return std::isfinite(component) ? std::floor(double(component) * 255.0 + 0.5) : 0.0;
}

// Clamps before the cast, so the int always fits two digits: 10 gives "0A" and 510 gives "FF".
QString HexByte(double roundedByte)
{
    return QStringLiteral("%1").arg(int(std::clamp(roundedByte, 0.0, 255.0)), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString ColorToHexString(const glm::vec4& color)
{
    QString text = QStringLiteral("#");
    for (int component = 0; component < 3; ++component)
        text += HexByte(RoundedByte(color[component]));
    const double alpha = RoundedByte(color.a);
    // An alpha of 0.999 rounds to 255 and is left out like 1.0; 0.5 rounds to 128 and adds "80".
    if (alpha < 255.0)
        text += HexByte(alpha);
    return text;
}

std::optional<glm::vec4> ReadColorArgument(const QJsonValue& value)
{
    if (value.isArray()) {
        const QJsonArray components = value.toArray();
        if (components.size() <= 2)
            return std::nullopt;
        const float alpha = components.size() >= 4 ? float(ReadNumber(components[3])) : 1.0f;
        return glm::vec4(float(ReadNumber(components[0])), float(ReadNumber(components[1])),
                         float(ReadNumber(components[2])), alpha);
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    const auto isHexDigit = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    // QColor would read eight digits with alpha first, so this form must be caught before it.
    // Testing each digit keeps out text such as "0x123456", which toUInt accepts in base 16.
    if (text.size() == 9 && text.startsWith(QLatin1Char('#')) &&
        std::all_of(text.begin() + 1, text.end(), isHexDigit)) {
        // "#FF000080" gives red 255 and alpha 128, which becomes about 0.502 after the division.
        const uint rgba = text.midRef(1).toUInt(nullptr, 16);
        return glm::vec4(float((rgba >> 24) & 0xFFu), float((rgba >> 16) & 0xFFu), float((rgba >> 8) & 0xFFu),
                         float(rgba & 0xFFu)) /
               255.0f;
    }
    const QColor color(text);
    if (!color.isValid())
        return std::nullopt;
    return glm::vec4(float(color.redF()), float(color.greenF()), float(color.blueF()), float(color.alphaF()));
}
