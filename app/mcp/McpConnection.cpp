/*
 * Drives the request parser with the received bytes and acts on the state it stops in. A complete
 * header goes through the gate and the route checks, a complete body goes on to the JSON-RPC
 * layer, and a parser error becomes a refusal. Final replies pass through Answer, whose flag ends
 * the read loop and makes later calls return nothing; the interim "100 Continue" does not, so
 * reading goes on after it.
 */
#include "McpConnection.h"

#include "Loggers.h"
#include "McpHttpReply.h"
#include "McpJsonRpc.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr const char* ProtocolVersion = "2024-11-05";
constexpr int LoggedRequestCharacters = 1000;

// Splits "host", "host:port", "[::1]" or "[::1]:port"; false when the port part is not decimal digits.
bool SplitHostPort(const QByteArray& text, QByteArray& host, QByteArray& port)
{
    // -1 stands for no port part at all, which is allowed; "host:" has a port part that is empty,
    // which is not.
    int portStart = -1;
    if (text.startsWith('[')) {
        const int end = text.indexOf(']');
        if (end < 0)
            return false;
        // The brackets stay in the host, which is why IsLoopbackName compares with "[::1]".
        host = text.left(end + 1);
        if (end + 1 < text.size()) {
            if (text.at(end + 1) != ':')
                return false;
            portStart = end + 2;
        }
    } else {
        // An IPv6 address without brackets fails: "::1" splits at its first colon into an empty
        // host and the port ":1", which is not all digits.
        const int colon = text.indexOf(':');
        host = colon < 0 ? text : text.left(colon);
        portStart = colon < 0 ? -1 : colon + 1;
    }
    port = portStart < 0 ? QByteArray() : text.mid(portStart);
    if (portStart >= 0 && port.isEmpty())
        return false;
    for (char digit : port) {
        if (digit < '0' || digit > '9')
            return false;
    }
    return true;
}

bool IsLoopbackName(const QByteArray& host)
{
    const QByteArray name = host.toLower();
    return name == "localhost" || name == "127.0.0.1" || name == "[::1]";
}

bool IsLoopbackHost(const QByteArray& text, quint16 listeningPort)
{
    QByteArray host;
    QByteArray port;
    if (!SplitHostPort(text, host, port) || !IsLoopbackName(host))
        return false;
    bool isNumber = false;
    // A Host without a port passes. The port is compared as a full unsigned int, so a number that
    // is too large cannot wrap round to the right one, and isNumber rejects the 0 that toUInt
    // returns on overflow.
    return port.isEmpty() || (port.toUInt(&isNumber) == listeningPort && isNumber);
}

// Takes any port, because a local page may be served from a different one than this server. An
// origin of "null" has no scheme and fails, and so does one with a path, since "localhost/x" is
// not a loopback name.
bool IsLoopbackOrigin(const QByteArray& text)
{
    const QByteArray origin = text.toLower();
    QByteArray authority;
    if (origin.startsWith("http://"))
        authority = origin.mid(7);
    else if (origin.startsWith("https://"))
        authority = origin.mid(8);
    else
        return false;
    QByteArray host;
    QByteArray port;
    return SplitHostPort(authority, host, port) && IsLoopbackName(host);
}

} // namespace

McpConnection::McpConnection(quint16 listeningPort, McpEditorAccess* editor)
    : m_iListeningPort(listeningPort), m_pEditor(editor)
{
}

QByteArray McpConnection::Receive(const char* data, size_t size)
{
    // Bytes that come after the reply are dropped without reaching the parser.
    if (m_bAnswered)
        return {};
    try {
        return Read(data, size);
    } catch (...) {
        // Only the reader runs here; the JSON-RPC layer catches what the tools throw.
        return Answer(McpHttpReply::Refusal(500, "Internal Server Error"));
    }
}

QByteArray McpConnection::TimeOut()
{
    if (m_bAnswered)
        return {};
    return Answer(McpHttpReply::Refusal(408, "Request Timeout"));
}

QByteArray McpConnection::Read(const char* data, size_t size)
{
    QByteArray output;
    while (!m_bAnswered) {
        // The parser may stop before the end of the data, for instance at the end of the header,
        // so the loop steps past what it used and feeds it the rest.
        const size_t used = m_request.Feed(data, size);
        data += used;
        size -= used;
        switch (m_request.GetState()) {
        case McpHttpRequest::ReadingHeader:
        case McpHttpRequest::ReadingBody:
            return output;
        case McpHttpRequest::HeaderComplete: {
            // The parser stops on the header's last line feed and reads it again when resumed.
            const QByteArray reply = CheckHeader(size <= 1);
            if (!reply.isEmpty())
                output += reply;
            // A refusal ends here, before any of the body is read. After a "100 Continue" the loop
            // goes on instead: the remaining bytes are fed, and the interim reply is returned once
            // the parser wants more.
            if (m_bAnswered)
                return output;
            break;
        }
        case McpHttpRequest::Complete:
            output += HandleMcpRequest();
            break;
        // This case and the two below answer, which sets the flag and ends the loop, so the parser
        // is not fed again after an error.
        case McpHttpRequest::HeaderTooLarge:
            output += Answer(McpHttpReply::Refusal(431, "Request Header Fields Too Large"));
            break;
        case McpHttpRequest::BodyTooLarge:
            output += Answer(McpHttpReply::Refusal(413, "Payload Too Large"));
            break;
        case McpHttpRequest::Malformed:
            output += Answer(McpHttpReply::Refusal(400, "Bad Request"));
            break;
        }
    }
    return output;
}

