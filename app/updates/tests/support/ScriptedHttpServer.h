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

// What the server does for one path: a status line, headers and a body, or nothing at all (the connection stays
// open and silent).
struct sScriptedAnswer
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool silent = false;
};

// A small HTTP/1.1 server on 127.0.0.1 for the update checker's tests, answering each path as scripted (404 for any
// other) and recording every request line. It runs on the thread's event loop: wait on requestReceived.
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

    // "GET /updates?product=... HTTP/1.1", in the order they arrived.
    QStringList RequestLines() const { return m_requestLines; }
    // The paths of the requests, without their queries.
    QStringList RequestPaths() const;

signals:
    void requestReceived(const QString& requestLine);

private:
    void onReadyRead(QTcpSocket* socket);

    QHash<QString, sScriptedAnswer> m_answers;
    QStringList m_requestLines;
    QHash<QTcpSocket*, QByteArray> m_received;
    // Last: its sockets, its children, go first and still find the members above.
    QTcpServer m_server;
};
