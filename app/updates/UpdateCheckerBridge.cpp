/*
 * Answers the update checker from three sources: QCoreApplication for the name and version, one
 * QSettings store for the user's choices, and constants for the beta flag and the extras. The
 * getters ask the store at each call and keep no copy of their own.
 */
#include "UpdateCheckerBridge.h"

#include "Loggers.h"

#include <QCoreApplication>

UpdateCheckerBridge::UpdateCheckerBridge() : m_settings(QStringLiteral("VeySoftware"), QStringLiteral("Mivo")) {}

QString UpdateCheckerBridge::GetName()
{
    return QCoreApplication::applicationName();
}

QString UpdateCheckerBridge::GetVersion()
{
    return QCoreApplication::applicationVersion();
}

bool UpdateCheckerBridge::IsBeta()
{
    return false;
}

bool UpdateCheckerBridge::IsDisabled()
{
    return m_settings.value(QStringLiteral("UpdateChecker/Disabled"), false).toBool();
}

bool UpdateCheckerBridge::IsCheckForUpdates()
{
    return m_settings.value(QStringLiteral("UpdateChecker/CheckForUpdates"), true).toBool();
}

bool UpdateCheckerBridge::IsIncludingBetas()
{
    return m_settings.value(QStringLiteral("UpdateChecker/IncludingBetas"), false).toBool();
}

// A missing entry gives a null QDate, which the checker takes as never postponed.
QDate UpdateCheckerBridge::GetLastUpdateChecked()
{
    return m_settings.value(QStringLiteral("UpdateChecker/LastUpdateChecked"), QDate()).toDate();
}

void UpdateCheckerBridge::SetLastUpdateChecked(QDate date)
{
    m_settings.setValue(QStringLiteral("UpdateChecker/LastUpdateChecked"), date);
}

QString UpdateCheckerBridge::GetExtras()
{
    return QString();
}

void UpdateCheckerBridge::ReportError(const QString& text)
{
    LogError() << text;
}

// The default stands in only while the key is missing; a stored value, even an empty one, is used
// as it is.
QUrl UpdateCheckerBridge::GetServer()
{
    return QUrl(m_settings.value(QStringLiteral("UpdateChecker/Server"), QLatin1String(DefaultServer)).toString());
}
