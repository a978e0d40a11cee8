/*
 * Lets a test set the answers the checker will get and read back the date it stored and the errors
 * it reported. The getters read the fields at the call, so a test may change them up to the moment
 * the checker asks.
 */
#pragma once

#include "IUpdateCheckerBridge.h"

#include <QStringList>

// The program's side of the checker as plain fields; the errors it was handed are kept.
class TestBridge : public IUpdateCheckerBridge
{
public:
    QString GetName() override { return name; }
    QString GetVersion() override { return version; }
    bool IsBeta() override { return beta; }
    bool IsDisabled() override { return disabled; }
    bool IsCheckForUpdates() override { return checkForUpdates; }
    bool IsIncludingBetas() override { return includingBetas; }
    QDate GetLastUpdateChecked() override { return lastUpdateChecked; }
    // Writes the field that GetLastUpdateChecked() reads, so a later check sees the postponement.
    void SetLastUpdateChecked(QDate date) override { lastUpdateChecked = date; }
    QString GetExtras() override { return extras; }
    void ReportError(const QString& text) override { errors.append(text); }
    QUrl GetServer() override { return server; }

    QString name = QStringLiteral("Mivo");
    QString version = QStringLiteral("3.0.0");
    bool beta = false;
    bool disabled = false;
    bool checkForUpdates = true;
    bool includingBetas = false;
    QDate lastUpdateChecked;
    QString extras;
    // Not a usable address until a test sets it to its server's.
    QUrl server;
    QStringList errors;
};
