/*
 * Reads JSON values as plain C++ types. Each reader tests the value's JSON type before converting,
 * so nothing is coerced: the text "5" is not a number and the number 1 is not true.
 */
#include "McpArguments.h"

#include <cmath>
#include <limits>

QString ReadText(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

int ReadInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // Converting a double outside int's range is undefined, so the range is tested before the cast.
    if (!std::isfinite(number) || number != std::trunc(number) || number < double(std::numeric_limits<int>::min()) ||
        number > double(std::numeric_limits<int>::max()))
        return 0;
    // Only whole numbers inside int's range get this far, so the cast is exact: 2.0 gives 2, while
    // 2.5 has already given 0.
    return int(number);
}

bool ReadBoolean(const QJsonValue& value)
{
    return value.isBool() && value.toBool();
}

double ReadNumber(const QJsonValue& value)
{
    return value.isDouble() ? value.toDouble() : 0.0;
}

QJsonArray ReadArray(const QJsonValue& value)
{
    return value.isArray() ? value.toArray() : QJsonArray();
}

QJsonObject ReadObject(const QJsonValue& value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

QStringList ReadTextList(const QJsonArray& array)
{
    QStringList texts;
    texts.reserve(array.size());
    // One entry is appended per element, so positions in the list match those in the array.
    for (const QJsonValue& element : array)
        texts.append(ReadText(element));
    return texts;
}
