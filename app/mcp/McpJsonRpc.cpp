/*
 * Answers one parsed JSON-RPC request with one response object. HandleJsonRpc runs Dispatch inside
 * its exception handling, and Dispatch picks the answer by method name: a resource text, an empty
 * list or the outcome of CallTool, which is the one branch that uses the editor. Successes and
 * errors both grow from StartResponse, so version and id are the same in either. Nothing is kept
 * between requests.
 */
#include "McpJsonRpc.h"

#include "CatchExceptions.h"
#include "Loggers.h"
#include "McpToolCall.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr int MethodNotFound = -32601;
constexpr int InvalidParams = -32602;
constexpr int InternalError = -32603;

QJsonObject ReadResourceObject(const QString& path)
{
    // Only a resource that cannot be opened throws. Text that does not parse gives a null
    // document, whose object() is empty, so the caller gets {} instead of an error.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LogicException(QStringLiteral("Missing resource %1").arg(path));
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject StartResponse(const QJsonObject& request)
{
    QJsonObject response{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}};
    // The id is copied as a JSON value, so 7 goes back as a number and "7" as a string.
    const auto id = request.constFind(QLatin1String("id"));
    if (id != request.constEnd() && !id->isNull())
        response.insert(QStringLiteral("id"), *id);
    return response;
}

QJsonObject Dispatch(const QJsonObject& request, McpEditorAccess* editor)
{
    // A missing or non-string method reads as empty text and falls through to the last branch;
    // missing params read as an empty object.
    const QString method = request.value(QLatin1String("method")).toString();
    const QJsonObject params = request.value(QLatin1String("params")).toObject();
    // Made before the branches, because the empty notification branch returns it as it is, with
    // neither a result nor an error.
    QJsonObject response = StartResponse(request);
    const QString result = QStringLiteral("result");
    if (method == QLatin1String("initialize")) {
        response.insert(result, BuildInitializeResult());
    } else if (method == QLatin1String("notifications/initialized") || method == QLatin1String("initialized")) {
    } else if (method == QLatin1String("tools/list")) {
        response.insert(result, BuildToolsList());
    } else if (method == QLatin1String("tools/call")) {
        // An empty optional means that no tool has this name and becomes an error response; any
        // other outcome is passed on unchanged as the result.
        const std::optional<QJsonObject> outcome = CallTool(params, editor);
        if (!outcome)
            return MakeJsonRpcError(
                request, InvalidParams,
                QStringLiteral("Tool not found: %1").arg(params.value(QLatin1String("name")).toString()));
        response.insert(result, *outcome);
    } else if (method == QLatin1String("ping")) {
        response.insert(result, QJsonObject());
    } else if (method == QLatin1String("resources/list")) {
        response.insert(result, QJsonObject{{QStringLiteral("resources"), QJsonArray()}});
    } else if (method == QLatin1String("resources/templates/list")) {
        response.insert(result, QJsonObject{{QStringLiteral("resourceTemplates"), QJsonArray()}});
    } else if (method == QLatin1String("prompts/list")) {
        response.insert(result, QJsonObject{{QStringLiteral("prompts"), QJsonArray()}});
    } else {
        return MakeJsonRpcError(request, MethodNotFound, QStringLiteral("Method not found: %1").arg(method));
    }
    return response;
}

} // namespace

QJsonObject HandleJsonRpc(const QJsonObject& request, McpEditorAccess* editor)
{
    QJsonObject response;
    // Replaces the response whole, so no result can stand beside the error.
    const auto fail = [&request, &response](const QString& text) {
        LogError() << QStringLiteral("MCP request failed: %1").arg(text);
        response = MakeJsonRpcError(request, InternalError, QStringLiteral("Internal error: %1").arg(text));
    };
    // The outer handler takes what CatchExceptions lets through, where no text is at hand to
    // report.
    try {
        CatchExceptions([&] { response = Dispatch(request, editor); }, fail);
    } catch (...) {
        fail(QStringLiteral("Unknown error"));
    }
    return response;
}

QJsonObject BuildInitializeResult()
{
    return ReadResourceObject(QStringLiteral(":/mcp/initialize.json"));
}

QJsonObject BuildToolsList()
{
    return ReadResourceObject(QStringLiteral(":/mcp/tools.json"));
}

QJsonObject MakeJsonRpcError(const QJsonObject& request, int code, const QString& message)
{
    // Started afresh from the request, so the error keeps the id the client matches answers by.
    QJsonObject response = StartResponse(request);
    response.insert(QStringLiteral("error"),
                    QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}});
    return response;
}
