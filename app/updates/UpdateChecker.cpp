/*
 * Decides when to ask for updates, judges the answer and passes the result to the presenter, with
 * failures also going to the bridge's ReportError. A request comes from the presenter's signal or
 * from a single-shot start timer; onReply then ends in the status "free", "none" or "error". A
 * flag shared by all checkers of the process keeps the timer from repeating a check that a
 * presenter's reader already makes.
 */
#include "UpdateChecker.h"

#include "IUpdateCheckerBridge.h"
#include "VersionChecker.h"

#include <QDate>

namespace {

// The program's one automatic check: cleared by the first start-up timer or the first read of a presenter.
bool s_bAutomaticCheckPending = true;

// A missing key and a blank value both give an empty string, so onReply tests them alike.
QString Trimmed(const QVariantMap& map, const char* key)
{
    return map.value(QLatin1String(key), QString()).toString().trimmed();
}

// Only a web page may be opened from the popup.
bool IsWebPage(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

// Members initialise in declaration order: the name and version must be declared before the
// presenter that uses them, and m_pBridge after the members that read the parameter, which its
// move empties.
UpdateChecker::UpdateChecker(std::shared_ptr<IUpdateCheckerBridge> bridge)
    : m_sName(bridge->GetName()), m_sVersion(bridge->GetVersion()),
      m_pPresenter(std::make_shared<UpdateCheckerPresenter>(
          m_sName, bridge->IsBeta() ? QStringLiteral("%1 (beta)").arg(m_sVersion) : m_sVersion)),
      m_request(bridge->GetServer()), m_pBridge(std::move(bridge)), m_startTimer(this)
{
    connect(m_pPresenter.get(), &UpdateCheckerPresenter::checkForUpdates, this, &UpdateChecker::onCheckRequested);
    connect(m_pPresenter.get(), &UpdateCheckerPresenter::doLater, this, &UpdateChecker::onDoLater);
    connect(&m_request, &NetworkRequest::reply, this, &UpdateChecker::onReply);
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(StartDelayMs);
    connect(&m_startTimer, &QTimer::timeout, this, &UpdateChecker::onStartupTimer);
}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::Start()
{
    // From here on a request from the presenter counts as the user's own, and onCheckRequested no
    // longer looks at the switch.
    m_bStarted = true;
    m_startTimer.start();
}

UpdateCheckerPresenter* UpdateChecker::GetPresenter()
{
    s_bAutomaticCheckPending = false;
    return m_pPresenter.get();
}

void UpdateChecker::onCheckRequested()
{
    // The popup asks as the main view loads, before Start(): that is the automatic check, which the switch stops.
    if (!m_bStarted && m_pBridge->IsDisabled()) {
        m_pPresenter->ResetStatus();
        return;
    }
    SendRequest();
}

void UpdateChecker::onStartupTimer()
{
    if (!s_bAutomaticCheckPending)
        return;
    // Cleared even when checks are disabled, so a later checker's timer stays quiet too.
    s_bAutomaticCheckPending = false;
    if (!m_pBridge->IsDisabled())
        SendRequest();
}

void UpdateChecker::SendRequest()
{
    m_request.Get(m_sName, m_sVersion, m_pBridge->IsIncludingBetas(), m_pBridge->GetExtras());
}

void UpdateChecker::onReply(const QVariantMap& map)
{
    const QString error = Trimmed(map, "error");
    if (!error.isEmpty()) {
        Fail(error);
        return;
    }
    const QString version = Trimmed(map, "version");
    const QString date = Trimmed(map, "build-date");
    const QString url = Trimmed(map, "url");
    const int beta = map.value(QStringLiteral("beta"), 0).toInt();
    // An empty map, from a body that is no JSON object, also ends here as a failure.
    if (version.isEmpty() || date.isEmpty() || !IsWebPage(url)) {
        Fail(QStringLiteral("version = %1, date = %2, url = %3").arg(version, date, url));
        return;
    }
    if (VersionChecker::is_newer(m_sVersion, version)) {
        m_pPresenter->setVersionNew(beta != 0 ? QStringLiteral("%1 (beta)").arg(version) : version);
        m_pPresenter->setUrlUpdate(url);
        m_pPresenter->setStatus(QStringLiteral("free"));
        NotifyIfDue();
    } else {
        m_pPresenter->setStatus(QStringLiteral("none"));
    }
}

void UpdateChecker::Fail(const QString& cause)
{
    m_pPresenter->setError(
        QStringLiteral("%1 failed to check for updates.\nTry again later or see logs for more information.")
            .arg(m_sName));
    m_pPresenter->setStatus(QStringLiteral("error"));
    m_pBridge->ReportError(QStringLiteral("Error checking for updates: %1").arg(cause));
}

void UpdateChecker::NotifyIfDue()
{
    if (!m_pBridge->IsCheckForUpdates())
        return;
    const QDate last = m_pBridge->GetLastUpdateChecked();
    // With "Later" chosen on the 1st, the 7th is 6 days on and stays quiet, the 8th is 7 and
    // notifies; a null date notifies at once.
    if (!last.isValid() || last.daysTo(QDate::currentDate()) > 6)
        emit updateFound();
}

void UpdateChecker::onDoLater()
{
    m_pBridge->SetLastUpdateChecked(QDate::currentDate());
}
