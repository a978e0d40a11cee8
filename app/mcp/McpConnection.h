#pragma once

#include "McpHttpRequest.h"

#include <QByteArray>
#include <QtGlobal>

class McpEditorAccess;

// One connection's exchange with the MCP transport, apart from its socket: the bytes received go in, the bytes to
// send come out. It reads one request, checks it (caps, then the loopback gate, the protocol version header and
// the route), hands the JSON body of a POST to /mcp to the JSON-RPC layer and answers once; later bytes are dropped.
class McpConnection
{
public:
    // Replies above this many bytes of body are replaced by an error.
    static constexpr qint64 MaxReplyBodyBytes = 64 * 1024 * 1024;

    // `listeningPort` is the port a Host line may name; `editor` may be null and must outlive the connection.
    McpConnection(quint16 listeningPort, McpEditorAccess* editor);

    // Reads bytes of the request and returns what to send now: nothing while the request is incomplete, the
    // interim "100 Continue", or the one reply. Never throws.
    QByteArray Receive(const char* data, size_t size);
    // The 408 reply, for a request not complete in time; empty once answered.
    QByteArray TimeOut();
    // True once the reply has been given.
    bool IsAnswered() const { return m_bAnswered; }

private:
    QByteArray Read(const char* data, size_t size);
    // `bodyPending`: no byte after the header has arrived yet.
    QByteArray CheckHeader(bool bodyPending);
    bool PassesGate() const;
    QByteArray HandleMcpRequest();
    QByteArray Answer(const QByteArray& reply);

    quint16 m_iListeningPort;
    McpEditorAccess* m_pEditor;
    McpHttpRequest m_request;
    bool m_bAnswered = false;
    bool m_bContinueSent = false;
};
