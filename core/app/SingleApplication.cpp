#include "app/SingleApplication.h"

#include "app/SingleInstanceClient.h"

#include "AlternateSignalStack.h"
#include "Loggers.h"
#include "ThreadCalls.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <memory>

static_assert(SingleApplication::MaxMessageBytes == SingleInstanceMaxMessageBytes, "one protocol, one limit");

namespace {

const int ProbeTimeoutMs = 1000;
// Two instances starting together wait for each other instead of both listening.
const int StartLockTimeoutMs = 2000;
// A peer that connects and sends nothing is not kept for ever.
const int IdleConnectionTimeoutMs = 10000;

void Drop(QLocalSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

} // namespace

SingleApplication::SingleApplication(int& argc, char** argv)
    : SingleApplication(argc, argv, QString::fromLatin1(SingleInstanceDefaultId))
{
}

SingleApplication::SingleApplication(int& argc, char** argv, const QString& applicationId)
    : QApplication(argc, argv), m_sApplicationId(applicationId)
{
}

SingleApplication::~SingleApplication()
{
    // The server closes on its thread, which removes the socket file while the application is still whole.
    StopListening();
}

QString SingleApplication::applicationId() const
{
    return m_sApplicationId;
}

void SingleApplication::setApplicationId(const QString& applicationId)
{
    if (applicationId == m_sApplicationId)
        return;
    StopListening();
    m_sApplicationId = applicationId;
}

QString SingleApplication::serverName() const
{
    return SingleInstanceServerName(m_sApplicationId);
}

bool SingleApplication::isRunning()
{
    if (m_pListener)
        return false;

    // Without the lock (a start that hangs holds it) this start goes on alone rather than waiting.
    QLockFile lock(SingleInstanceSocketPath(serverName()) + QStringLiteral(".lock"));
    lock.tryLock(StartLockTimeoutMs);

    if (SingleInstanceAnswers(serverName(), ProbeTimeoutMs))
        return true;
    StartListening();
    return false;
}

void SingleApplication::StartListening()
{
    // Nobody answered, so a socket file under our name was left by an instance that crashed.
    QLocalServer::removeServer(serverName());
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName())) {
        LogWarning()
            << QStringLiteral("Single instance: can't listen on '%1': %2").arg(serverName(), server->errorString());
        return;
    }
    QLocalServer* serving = server.release();
    connect(serving, &QLocalServer::newConnection, serving, [this, serving] { AcceptConnections(serving); });
    m_pListener = new QThread(this);
    m_pListener->setObjectName(QStringLiteral("Single instance"));
    connect(m_pListener, &QThread::started, serving, &EnsureAlternateSignalStack);
    // Deleted on its thread as the thread ends.
    connect(m_pListener, &QThread::finished, serving, &QObject::deleteLater);
    serving->moveToThread(m_pListener);
    m_pListener->start();
}

void SingleApplication::StopListening()
{
    if (!m_pListener)
        return;
    m_pListener->quit();
    m_pListener->wait();
    delete m_pListener;
    m_pListener = nullptr;
}

void SingleApplication::AcceptConnections(QLocalServer* server)
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!SingleInstancePeerIsSameUser(int(socket->socketDescriptor()))) {
            Drop(socket);
            continue;
        }
        // Qt then stops reading from the peer once a whole message is buffered.
        socket->setReadBufferSize(SingleInstanceHeaderBytes + MaxMessageBytes);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { ReadMessage(socket); });
        QTimer::singleShot(IdleConnectionTimeoutMs, socket, [socket] { Drop(socket); });
    }
}

void SingleApplication::ReadMessage(QLocalSocket* socket)
{
    if (socket->state() != QLocalSocket::ConnectedState || socket->bytesAvailable() < SingleInstanceHeaderBytes)
        return;
    const QByteArray header = socket->peek(SingleInstanceHeaderBytes);
    const quint32 size = qFromBigEndian<quint32>(header.constData());
    if (size > quint32(MaxMessageBytes)) {
        Drop(socket);
        return;
    }
    if (socket->bytesAvailable() < SingleInstanceHeaderBytes + qint64(size))
        return;
    socket->skip(SingleInstanceHeaderBytes);
    const QString message = QString::fromUtf8(socket->read(size));
    // Queued before the acknowledgement: a sender that has heard it finds its message ahead of any it sends next.
    PostToThreadOf(this, [this, message] { emit messageReceived(message); });
    // One message per connection: the peer hears the acknowledgement, then the socket closes.
    socket->write(&SingleInstanceAcknowledgement, 1);
    // Sent now rather than at the event loop's next turn.
    socket->flush();
    socket->disconnectFromServer();
}

bool SingleApplication::sendMessage(const QString& text, int timeoutMs)
{
    return SendToSingleInstance(serverName(), text, timeoutMs);
}
