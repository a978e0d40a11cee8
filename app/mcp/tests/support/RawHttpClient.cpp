/*
 * Talks to the server with blocking socket calls: a request goes out whole or in spaced pieces,
 * the reply is gathered until the server ends the stream, and parsing then splits it at the first
 * blank line. The end of a reply is taken from the end of the stream and not from Content-Length,
 * so a server that keeps the connection open holds an exchange until the read times out.
 */
#include "RawHttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

RawHttpClient::RawHttpClient(quint16 port, bool overIPv6)
{
    m_iSocket = ::socket(overIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_iSocket < 0)
        return;
    int result = -1;
    if (overIPv6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_loopback;
        result = ::connect(m_iSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        result = ::connect(m_iSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
    // The descriptor goes back to -1 so that IsConnected reports the failure and the destructor
    // does not close it a second time.
    if (result != 0) {
        ::close(m_iSocket);
        m_iSocket = -1;
    }
}

RawHttpClient::~RawHttpClient()
{
    if (m_iSocket >= 0)
        ::close(m_iSocket);
}

bool RawHttpClient::Send(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        // Without MSG_NOSIGNAL a write to a connection the peer has closed would raise SIGPIPE and
        // end the test process. The kernel may take only part of the bytes, so the loop goes on
        // from where it stopped.
        const ssize_t sent = ::send(m_iSocket, data, left, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        left -= size_t(sent);
    }
    return true;
}

bool RawHttpClient::ReadToEnd(QByteArray& received, std::chrono::milliseconds timeout)
{
    // The deadline is fixed once, so bytes that trickle in do not extend the timeout.
    const auto end = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{m_iSocket, POLLIN, 0};
        const int ready = ::poll(&entry, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t count = ::recv(m_iSocket, buffer, sizeof(buffer), 0);
        if (count < 0 && errno == EINTR)
            continue;
        // Zero is an orderly end and a negative count a reset; both end the stream, and what was
        // received before stays.
        if (count <= 0)
            return true;
        received.append(buffer, int(count));
    }
}

bool RawHttpClient::WaitForBytes(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd entry{m_iSocket, POLLIN, 0};
        // A time already past becomes 0, which looks once without waiting; poll would take a
        // negative value as no limit.
        const int ready = ::poll(&entry, 1, int(std::max<qint64>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

void RawHttpClient::ShutdownSending()
{
    ::shutdown(m_iSocket, SHUT_WR);
}

QByteArray RawHttpExchange(quint16 port, const QList<QByteArray>& pieces, std::chrono::milliseconds pause)
{
    RawHttpClient client(port);
    if (!client.IsConnected())
        return {};
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0 && pause.count() > 0)
            std::this_thread::sleep_for(pause);
        // A server may refuse and close before it has the whole request, so a failed send still
        // goes on to read the reply.
        if (!client.Send(pieces[i]))
            break;
    }
    QByteArray received;
    client.ReadToEnd(received);
    return received;
}

QByteArray McpPost(quint16 port, const QByteArray& body, const QByteArray& extraHeaderLines)
{
    // Each extra header line must bring its own CRLF, as the one after them forms the blank line.
    const QByteArray request =
        "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
        extraHeaderLines + "\r\n" + body;
    return RawHttpExchange(port, {request});
}

QByteArray sHttpReply::Header(const QByteArray& name) const
{
    for (const QByteArray& line : headerLines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

sHttpReply ParseHttpReply(const QByteArray& bytes)
{
    sHttpReply reply;
    const int headerEnd = bytes.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return reply;
    // Splitting at the line feed leaves a carriage return on each line, which trimming removes.
    QList<QByteArray> lines = bytes.left(headerEnd).split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    reply.statusLine = lines.takeFirst();
    // "HTTP/1.1 403 Forbidden" gives 403; a status line without a second word gives 0.
    reply.status = reply.statusLine.split(' ').value(1).toInt();
    reply.headerLines = lines;
    reply.body = bytes.mid(headerEnd + 4);
    return reply;
}
