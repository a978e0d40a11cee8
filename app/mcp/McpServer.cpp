/*
 * Accepts loopback connections and moves each through three phases: Reading until its exchange has
 * answered, Delivering until the reply is written, Draining until the peer closes or time runs
 * out. One timer per connection, restarted at each change of phase, bounds them all. An entry in
 * m_connections is what makes a socket live, so handlers look it up first and ignore a socket
 * without one. While m_bServing is set, events on other sockets are collected in m_noted, and
 * ServeNoted replays them later.
 */
#include "McpServer.h"

#include "McpConnection.h"
#include "McpHttpRequest.h"

#include <QTcpServer>
#include <QTimer>

#include <sys/socket.h>

McpServer::McpServer(QObject* parent, McpEditorAccess* editor)
    : QObject(parent), m_pEditor(editor), m_pIPv4Listener(new QTcpServer(this)), m_pIPv6Listener(new QTcpServer(this))
{
    connect(m_pIPv4Listener, &QTcpServer::newConnection, this, &McpServer::onNewConnection);
    connect(m_pIPv6Listener, &QTcpServer::newConnection, this, &McpServer::onNewConnection);
}

// Ends the connections while the members their handlers use still exist; the listeners are
// children and are deleted by QObject afterwards.
McpServer::~McpServer()
{
    Stop();
}

bool McpServer::Listen(quint16 port)
{
    if (m_pIPv4Listener->isListening())
        return true;
    // Kept even when listening fails, so GetPort tells what was asked for and GetListeningPort
    // what was achieved.
    m_iPort = port;
    if (!m_pIPv4Listener->listen(QHostAddress::LocalHost, port))
        return false;
    // Without IPv6 the loopback clients reach 127.0.0.1 alone.
    m_pIPv6Listener->listen(QHostAddress::LocalHostIPv6, m_pIPv4Listener->serverPort());
    return true;
}

void McpServer::Stop()
{
    m_pIPv4Listener->close();
    m_pIPv6Listener->close();
    QList<QTcpSocket*> sockets;
    for (const auto& entry : m_connections)
        sockets.append(entry.first);
    // The entries go before the sockets are closed, so a request still running in Serve finds its
    // own gone and sends nothing.
    m_connections.clear();
    m_noted.clear();
    for (QTcpSocket* socket : sockets) {
        // Cut first, or closing would call back into onDisconnected.
        socket->disconnect(this);
        socket->disconnectFromHost();
        socket->deleteLater();
    }
}

quint16 McpServer::GetListeningPort() const
{
    return m_pIPv4Listener->isListening() ? m_pIPv4Listener->serverPort() : 0;
}

void McpServer::onNewConnection()
{
    // The signal does not tell which listener raised it, and several connections may be waiting,
    // so both are emptied.
    for (QTcpServer* listener : {m_pIPv4Listener, m_pIPv6Listener}) {
        while (listener->hasPendingConnections())
            Accept(listener->nextPendingConnection());
    }
}

void McpServer::Accept(QTcpSocket* socket)
{
    // Connections already answered do not count: with 32 still Reading, the next one is aborted
    // whatever the number Delivering or Draining.
    int unanswered = 0;
    for (const auto& entry : m_connections)
        unanswered += entry.second.phase == Reading ? 1 : 0;
    if (unanswered >= MaxUnansweredConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Bytes are left unread while another request is served; this bounds what one peer can pile up
    // meanwhile to the largest header and body.
    socket->setReadBufferSize(McpHttpRequest::MaxHeaderBytes + McpHttpRequest::MaxBodyBytes);
    sConnection& connection = m_connections[socket];
    connection.exchange = std::make_shared<McpConnection>(GetListeningPort(), m_pEditor);
    connection.deadline = new QTimer(socket);
    // Single-shot, so an inactive timer means an expired deadline; ServeNoted relies on that.
    connection.deadline->setSingleShot(true);
    connect(connection.deadline, &QTimer::timeout, this, [this, socket] { OnDeadline(socket); });
    connection.deadline->start(m_deadlines.requestMs);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { OnBytesWritten(socket); });
    // Bytes that came before readyRead was connected raise no signal of their own.
    if (socket->bytesAvailable() > 0)
        Note(socket);
}

