#pragma once

#include <QDate>
#include <QString>
#include <QUrl>

// What the update checker needs from the program: its name and version, the user's choices and the store of the
// last reminder, the log and the address of the maker's update service. GUI thread.
class IUpdateCheckerBridge
{
public:
    virtual ~IUpdateCheckerBridge() = default;

    virtual QString GetName() = 0;
    virtual QString GetVersion() = 0;
    // Whether the running build is a beta; its version then shows " (beta)".
    virtual bool IsBeta() = 0;
    // Switches off the check the program makes by itself at start; the user's checks still run.
    virtual bool IsDisabled() = 0;
    // Whether a found update may open the popup by itself.
    virtual bool IsCheckForUpdates() = 0;
    virtual bool IsIncludingBetas() = 0;
    // The day the user last chose "Later"; a null date when never.
    virtual QDate GetLastUpdateChecked() = 0;
    virtual void SetLastUpdateChecked(QDate date) = 0;
    // Sent along with the request when not empty.
    virtual QString GetExtras() = 0;
    virtual void ReportError(const QString& text) = 0;
    // The service's address; the request goes to its path "/updates".
    virtual QUrl GetServer() = 0;
};
