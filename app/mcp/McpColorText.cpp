#include "McpColorText.h"

#include <algorithm>
#include <cmath>

namespace {

double RoundedByte(float component)
{
    // In double, where every float times 255 is exact, so 0.5 rounds to 128 as it should.
    return std::isfinite(component) ? std::floor(double(component) * 255.0 + 0.5) : 0.0;
}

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
    if (alpha < 255.0)
        text += HexByte(alpha);
    return text;
}