void McpServer::onReadyRead(QTcpSocket* socket)
{
    if (m_bServing) {
        Note(socket);
        return;
    }
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    if (found->second.phase == Reading)
        Serve(socket, found->second);
    else
        socket->readAll();
}

void McpServer::Serve(QTcpSocket* socket, sConnection& connection)
{
    const QByteArray received = socket->readAll();
    // This copy keeps the exchange alive if its entry is erased during Receive; the connection
    // reference may dangle afterwards, hence the new lookup.
    const std::shared_ptr<McpConnection> exchange = connection.exchange;
    const QPointer<QTcpSocket> guard(socket);
    SetServing(true);
    const QByteArray reply = exchange->Receive(received.constData(), size_t(received.size()));
    SetServing(false);
    // The request may have run a local event loop, where the connection could end or the server stop.
    const auto found = m_connections.find(socket);
    if (!guard || found == m_connections.end())
        return;
    if (!reply.isEmpty())
        Send(socket, reply);
    // A reply need not be the final one: after an interim "100 Continue" the exchange is
    // unanswered and the phase stays Reading.
    if (exchange->IsAnswered() && found->second.phase == Reading) {
        found->second.phase = Delivering;
        found->second.deadline->start(m_deadlines.deliveryMs);
        // Called directly because flush may have written everything while the phase was still
        // Reading, and then no further signal would start the draining.
        OnBytesWritten(socket);
    }
}

void McpServer::Send(QTcpSocket* socket, const QByteArray& bytes)
{
    socket->write(bytes);
    socket->flush();
}

void McpServer::OnBytesWritten(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found != m_connections.end() && found->second.phase == Delivering && socket->bytesToWrite() == 0)
        StartDraining(socket, found->second);
}

void McpServer::StartDraining(QTcpSocket* socket, sConnection& connection)
{
    // Shutting only the sending side lets the peer read the whole reply: closing with its unread bytes still
    // here would reset the connection, and a client that sent a refused body would read the reset instead.
    ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    connection.phase = Draining;
    connection.deadline->start(m_deadlines.drainMs);
    socket->readAll();
}

void McpServer::OnDeadline(QTcpSocket* socket)
{
    if (m_bServing) {
        Note(socket);
        return;
    }
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    // A reply is already out or under way in these phases, so no 408 can follow it.
    if (found->second.phase != Reading) {
        socket->abort();
        Forget(socket);
        return;
    }
    Send(socket, found->second.exchange->TimeOut());
    found->second.phase = Delivering;
    found->second.deadline->start(m_deadlines.deliveryMs);
    OnBytesWritten(socket);
}

void McpServer::onDisconnected(QTcpSocket* socket)
{
    Forget(socket);
}

void McpServer::Forget(QTcpSocket* socket)
{
    // May run twice for one socket, as abort() can raise disconnected first; only the call that
    // erases the entry schedules the deletion.
    if (m_connections.erase(socket) > 0)
        socket->deleteLater();
}

void McpServer::Note(QTcpSocket* socket)
{
    if (!m_noted.contains(socket))
        m_noted.append(socket);
    // During a request nothing is scheduled here, since SetServing does so when it ends.
    if (!m_bServing)
        QTimer::singleShot(0, this, &McpServer::ServeNoted);
}

void McpServer::ServeNoted()
{
    while (!m_noted.isEmpty() && !m_bServing) {
        const QPointer<QTcpSocket> socket = m_noted.takeFirst();
        const auto found = m_connections.find(socket.data());
        if (!socket || found == m_connections.end())
            continue;
        // The deadline is tested before the bytes, so a request completed too late is still timed
        // out.
        if (!found->second.deadline->isActive())
            OnDeadline(socket);
        else if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
        else if (found->second.phase == Draining && socket->state() != QAbstractSocket::ConnectedState)
            Forget(socket);
    }
}

void McpServer::SetServing(bool serving)
{
    m_bServing = serving;
    for (QTcpServer* listener : {m_pIPv4Listener, m_pIPv6Listener}) {
        if (serving)
            listener->pauseAccepting();
        else
            listener->resumeAccepting();
    }
    // Deferred by a timer because Serve has yet to send its reply when this returns.
    if (!serving && !m_noted.isEmpty())
        QTimer::singleShot(0, this, &McpServer::ServeNoted);
}
