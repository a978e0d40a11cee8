/*
 * Serves settings from a public map that a test fills or reads directly; a name missing from it
 * gives the caller's default.
 */
#pragma once

#include "ISettings.h"

#include <QStringList>
#include <QVariantMap>

// Settings in memory, open to the test.
class MapSettings : public ISettings
{
public:
    void SetValue(const QString& name, const QVariant& value) override { values[name] = value; }
    QVariant GetValue(const QString& name, const QVariant& defaultValue) override
    {
        return values.value(name, defaultValue);
    }
    QStringList GetChildGroups(const QString&) override { return {}; }

    QVariantMap values;
};
