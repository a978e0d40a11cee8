#pragma once

#include "SharedGlobal.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// The application settings (organisation "VeySoftware", application "Mivo"); the application owns them.
// valueChanged is emitted on the thread that called SetValue.
class SHARED_EXPORT ISettings : public QObject
{
    Q_OBJECT

public:
    ISettings();

    // Stores the value under the key (a boolean value as a boolean), then emits valueChanged(name, value).
    virtual void SetValue(const QString& name, const QVariant& value) = 0;
    // The stored value, or defaultValue when the key is absent.
    virtual QVariant GetValue(const QString& name, const QVariant& defaultValue) = 0;
    // The names of the groups directly below the group path, whose parts are separated by "/".
    virtual QStringList GetChildGroups(const QString& path) = 0;

signals:
    // After every SetValue, once the value is stored.
    void valueChanged(const QString& strName, const QVariant& val);

protected:
    // The application owns the settings.
    ~ISettings() override;
};
