/*
 * Converts between float components and the texts stored under their keys, walking ComponentKeys
 * by index in both directions.
 */
#include "VectorTexts.h"

namespace {

const char* const ComponentKeys[] = {"x", "y", "z"};
constexpr int ComponentKeyCount = 3;

} // namespace

QVariantMap WriteVectorTexts(QVariantMap map, const float* components, int count, int precision)
{
    // A count above 3 stops at "z", the last key.
    for (int i = 0; i < count && i < ComponentKeyCount; ++i) {
        map.insert(QLatin1String(ComponentKeys[i]),
                   components ? FixedText(components[i], precision) : QStringLiteral("0"));
    }
    return map;
}

void ReadVectorTexts(const QVariant& value, float* components, int count)
{
    const QVariantMap map = value.toMap();
    // Every component in range is written, so the caller's old values there never survive.
    for (int i = 0; i < count && i < ComponentKeyCount; ++i)
        components[i] = map.value(QLatin1String(ComponentKeys[i])).toFloat();
}

QString FixedText(float number, int precision)
{
    return QString::number(number, 'f', precision);
}
