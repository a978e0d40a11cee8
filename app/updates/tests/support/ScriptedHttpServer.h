#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// What the server does for one path: a status line, headers and a body (of any size), nothing at all (the connection
// stays open and silent), or a close without an answer.
struct sScriptedAnswer
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool silent = false;
    bool closeUnanswered = false;
};

// One request as it arrived: its line, its headers in their order and its body.
struct sRecordedRequest
{
    QString line;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of the first header of that name (compared case-insensitively), or a null array.
    QByteArray Header(const QByteArray& name) const;
};

// A small HTTP/1.1 server on 127.0.0.1 for the tests of the update checker and the cloud upload, answering each path
// as scripted (404 for any other) and recording every request, whose body it reads by its Content-Length. It runs
// on the thread's event loop: wait on requestReceived or connectionClosed.
class ScriptedHttpServer : public QObject
{
    Q_OBJECT

public:
    ScriptedHttpServer();
    ~ScriptedHttpServer() override;

    // Listens on a free port of 127.0.0.1; false when it could not.
    bool Listen();
    // "http://127.0.0.1:<port>" with the path.
    QUrl Url(const QString& path = QString()) const;

    void Answer(const QString& path, const sScriptedAnswer& answer);
    void AnswerBody(const QString& path, const QByteArray& body, int status = 200);
    // A 302 with the Location header exactly as given.
    void Redirect(const QString& path, const QString& location);
    void StaySilent(const QString& path);
    void CloseUnanswered(const QString& path);

    // "GET /updates?product=... HTTP/1.1", in the order they arrived.
    QStringList RequestLines() const { return m_requestLines; }
    // The paths of the requests, without their queries.
    QStringList RequestPaths() const;
    QList<sRecordedRequest> Requests() const { return m_requests; }
    // How many connections the other side or the server closed.
    int ClosedCount() const { return m_iClosedCount; }

signals:
    void requestReceived(const QString& requestLine);
    void connectionClosed();

private:
    void onReadyRead(QTcpSocket* socket);

    QHash<QString, sScriptedAnswer> m_answers;
    QStringList m_requestLines;
    QList<sRecordedRequest> m_requests;
    int m_iClosedCount = 0;
    QHash<QTcpSocket*, QByteArray> m_received;
    // Last: its sockets, its children, go first and still find the members above.
    QTcpServer m_server;
};
