#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QVariantMap>

class QNetworkReply;

// One GET of the update service at a time, following redirects itself. The answer is untrusted: at most
// MaxReplyBytes of body, redirects only to http or https (never from https down to http), no cycles and at most
// MaxRedirects of them, and a transfer that stays silent for the transfer time-out fails. GUI thread.
class NetworkRequest : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MaxReplyBytes = 65536;
    static constexpr int MaxRedirects = 10;

    explicit NetworkRequest(const QUrl& server, int transferTimeoutMs = 30000);

    // Asks "<server>/updates" with the product, the running version, this host's name, the operating system, and
    // "beta=1" and the extras when given. Nothing while a request runs: its answer is the one awaited.
    void Get(const QString& product, const QString& current, bool includeBetas, const QString& extras);
    bool IsBusy() const { return m_bBusy; }

    // Whether a redirect from one address may go to the other: only to http or https, and never from https to http.
    static bool IsAllowedRedirect(const QUrl& from, const QUrl& to);
    // "Linux " and the system's name with its word size, as the request's "os" sends it.
    static QString OperatingSystem();

signals:
    // The parsed JSON object of the answer (empty when the body is not one), or only "error" with the reason the
    // request failed.
    void reply(QVariantMap map);

private:
    void Send(const QUrl& url);
    void onReadyRead(QNetworkReply* answer);
    void onFinished(QNetworkReply* answer);
    void HandleFinished(QNetworkReply* answer);
    // Follows the reply's redirect; false when it has none.
    bool FollowRedirect(QNetworkReply* answer);
    void Report(const QString& text);

    QNetworkAccessManager m_manager;
    // The redirect targets of the running request.
    QSet<QUrl> m_visited;
    bool m_bBusy = false;
    QUrl m_server;
    int m_transferTimeoutMs;
};
