#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <chrono>

// A blocking TCP client over plain sockets, for the transport's tests: it runs on a thread of its own while the
// server's thread keeps its event loop, and sends exactly the bytes it is given.
class RawHttpClient
{
public:
    // Connects to 127.0.0.1 (or ::1) at `port`; IsConnected tells whether it worked.
    explicit RawHttpClient(quint16 port, bool overIPv6 = false);
    ~RawHttpClient();
    RawHttpClient(const RawHttpClient&) = delete;
    RawHttpClient& operator=(const RawHttpClient&) = delete;

    bool IsConnected() const { return m_iSocket >= 0; }
    // False once the peer has closed or reset the connection.
    bool Send(const QByteArray& bytes);
    // Reads until the peer ends the stream (true) or `timeout` passes (false); `received` gets what came.
    bool ReadToEnd(QByteArray& received, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Whether bytes (or the end of the stream) are there to read within `timeout`; reads none of them.
    bool WaitForBytes(std::chrono::milliseconds timeout);
    // Ends the sending side, as a client does that has sent all.
    void ShutdownSending();

private:
    int m_iSocket = -1;
};

// Sends the pieces on one connection, waiting `pause` between them, and returns all the server wrote until it
// ended the stream (empty when it did not within 20 s).
QByteArray RawHttpExchange(quint16 port, const QList<QByteArray>& pieces,
                           std::chrono::milliseconds pause = std::chrono::milliseconds(0));

// A POST to /mcp on 127.0.0.1 with Host, Content-Length, the extra header lines and the body.
QByteArray McpPost(quint16 port, const QByteArray& body, const QByteArray& extraHeaderLines = QByteArray());

// The parts of a reply.
struct sHttpReply
{
    int status = 0;
    QByteArray statusLine;
    QList<QByteArray> headerLines;
    QByteArray body;

    QByteArray Header(const QByteArray& name) const;
};
sHttpReply ParseHttpReply(const QByteArray& bytes);
