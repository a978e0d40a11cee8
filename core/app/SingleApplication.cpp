#include "app/SingleApplication.h"

#include "AlternateSignalStack.h"
#include "Loggers.h"
#include "ThreadCalls.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const char DefaultApplicationId[] = "mivo";
const char Acknowledgement = '\x06';
const int HeaderBytes = 4;
const int ProbeTimeoutMs = 1000;
// Two instances starting together wait for each other instead of both listening.
const int StartLockTimeoutMs = 2000;
// A peer that connects and sends nothing is not kept for ever.
const int IdleConnectionTimeoutMs = 10000;

// The socket's mode keeps other users out; this also refuses a socket another user made under our name.
bool PeerIsSameUser(const QLocalSocket& socket)
{
    ucred credentials = {};
    socklen_t size = sizeof(credentials);
    const int descriptor = int(socket.socketDescriptor());
    if (descriptor < 0 || getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

void Drop(QLocalSocket* socket)
{
    socket->abort();
    socket->deleteLater();
}

int RemainingMs(const QDeadlineTimer& deadline)
{
    return deadline.isForever() ? -1 : int(deadline.remainingTime());
}

bool ConnectToInstance(QLocalSocket& socket, const QString& serverName, const QDeadlineTimer& deadline)
{
    socket.connectToServer(serverName);
    return socket.waitForConnected(RemainingMs(deadline)) && PeerIsSameUser(socket);
}

} // namespace

SingleApplication::SingleApplication(int& argc, char** argv)
    : SingleApplication(argc, argv, QString::fromLatin1(DefaultApplicationId))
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
    // QLocalServer puts the socket in the temporary folder, where "<id>-<uid>" is already the per-user folder of
    // the log and the crash records; whichever came first there would shut the other out.
    return QStringLiteral("%1-%2.socket").arg(m_sApplicationId).arg(getuid());
}

bool SingleApplication::isRunning()
{
    if (m_pListener)
        return false;

    // Without the lock (a start that hangs holds it) this start goes on alone rather than waiting.
    QLockFile lock(QDir(QDir::tempPath()).filePath(serverName() + QStringLiteral(".lock")));
    lock.tryLock(StartLockTimeoutMs);

    QLocalSocket probe;
    if (ConnectToInstance(probe, serverName(), QDeadlineTimer(ProbeTimeoutMs)))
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
        if (!PeerIsSameUser(*socket)) {
            Drop(socket);
            continue;
        }
        // Qt then stops reading from the peer once a whole message is buffered.
        socket->setReadBufferSize(HeaderBytes + MaxMessageBytes);
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { ReadMessage(socket); });
        QTimer::singleShot(IdleConnectionTimeoutMs, socket, [socket] { Drop(socket); });
    }
}

void SingleApplication::ReadMessage(QLocalSocket* socket)
{
    if (socket->state() != QLocalSocket::ConnectedState || socket->bytesAvailable() < HeaderBytes)
        return;
    const QByteArray header = socket->peek(HeaderBytes);
    const quint32 size = qFromBigEndian<quint32>(header.constData());
    if (size > quint32(MaxMessageBytes)) {
        Drop(socket);
        return;
    }
    if (socket->bytesAvailable() < HeaderBytes + qint64(size))
        return;
    socket->skip(HeaderBytes);
    const QString message = QString::fromUtf8(socket->read(size));
    // Queued before the acknowledgement: a sender that has heard it finds its message ahead of any it sends next.
    PostToThreadOf(this, [this, message] { emit messageReceived(message); });
    // One message per connection: the peer hears the acknowledgement, then the socket closes.
    socket->write(&Acknowledgement, 1);
    // Sent now rather than at the event loop's next turn.
    socket->flush();
    socket->disconnectFromServer();
}

bool SingleApplication::sendMessage(const QString& text, int timeoutMs)
{
    const QByteArray payload = text.toUtf8();
    if (payload.size() > MaxMessageBytes)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    if (!ConnectToInstance(socket, serverName(), deadline))
        return false;

    QByteArray frame(HeaderBytes, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(RemainingMs(deadline)))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(RemainingMs(deadline)))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == Acknowledgement;
}
