#include "app/SingleInstanceClient.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long a connection refused for a full backlog waits before it asks again.
const int BacklogRetryMs = 10;

// Closes the descriptor however the exchange ends.
class Connection
{
public:
    Connection() : m_iDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Connection()
    {
        if (m_iDescriptor >= 0)
            ::close(m_iDescriptor);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connected to a listener of this user before the deadline.
    bool Open(const QString& serverName, const QDeadlineTimer& deadline)
    {
        const QByteArray path = QFile::encodeName(SingleInstanceSocketPath(serverName));
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (m_iDescriptor < 0 || path.size() >= int(sizeof(address.sun_path)))
            return false;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        for (;;) {
            if (::connect(m_iDescriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
                break;
            // A local socket answers EAGAIN while the listener's backlog is full: the listener may still take it.
            if ((errno != EAGAIN && errno != EINTR) || deadline.hasExpired())
                return false;
            ::poll(nullptr, 0, int(qMin<qint64>(BacklogRetryMs, deadline.remainingTime())));
        }
        return SingleInstancePeerIsSameUser(m_iDescriptor);
    }

    // Every byte written before the deadline.
    bool Write(const QByteArray& bytes, const QDeadlineTimer& deadline)
    {
        qint64 written = 0;
        while (written < bytes.size()) {
            const ssize_t sent =
                ::send(m_iDescriptor, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
            if (sent > 0)
                written += sent;
            else if ((sent < 0 && errno != EAGAIN && errno != EINTR) || !Wait(POLLOUT, deadline))
                return false;
        }
        return true;
    }

    // One byte read before the deadline; false when the peer closes first.
    bool ReadByte(char& byte, const QDeadlineTimer& deadline)
    {
        for (;;) {
            const ssize_t received = ::recv(m_iDescriptor, &byte, 1, 0);
            if (received == 1)
                return true;
            if (received == 0 || (errno != EAGAIN && errno != EINTR) || !Wait(POLLIN, deadline))
                return false;
        }
    }

private:
    bool Wait(short events, const QDeadlineTimer& deadline) const
    {
        pollfd request = {m_iDescriptor, events, 0};
        for (;;) {
            const int ready = ::poll(&request, 1, deadline.isForever() ? -1 : int(deadline.remainingTime()));
            if (ready > 0)
                return true;
            if (ready == 0 || errno != EINTR)
                return false;
        }
    }

    const int m_iDescriptor;
};

} // namespace

bool SingleInstancePeerIsSameUser(int descriptor)
{
    ucred credentials = {};
    socklen_t size = sizeof(credentials);
    return descriptor >= 0 && ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::getuid();
}

QString SingleInstanceServerName(const QString& applicationId)
{
    // QLocalServer puts the socket in the temporary folder, where "<id>-<uid>" is already the per-user folder of
    // the log and the crash records; whichever came first there would shut the other out.
    return QStringLiteral("%1-%2.socket").arg(applicationId).arg(::getuid());
}

QString SingleInstanceSocketPath(const QString& serverName)
{
    return QDir(QDir::tempPath()).filePath(serverName);
}

bool SingleInstanceAnswers(const QString& serverName, int timeoutMs)
{
    Connection connection;
    return connection.Open(serverName, QDeadlineTimer(timeoutMs));
}

bool SendToSingleInstance(const QString& serverName, const QString& text, int timeoutMs)
{
    const QByteArray payload = text.toUtf8();
    if (payload.size() > SingleInstanceMaxMessageBytes)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    Connection connection;
    if (!connection.Open(serverName, deadline))
        return false;
    QByteArray frame(SingleInstanceHeaderBytes, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    frame += payload;
    char answer = 0;
    return connection.Write(frame, deadline) && connection.ReadByte(answer, deadline) &&
           answer == SingleInstanceAcknowledgement;
}
