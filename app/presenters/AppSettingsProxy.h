#pragma once

#include "ToolProxy.h"

#include "ISettings.h"

#include <QPointer>

// Stand-in of the settings window's presenter: "appSettingsPresenter", over the application's settings.
class AppSettingsProxy : public ToolProxy
{
    Q_OBJECT

public:
    AppSettingsProxy(ISettings* settings, QQmlContext* context)
        : ToolProxy({QStringLiteral("appSettingsPresenter")}), m_pSettings(settings)
    {
        Publish(context);
    }

    ISettings* GetSettings() const { return m_pSettings; }

private:
    QPointer<ISettings> m_pSettings;
};
