/*
 * Sends one body at a time by HTTP POST and turns its end into a posted done or error, unless it
 * was aborted. Upload stops what still runs, builds the body and posts it; the reply's signals
 * then keep restarting an inactivity timer until replyFinished reads the answer or Fail gives up.
 * m_pReply names the single reply whose end still counts, and m_uGeneration marks posted outcomes,
 * so those of an earlier upload are dropped on arrival.
 */
#include "Uploader.h"

#include "CatchExceptions.h"
#include "Loggers.h"
#include "ThreadCalls.h"
#include "UploadBody.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Stands in when the answer is no JSON object or its "error" is missing, empty or no string.
const QString NoInformation = QStringLiteral("No additional information provided by server");

} // namespace

Uploader::Uploader(QUrl url) : m_url(std::move(url)), m_pManager(new QNetworkAccessManager(this))
{
    m_inactivity.setSingleShot(true);
    m_inactivity.setInterval(DefaultInactivityMs);
    connect(&m_inactivity, &QTimer::timeout, this, &Uploader::onInactive);
    // The manager's signal is not among those Stop disconnects, so replyFinished also hears
    // stopped replies and has to compare them with m_pReply.
    connect(m_pManager, &QNetworkAccessManager::finished, this, &Uploader::replyFinished);
}

Uploader::~Uploader()
{
    Stop();
}

QString Uploader::NetworkErrorText(int code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Unable to connect to remote server");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Remote host closed connection");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Timeout error");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Operation canceled");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("SSL handshake failed");
    default:
        return QStringLiteral("Connection Error %1").arg(code);
    }
}

QString Uploader::StatusText(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("Bad request (HTTP 400)");
    case 500:
        return QStringLiteral("Internal server error (HTTP 500)");
    default:
        return QStringLiteral("HTTP Status Code %1").arg(status);
    }
}

void Uploader::SetInactivityTimeout(int milliseconds)
{
    m_inactivity.setInterval(milliseconds);
}

void Uploader::Upload(QByteArray data, QByteArray preview, QString title, QString version, bool isPublic)
{
    // Stop silences the old reply, while the new count drops an outcome already posted but not yet
    // emitted; either alone would let the other through.
    Stop();
    ++m_uGeneration;
    QByteArray body;
    QString failure;
    CatchExceptions(
        [&] {
            body = BuildUploadBody({m_url.path(QUrl::FullyDecoded), title, isPublic, version}, data, preview);
        },
        [&failure](const QString& text) { failure = text; });
    if (!failure.isEmpty()) {
        Deliver([this, failure] { emit error(failure); });
        return;
    }

    QNetworkRequest request(m_url);
    // The reply carries a secret: it goes to the address asked and nowhere else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("User-Agent", "Mivo");
    // In multipart the delimiter is two dashes plus the boundary named here, so the first two
    // characters are cut off.
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + UploadBoundary().mid(2));
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    QNetworkReply* reply = m_pManager->post(request, body);
    m_pReply = reply;
    connect(reply, &QNetworkReply::uploadProgress, this, &Uploader::onUploadProgress);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { onReadyRead(reply); });
    // Anything that arrives or leaves shows the transfer alive.
    connect(reply, &QNetworkReply::metaDataChanged, &m_inactivity, qOverload<>(&QTimer::start));
    connect(reply, &QNetworkReply::downloadProgress, &m_inactivity, qOverload<>(&QTimer::start));
    // Started at once, so a connection that never gives a signal times out too.
    m_inactivity.start();
}

void Uploader::Abort()
{
    // Counted even when no reply runs: the outcome of a finished one may still wait in the event
    // loop.
    ++m_uGeneration;
    if (!m_pReply || !m_pReply->isRunning())
        return;
    LogInformation() << "Upload aborted";
    Stop();
}

void Uploader::Stop()
{
    m_inactivity.stop();
    QNetworkReply* reply = m_pReply;
    m_pReply = nullptr;
    if (!reply || !reply->isRunning())
        return;
    // The abort finishes the reply at once: replyFinished no longer knows it, and nothing else of ours hears it.
    disconnect(reply, nullptr, this, nullptr);
    disconnect(reply, nullptr, &m_inactivity, nullptr);
    reply->abort();
}

void Uploader::Fail(const QString& text)
{
    // Stop leaves the generation as it is, so the text posted next still counts as current.
    Stop();
    Deliver([this, text] { emit error(text); });
}

void Uploader::Deliver(std::function<void()> emission)
{
    // Taken now and compared on arrival: an error posted at generation 1 is dropped once Upload
    // has made it 2.
    const quint64 generation = m_uGeneration;
    PostToThreadOf(this, [this, generation, emission = std::move(emission)] {
        if (generation == m_uGeneration)
            emission();
    });
}

void Uploader::onUploadProgress(qint64 uploaded, qint64 total)
{
    m_inactivity.start();
    // Qt gives a total of -1 when the size is unknown, and a total of 0 cannot be divided by; 512
    // of 2048 gives 0.25.
    if (uploaded > 0 && total > 0)
        emit progress(double(uploaded) / double(total));
}

void Uploader::onReadyRead(QNetworkReply* reply)
{
    if (reply != m_pReply)
        return;
    m_inactivity.start();
    // Nothing is read before the end; the buffer alone tells the size.
    if (reply->bytesAvailable() > MaxReplyBytes)
        Fail(QStringLiteral("Server reply too large"));
}

void Uploader::onInactive()
{
    if (m_pReply && m_pReply->isRunning())
        Fail(NetworkErrorText(QNetworkReply::TimeoutError));
}

void Uploader::replyFinished(QNetworkReply* pReply)
{
    if (pReply != m_pReply)
        return;
    m_inactivity.stop();
    m_pReply = nullptr;
    const QVariant status = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // One byte past the limit tells a longer answer from one of exactly 1048576 bytes, which still
    // passes.
    const QByteArray body = pReply->read(MaxReplyBytes + 1);
    if (body.size() > MaxReplyBytes) {
        Deliver([this] { emit error(QStringLiteral("Server reply too large")); });
        return;
    }
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    // Checked before the network error, since Qt also reports an error for statuses such as 400
    // and the server's own text would be lost. Without any HTTP answer the status is invalid and
    // the network error decides.
    if (status.isValid() && status.toInt() != 201) {
        QString info = object.value(QLatin1String("error")).toString();
        if (info.isEmpty())
            info = NoInformation;
        const QString text = QStringLiteral("%1\n\n%2").arg(StatusText(status.toInt()), info);
        Deliver([this, text] { emit error(text); });
        return;
    }
    if (pReply->error() != QNetworkReply::NoError) {
        const QString text = NetworkErrorText(pReply->error());
        Deliver([this, text] { emit error(text); });
        return;
    }
    QString id;
    QString secret;
    if (object.size() >= 2) {
        id = object.value(QLatin1String("id")).toString();
        secret = object.value(QLatin1String("secret")).toString();
    }
    Deliver([this, id, secret] { emit done(id, secret); });
}
