/*
 * Sends the update query and hands its outcome to listeners through the reply signal, as parsed
 * JSON or as a map holding only an error text. Get starts a request, the manager's finished signal
 * leads to HandleFinished, and a redirect loops back through Send. m_bBusy stays set across these
 * hops and is cleared just before the reply goes out, so a handler may call Get again at once.
 */
#include "NetworkRequest.h"

#include "Exceptions.h"
#include "OsDescription.h"

#include <QHostInfo>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <exception>

namespace {

// Set on a reply whose body passed the cap while arriving; it is aborted, which finishes it.
const char* const TooLargeProperty = "mivoReplyTooLarge";

// QUrlQuery takes values in percent-encoded form, so free text is encoded first: "a&b" becomes
// "a%26b" and stays one value.
QString Encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool IsWebScheme(const QString& scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

NetworkRequest::NetworkRequest(const QUrl& server, int transferTimeoutMs)
    : m_manager(this), m_server(server), m_transferTimeoutMs(transferTimeoutMs)
{
    connect(&m_manager, &QNetworkAccessManager::finished, this, &NetworkRequest::onFinished);
}

QString NetworkRequest::OperatingSystem()
{
    return GetOsName() + QLatin1Char(' ') + GetOsVersionDescription();
}

bool NetworkRequest::IsAllowedRedirect(const QUrl& from, const QUrl& to)
{
    const bool downgrade = from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http");
    return IsWebScheme(to.scheme()) && !downgrade;
}

void NetworkRequest::Get(const QString& product, const QString& current, bool includeBetas, const QString& extras)
{
    // A call dropped here gets no reply of its own; callers hear the answer to the running
    // request.
    if (m_bBusy)
        return;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("product"), product);
    query.addQueryItem(QStringLiteral("current"), current);
    query.addQueryItem(QStringLiteral("host"), Encoded(QHostInfo::localHostName()));
    query.addQueryItem(QStringLiteral("os"), Encoded(OperatingSystem()));
    if (includeBetas)
        query.addQueryItem(QStringLiteral("beta"), QStringLiteral("1"));
    if (!extras.isEmpty())
        query.addQueryItem(QStringLiteral("extras"), Encoded(extras));
    QUrl url = m_server;
    url.setPath(QStringLiteral("/updates"));
    url.setQuery(query);

    // Only redirect targets are recorded, not this first address, so a redirect back to it is
    // followed once before it counts as a cycle.
    m_visited.clear();
    m_bBusy = true;
    Send(url);
}

void NetworkRequest::Send(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* answer = m_manager.get(request);
    connect(answer, &QNetworkReply::readyRead, this, [this, answer] { onReadyRead(answer); });
}

void NetworkRequest::onReadyRead(QNetworkReply* answer)
{
    // Nothing is read before the end; the buffer alone tells the size.
    if (answer->bytesAvailable() > MaxReplyBytes && !answer->property(TooLargeProperty).toBool()) {
        // Marked before the abort, because abort() emits finished and HandleFinished must already
        // find the mark.
        answer->setProperty(TooLargeProperty, true);
        answer->abort();
    }
}

void NetworkRequest::onFinished(QNetworkReply* answer)
{
    // Deletion waits for the event loop, so the answer stays valid for the rest of this call.
    answer->deleteLater();
    // The handlers of the emitted reply run inside, so whatever they throw ends here too.
    try {
        HandleFinished(answer);
    } catch (const Exception& exception) {
        Report(QStringLiteral("Update checker failed: %1").arg(exception.GetErrorText()));
    } catch (const std::exception& exception) {
        Report(QStringLiteral("Update checker failed: %1").arg(QString::fromLocal8Bit(exception.what())));
    }
}

void NetworkRequest::HandleFinished(QNetworkReply* answer)
{
    const QString tooLarge = QStringLiteral("Reply too large (more than %1 bytes)").arg(MaxReplyBytes);
    // Tested before the error, since an aborted reply also carries one and would be reported as a
    // plain cancellation.
    if (answer->property(TooLargeProperty).toBool()) {
        Report(tooLarge);
        return;
    }
    if (answer->error() != QNetworkReply::NoError) {
        Report(
            QStringLiteral("Error code: %1, error message: %2").arg(int(answer->error())).arg(answer->errorString()));
        return;
    }
    if (FollowRedirect(answer))
        return;
    // One byte past the cap is asked for, so a body of exactly 65536 bytes passes and one of 65537
    // is seen to be too long.
    const QByteArray body = answer->read(MaxReplyBytes + 1);
    if (body.size() > MaxReplyBytes) {
        Report(tooLarge);
        return;
    }
    m_bBusy = false;
    emit reply(QJsonDocument::fromJson(body).toVariant().toMap());
}

bool NetworkRequest::FollowRedirect(QNetworkReply* answer)
{
    const QVariant attribute = answer->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (!attribute.isValid())
        return false;
    // A relative Location is valid HTTP; it names a place on the server that answered.
    const QUrl target = answer->url().resolved(attribute.toUrl());
    if (!IsAllowedRedirect(answer->url(), target))
        Report(QStringLiteral("Insecure redirection to: %1").arg(target.toString()));
    else if (m_visited.contains(target))
        // The first letter is the Cyrillic capital Es, as the service's clients have always logged it.
        Report(QStringLiteral("\u0421yclic redirection to: %1").arg(target.toString()));
    else if (m_visited.size() >= MaxRedirects)
        Report(QStringLiteral("Too many redirections to: %1").arg(target.toString()));
    else {
        // Ten targets fit; the eleventh finds the set full and is reported.
        m_visited.insert(target);
        Send(target);
    }
    // True also for a refused redirect: Report has already answered, and the caller must not emit
    // the body too.
    return true;
}

void NetworkRequest::Report(const QString& text)
{
    m_bBusy = false;
    emit reply(QVariantMap{{QStringLiteral("error"), text}});
}
