/*
 * Plays back scripted HTTP answers on the event loop. Each accepted socket gathers its bytes in a
 * buffer of its own until the head and the body are complete; the request is then recorded,
 * matched by its path and answered, left hanging or closed. The script is looked up only at that
 * moment, so it must be in place before its request completes and can change between requests.
 */
#include "ScriptedHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

ScriptedHttpServer::ScriptedHttpServer() : m_server(this)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_received.remove(socket);
                // Deferred, because this signal can come from within a call on the same socket,
                // such as the disconnectFromHost in onReadyRead.
                socket->deleteLater();
                ++m_iClosedCount;
                emit connectionClosed();
            });
        }
    });
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

bool ScriptedHttpServer::Listen()
{
    return m_server.listen(QHostAddress::LocalHost);
}

QUrl ScriptedHttpServer::Url(const QString& path) const
{
    // Needs a successful Listen first: until then the port is 0.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void ScriptedHttpServer::Answer(const QString& path, const sScriptedAnswer& answer)
{
    // A second answer for the same path replaces the first.
    m_answers.insert(path, answer);
}

void ScriptedHttpServer::AnswerBody(const QString& path, const QByteArray& body, int status)
{
    sScriptedAnswer answer;
    answer.status = status;
    answer.body = body;
    Answer(path, answer);
}

void ScriptedHttpServer::Redirect(const QString& path, const QString& location)
{
    sScriptedAnswer answer;
    answer.status = 302;
    answer.headers.append({"Location", location.toUtf8()});
    Answer(path, answer);
}

void ScriptedHttpServer::StaySilent(const QString& path)
{
    sScriptedAnswer answer;
    answer.silent = true;
    Answer(path, answer);
}

void ScriptedHttpServer::CloseUnanswered(const QString& path)
{
    sScriptedAnswer answer;
    answer.closeUnanswered = true;
    Answer(path, answer);
}

QByteArray sRecordedRequest::Header(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

QStringList ScriptedHttpServer::RequestPaths() const
{
    QStringList paths;
    for (const QString& line : m_requestLines)
        paths.append(line.section(' ', 1, 1).section('?', 0, 0));
    return paths;
}

void ScriptedHttpServer::onReadyRead(QTcpSocket* socket)
{
    // TCP may deliver a request in pieces, so the bytes stay here between calls, and both early
    // returns below wait for more.
    QByteArray& received = m_received[socket];
    received += socket->readAll();
    const int headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    sRecordedRequest request;
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    request.line = QString::fromLatin1(lines.value(0).trimmed());
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // A request without Content-Length (a GET) has no body.
    const qint64 bodyBytes = request.Header("Content-Length").toLongLong();
    const qint64 bodyStart = headEnd + 4;
    if (received.size() - bodyStart < bodyBytes)
        return;
    request.body = received.mid(int(bodyStart), int(bodyBytes));
    // With the head's end at 100 and a body of 20 bytes, the body starts at 104 and 124 bytes go.
    received.remove(0, int(bodyStart + bodyBytes));
    m_requestLines.append(request.line);
    m_requests.append(request);

    // "GET /updates?a=1 HTTP/1.1" gives "/updates".
    const QString path = request.line.section(' ', 1, 1).section('?', 0, 0);
    sScriptedAnswer answer;
    answer.status = 404;
    answer = m_answers.value(path, answer);
    if (answer.closeUnanswered) {
        socket->disconnectFromHost();
    } else if (!answer.silent) {
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
        for (const auto& header : answer.headers)
            response += header.first + ": " + header.second + "\r\n";
        response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(response + answer.body);
        // Sent now: a test may block its event loop (waiting for a program) right after this request. A large body
        // goes out as the reader takes it; the close waits for it.
        socket->flush();
        // Can emit disconnected at once, which removes this socket's buffer: received must not be
        // used from here on.
        socket->disconnectFromHost();
    }
    // Comes after the recording and for silent and closed requests too, so a waiting test finds
    // the request in the lists.
    emit requestReceived(request.line);
}
