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
                socket->deleteLater();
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
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void ScriptedHttpServer::Answer(const QString& path, const sScriptedAnswer& answer)
{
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

QStringList ScriptedHttpServer::RequestPaths() const
{
    QStringList paths;
    for (const QString& line : m_requestLines)
        paths.append(line.section(' ', 1, 1).section('?', 0, 0));
    return paths;
}

void ScriptedHttpServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& received = m_received[socket];
    received += socket->readAll();
    // A GET has no body: the request is whole at its empty line.
    if (!received.contains("\r\n\r\n"))
        return;
    const QString line = QString::fromLatin1(received.left(received.indexOf("\r\n")));
    received.clear();
    m_requestLines.append(line);
    const QString path = line.section(' ', 1, 1).section('?', 0, 0);
    sScriptedAnswer answer;
    answer.status = 404;
    answer = m_answers.value(path, answer);
    if (!answer.silent) {
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " Scripted\r\n";
        for (const auto& header : answer.headers)
            response += header.first + ": " + header.second + "\r\n";
        response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(response + answer.body);
        // Sent now: a test may block its event loop (waiting for a program) right after this request.
        socket->flush();
        socket->disconnectFromHost();
    }
    emit requestReceived(line);
}
