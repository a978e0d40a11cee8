#pragma once

#include <QByteArray>

// The bytes of the MCP transport's HTTP replies. Every reply but "100 Continue" ends the connection.
namespace McpHttpReply {

enum eHeaders
{
    // Lines 1-3 and "Connection: close": refusals before or outside the served requests.
    Plain,
    // The served replies, with the four Access-Control lines.
    WithCors,
    // 405: "Allow: POST, OPTIONS" after Content-Length, then the Access-Control lines.
    WithAllowAndCors,
};

// "HTTP/1.1 <status> OK", Content-Type, Content-Length, the lines `headers` adds, "Connection: close", the body.
QByteArray Reply(int status, const QByteArray& contentType, const QByteArray& body, eHeaders headers);
// A text/plain reply without the Access-Control lines.
QByteArray Refusal(int status, const QByteArray& body);
// 204 to a CORS pre-flight request: no Content-Type, no Content-Length, no body.
QByteArray Preflight();
// 202 to a JSON-RPC notification, with "Content-Length: 0" and no body.
QByteArray Accepted();
// The interim answer to "Expect: 100-continue".
QByteArray Continue();

} // namespace McpHttpReply