// Exactly one Host line is required and at most one Origin line. Clients other than browsers
// usually send no Origin, so its absence passes; a repeated line is refused rather than one of its
// values being chosen.
bool McpConnection::PassesGate() const
{
    const QList<QByteArray>& hosts = m_request.GetHosts();
    const QList<QByteArray>& origins = m_request.GetOrigins();
    const bool passes = hosts.size() == 1 && IsLoopbackHost(hosts.first(), m_iListeningPort) && origins.size() <= 1 &&
                        (origins.isEmpty() || IsLoopbackOrigin(origins.first()));
    if (!passes) {
        LogWarning() << QStringLiteral("MCP request refused: Host \"%1\", Origin \"%2\"")
                            .arg(QString::fromLatin1(hosts.join(", ")), QString::fromLatin1(origins.join(", ")));
    }
    return passes;
}

// An empty result means that the body may be read. The gate comes first, so a request that fails
// it gets 403 whatever its method or path.
QByteArray McpConnection::CheckHeader(bool bodyPending)
{
    if (!PassesGate())
        return Answer(McpHttpReply::Refusal(403, "Forbidden"));
    const http_method method = m_request.GetMethod();
    if (method == HTTP_OPTIONS)
        return Answer(McpHttpReply::Preflight());
    const bool isMcp = m_request.GetTarget() == "/mcp";
    // Only GET and DELETE on /mcp get a 405; another method there, such as PUT, falls through to
    // the 404 below.
    if (isMcp && (method == HTTP_GET || method == HTTP_DELETE))
        return Answer(McpHttpReply::Reply(405, "text/plain", "Method Not Allowed", McpHttpReply::WithAllowAndCors));
    if (!isMcp || method != HTTP_POST)
        return Answer(McpHttpReply::Reply(404, "text/plain", "Not Found", McpHttpReply::WithCors));
    // Tests the declared length, so an oversized body is refused before it is received.
    if (m_request.GetDeclaredBodyBytes() > McpHttpRequest::MaxBodyBytes)
        return Answer(McpHttpReply::Refusal(413, "Payload Too Large"));
    // A client that asked for it holds the body back until this reply comes. It is pointless when
    // body bytes are already here or none are declared, and the flag keeps it from being sent
    // twice.
    if (m_request.ExpectsContinue() && bodyPending && m_request.GetDeclaredBodyBytes() != 0 && !m_bContinueSent) {
        m_bContinueSent = true;
        return McpHttpReply::Continue();
    }
    return {};
}

QByteArray McpConnection::HandleMcpRequest()
{
    const QByteArray& body = m_request.GetBody();
    // The cut to 4000 bytes avoids decoding a large body just for the log. UTF-8 takes at most
    // three bytes per QChar, so 1000 characters still remain when the body has them, and the
    // second cut removes any sequence split by the first.
    LogInformation() << QStringLiteral("Handling streamable request")
                     << QString::fromUtf8(body.left(LoggedRequestCharacters * 4)).left(LoggedRequestCharacters);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject request = document.object();
    // Runs before the JSON check: a body that does not parse has an empty method, so with a wrong
    // version header it gets this refusal. A request without the header passes, and so does
    // "initialize", whatever version its header names.
    if (m_request.HasProtocolVersion() && m_request.GetProtocolVersion() != ProtocolVersion &&
        request.value(QLatin1String("method")).toString() != QLatin1String("initialize"))
        return Answer(McpHttpReply::Refusal(400, "Unsupported protocol version"));
    // Valid JSON whose top level is an array also ends here, so batches are not accepted.
    if (!document.isObject())
        return Answer(McpHttpReply::Reply(400, "application/json", "{\"error\": \"Invalid JSON\"}",
                                          McpHttpReply::WithCors));

    // A message without an id is a notification: it is still handled, but its response is dropped
    // and only the acceptance is sent. An id of null counts as present and gets a full reply.
    const QJsonObject response = HandleJsonRpc(request, m_pEditor);
    if (!request.contains(QLatin1String("id")))
        return Answer(McpHttpReply::Accepted());
    QByteArray json = QJsonDocument(response).toJson(QJsonDocument::Compact);
    // The request has been carried out by this point, so the error replaces only its reply and
    // undoes nothing.
    if (json.size() > MaxReplyBodyBytes) {
        const QString message = QStringLiteral("Internal error: response too large (%1 bytes, at most %2)")
                                    .arg(json.size())
                                    .arg(MaxReplyBodyBytes);
        LogError() << message;
        // -32603 is JSON-RPC's code for an internal error. It is sent with HTTP status 200 like
        // other JSON-RPC errors that reach this point.
        json = QJsonDocument(MakeJsonRpcError(request, -32603, message)).toJson(QJsonDocument::Compact);
    }
    return Answer(McpHttpReply::Reply(200, "application/json", json, McpHttpReply::WithCors));
}

// The only place that sets the flag, so a final reply must go through here or the read loop would
// carry on.
QByteArray McpConnection::Answer(const QByteArray& reply)
{
    m_bAnswered = true;
    return reply;
}
