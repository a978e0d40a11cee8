#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Posts a scene to the cloud service as one multipart/form-data request and reads its answer: an identifier and a
// secret, or an error text. Redirects are never followed, at most MaxReplyBytes of answer are taken, and a transfer
// silent for the inactivity time-out fails. Its signals come from its thread's event loop, never from inside a
// call of its own, so a receiver may delete the uploader in them. GUI thread.
class Uploader : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MaxReplyBytes = 1 << 20;
    static constexpr int DefaultInactivityMs = 120000;

    explicit Uploader(QUrl url);
    ~Uploader() override;

    Uploader(const Uploader&) = delete;
    Uploader& operator=(const Uploader&) = delete;

    // Posts the body (see UploadBody.h) to the address with the headers User-Agent "Mivo", the multipart
    // Content-Type and the Content-Length; aborts an upload still running first. Ends in one done or error.
    void Upload(QByteArray data, QByteArray preview, QString title, QString version, bool isPublic);
    // Ends a running upload: neither done nor error follows for it. Nothing when none runs.
    void Abort();
    // How long a transfer may stay silent before it fails with the timeout's text; for tests.
    void SetInactivityTimeout(int milliseconds);

    // The text shown for a QNetworkReply::NetworkError: 1 to 6 their own, any other "Connection Error <code>".
    static QString NetworkErrorText(int code);
    // The text shown for an HTTP status other than 201.
    static QString StatusText(int status);

signals:
    // The uploaded fraction, 0 to 1.
    void progress(double value);
    void error(QString text);
    // The reply's "id" and "secret"; both empty when its object has fewer than two members.
    void done(QString id, QString secret);

private slots:
    void replyFinished(QNetworkReply* pReply);
    void onUploadProgress(qint64 uploaded, qint64 total);

private:
    void onReadyRead(QNetworkReply* reply);
    void onInactive();
    // Ends the running reply without its own outcome and reports text instead.
    void Fail(const QString& text);
    // Stops the running reply's signals and the timer, then aborts it.
    void Stop();
    // Emits from the event loop, unless an abort or a new upload came first.
    void Deliver(std::function<void()> emission);

    QUrl m_url;
    QNetworkAccessManager* m_pManager;
    // Owned by the manager.
    QPointer<QNetworkReply> m_pReply;
    QTimer m_inactivity;
    // Counts the uploads and aborts; an emission of an earlier one is dropped.
    quint64 m_uGeneration = 0;
};
