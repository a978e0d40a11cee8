#pragma once

#include "ISettings.h"

#include <QSettings>

// The persistent settings in Qt's native format (~/.config/VeySoftware/Mivo.conf). Booleans are read back as
// the texts "true" and "false", so readers convert with toBool(). See ISettings.h. Main thread.
class Settings : public ISettings
{
    Q_OBJECT

public:
    Settings();
    ~Settings() override;

    void SetValue(const QString& name, const QVariant& value) override;
    QVariant GetValue(const QString& name, const QVariant& defaultValue) override;
    // An empty path gives the top level's groups.
    QStringList GetChildGroups(const QString& path) override;

private:
    QSettings m_settings;
};
