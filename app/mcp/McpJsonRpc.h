#pragma once

#include <QJsonObject>

class McpEditorAccess;

// The JSON-RPC 2.0 layer of the MCP server, protocol revision "2024-11-05".

// The response object to one request: "initialize", "tools/list", "tools/call", "ping" and the empty resource and
// prompt lists are served, notifications get nothing, anything else the error -32601. The response carries the
// request's "id" unless it is null or absent. Never throws: whatever the call throws becomes -32603
// "Internal error: <text>" and is logged. `editor` may be null (no main widget).
QJsonObject HandleJsonRpc(const QJsonObject& request, McpEditorAccess* editor);

// The fixed answer to "initialize", parsed from its resource text on every call.
QJsonObject BuildInitializeResult();

// The tool catalogue {"tools": [...]}, parsed from its resource text on every call.
QJsonObject BuildToolsList();

// A response carrying the request's id rule and an error object.
QJsonObject MakeJsonRpcError(const QJsonObject& request, int code, const QString& message);
