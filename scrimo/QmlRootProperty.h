#pragma once

#include <QObject>
#include <QQmlProperty>
#include <QVariant>

// A property of a QML root object read with a default: a missing property or a null value gives the default, a
// value that does not convert gives T's empty value (0, false, an invalid size, ""), not the default.
template <typename T>
T ReadRootProperty(QObject* root, const char* name, const T& defaultValue)
{
    const QQmlProperty property(root, QLatin1String(name));
    if (!property.isValid())
        return defaultValue;
    QVariant value = property.read();
    if (value.isNull())
        return defaultValue;
    const int type = qMetaTypeId<T>();
    if (value.userType() != type && !value.convert(type))
        return T();
    return value.value<T>();
}
