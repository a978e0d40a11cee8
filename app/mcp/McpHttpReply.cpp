/*
 * Builds the bytes of HTTP/1.1 replies in memory and leaves the sending to the caller. Reply puts
 * status line, headers and body together in wire order, and Refusal and Accepted are fixed uses of
 * it; Preflight and Continue write their own bytes, since Reply adds a Content-Length in every
 * case.
 */
#include "McpHttpReply.h"

namespace McpHttpReply {

namespace {

void AppendCorsHeaders(QByteArray& reply, const char* methods)
{
    reply += "Access-Control-Allow-Origin: *\r\n";
    reply += QByteArray("Access-Control-Allow-Methods: ") + methods + "\r\n";
    reply += "Access-Control-Allow-Headers: *\r\n";
    reply += "Access-Control-Allow-Private-Network: true\r\n";
}

constexpr const char* AnnouncedMethods = "POST, GET, OPTIONS";

} // namespace

QByteArray Reply(int status, const QByteArray& contentType, const QByteArray& body, eHeaders headers)
{
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " OK\r\n";
    // An empty type leaves the line out, which Accepted relies on for its reply without a body.
    if (!contentType.isEmpty())
        reply += "Content-Type: " + contentType + "\r\n";
    // QByteArray::size counts bytes, as Content-Length requires, so text must already be encoded
    // when it arrives here.
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (headers == WithAllowAndCors)
        reply += "Allow: POST, OPTIONS\r\n";
    if (headers != Plain)
        AppendCorsHeaders(reply, AnnouncedMethods);
    reply += "Connection: close\r\n\r\n";
    reply += body;
    return reply;
}

QByteArray Refusal(int status, const QByteArray& body)
{
    return Reply(status, "text/plain", body, Plain);
}

QByteArray Preflight()
{
    QByteArray reply = "HTTP/1.1 204 No Content\r\n";
    AppendCorsHeaders(reply, AnnouncedMethods);
    reply += "Connection: close\r\n\r\n";
    return reply;
}

QByteArray Accepted()
{
    return Reply(202, QByteArray(), QByteArray(), WithCors);
}

QByteArray Continue()
{
    return "HTTP/1.1 100 Continue\r\n\r\n";
}

} // namespace McpHttpReply
