#pragma once

#include <QObject>
#include <QString>

// The state of the update check that the popup shows. Its status runs "unknown" -> "checking" -> "free" (a newer
// version was found), "none" (up to date) or "error", and close() puts it back to "unknown". GUI thread.
class UpdateCheckerPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString versionCurrent READ getVersionCurrent CONSTANT)
    Q_PROPERTY(QString appName READ getAppName CONSTANT)
    Q_PROPERTY(QString error READ getError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(QString versionNew READ getVersionNew NOTIFY versionChanged)
    Q_PROPERTY(QString status READ getStatus NOTIFY statusChanged)
    Q_PROPERTY(QString urlUpdate READ getUrlUpdate NOTIFY urlChanged)

public:
    UpdateCheckerPresenter(const QString& appName, const QString& versionCurrent);

    const QString& getVersionCurrent() const { return m_sVersionCurrent; }
    const QString& getAppName() const { return m_sAppName; }
    const QString& getError() const { return m_sError; }
    const QString& getVersionNew() const { return m_sVersionNew; }
    const QString& getStatus() const { return m_sStatus; }
    const QString& getUrlUpdate() const { return m_sUrlUpdate; }

    // Each emits its signal only when the value changes.
    void setError(const QString& error);
    void setVersionNew(const QString& version);
    void setStatus(const QString& status);
    void setUrlUpdate(const QString& url);
    // Back to "unknown" without statusChanged: the popup that shows the status is closing or never opened.
    void ResetStatus();

    // Clears the error, shows "checking" and asks the checker for a check.
    Q_INVOKABLE void startChecking();
    // Asks the checker to remind later, then closes.
    Q_INVOKABLE void later();
    Q_INVOKABLE void close();

signals:
    void checkForUpdates();
    void doLater();
    void closed();
    void statusChanged();
    void versionChanged();
    void errorChanged();
    void urlChanged();

private:
    const QString m_sVersionCurrent;
    const QString m_sAppName;
    QString m_sError;
    QString m_sVersionNew;
    QString m_sStatus = QStringLiteral("unknown");
    QString m_sUrlUpdate;
};
