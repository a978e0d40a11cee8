/*
 * Holds the texts the popup shows and turns its calls into signals for the checker. The setters
 * share one helper that stores before it notifies, so a slot reading the property back gets the
 * new value.
 */
#include "UpdateCheckerPresenter.h"

namespace {

// A null and an empty QString compare equal, so clearing an already empty error emits nothing.
template <typename Notify>
void SetIfChanged(QString& member, const QString& value, Notify notify)
{
    if (member == value)
        return;
    member = value;
    notify();
}

} // namespace

UpdateCheckerPresenter::UpdateCheckerPresenter(const QString& appName, const QString& versionCurrent)
    : m_sVersionCurrent(versionCurrent), m_sAppName(appName)
{
}

void UpdateCheckerPresenter::setError(const QString& error)
{
    SetIfChanged(m_sError, error, [this] { emit errorChanged(); });
}

void UpdateCheckerPresenter::setVersionNew(const QString& version)
{
    SetIfChanged(m_sVersionNew, version, [this] { emit versionChanged(); });
}

void UpdateCheckerPresenter::setStatus(const QString& status)
{
    SetIfChanged(m_sStatus, status, [this] { emit statusChanged(); });
}

void UpdateCheckerPresenter::setUrlUpdate(const QString& url)
{
    SetIfChanged(m_sUrlUpdate, url, [this] { emit urlChanged(); });
}

void UpdateCheckerPresenter::ResetStatus()
{
    m_sStatus = QStringLiteral("unknown");
}

void UpdateCheckerPresenter::startChecking()
{
    setError(QString());
    setStatus(QStringLiteral("checking"));
    // Comes after the status is set, so that a slot run directly by this signal can still replace
    // "checking", as when a check is refused.
    emit checkForUpdates();
}

void UpdateCheckerPresenter::later()
{
    emit doLater();
    close();
}

void UpdateCheckerPresenter::close()
{
    ResetStatus();
    emit closed();
}
