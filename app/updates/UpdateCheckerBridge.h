#pragma once

#include "IUpdateCheckerBridge.h"

#include <QSettings>

// The program's bridge: the application's name and version, the "UpdateChecker/..." settings of the application's
// settings store and the log.
class UpdateCheckerBridge : public IUpdateCheckerBridge
{
public:
    static constexpr const char* DefaultServer = "https://www.mivo.example";

    UpdateCheckerBridge();

    QString GetName() override;
    QString GetVersion() override;
    bool IsBeta() override;
    bool IsDisabled() override;
    bool IsCheckForUpdates() override;
    bool IsIncludingBetas() override;
    QDate GetLastUpdateChecked() override;
    void SetLastUpdateChecked(QDate date) override;
    QString GetExtras() override;
    void ReportError(const QString& text) override;
    QUrl GetServer() override;

private:
    // The store ISettings opens too, so the settings window and this bridge read the same values.
    QSettings m_settings;
};
