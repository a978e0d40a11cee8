#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The form QML edits a vector in: a map from "x", "y" and "z" to the components as texts.

// The map with the first count components written in fixed notation with the precision's decimals, or with "0" for
// each when components is null (detached); the map's other keys stay.
QVariantMap WriteVectorTexts(QVariantMap map, const float* components, int count, int precision);

// The first count components read from the value's map; a missing key, a text that is no number or a value that is
// no map gives 0.
void ReadVectorTexts(const QVariant& value, float* components, int count);

// A number in fixed notation with the precision's decimals, as the scalar and vector proxies show it.
QString FixedText(float number, int precision);
