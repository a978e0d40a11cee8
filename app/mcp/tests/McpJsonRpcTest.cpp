/*
 * Feeds JSON-RPC requests straight to HandleJsonRpc with a null editor, so no server, socket or
 * scene takes part. Most replies are compared as whole compact JSON texts, which pins error codes,
 * messages and the echoed id together. The initialize reply and the tool catalogue are checked
 * through the functions that build them, BuildInitializeResult and BuildToolsList.
 */
#include "McpJsonRpc.h"

#include "McpServerFixture.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QJsonObject Parse(const char* json)
{
    // Malformed text gives a null document and so an empty object: a typo in a request shows up as
    // a wrong reply, not as a parse failure.
    return QJsonDocument::fromJson(json).object();
}

// QJsonObject keeps its keys sorted, so the text is stable. Expected replies must list their keys
// in that order, "error" before "id" before "jsonrpc".
QByteArray Compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(McpJsonRpcTest, MethodsAreAnsweredByName)
{
    // Method and tool names are case-sensitive. A method that is no string, or params that are no
    // object, read as an empty name, hence the messages ending in a bare colon. An unknown tool is
    // a JSON-RPC error, but a known tool that fails, as get_scene_info does without an editor,
    // answers inside "result".
    const struct
    {
        const char* request;
        const char* response;
    } cases[] = {
        {R"({"id":1,"method":"ping"})", R"({"id":1,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":1,"method":"resources/list"})", R"({"id":1,"jsonrpc":"2.0","result":{"resources":[]}})"},
        {R"({"id":1,"method":"resources/templates/list"})",
         R"({"id":1,"jsonrpc":"2.0","result":{"resourceTemplates":[]}})"},
        {R"({"id":1,"method":"prompts/list"})", R"({"id":1,"jsonrpc":"2.0","result":{"prompts":[]}})"},
        {R"({"id":1,"method":"initialized"})", R"({"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":"x","method":"foo/bar"})",
         R"({"error":{"code":-32601,"message":"Method not found: foo/bar"},"id":"x","jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"PING"})",
         R"({"error":{"code":-32601,"message":"Method not found: PING"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":7})",
         R"({"error":{"code":-32601,"message":"Method not found: "},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"tools/call"})",
         R"({"error":{"code":-32602,"message":"Tool not found: "},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"tools/call","params":[1]})",
         R"({"error":{"code":-32602,"message":"Tool not found: "},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"tools/call","params":{"name":"Get_Scene_Info"}})",
         R"({"error":{"code":-32602,"message":"Tool not found: Get_Scene_Info"},"id":1,"jsonrpc":"2.0"})"},
        {R"({"id":1,"method":"tools/call","params":{"name":"get_scene_info"}})",
         R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"Error: Scene not found.","type":"text"}]}})"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.request);
        EXPECT_EQ(Compact(HandleJsonRpc(Parse(test.request), nullptr)), test.response);
    }
}

TEST(McpJsonRpcTest, InitializeAnswersTheSameWhateverTheClientAsks)
{
    const QJsonObject response =
        HandleJsonRpc(Parse(R"({"id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})"), nullptr);

    // An id of 0 must come back as the number 0 and not be taken for a missing id.
    EXPECT_EQ(response.value("id"), QJsonValue(0));
    EXPECT_EQ(response.value("result").toObject(), BuildInitializeResult());
    EXPECT_EQ(BuildInitializeResult().value("protocolVersion").toString(), "2024-11-05");
}

TEST(McpJsonRpcTest, TheCatalogueListsEighteenToolsInOrder)
{
    const QJsonArray tools = BuildToolsList().value("tools").toArray();
    // Stops here on a wrong size, because first() and last() below need a non-empty array.
    ASSERT_EQ(tools.size(), 18);
    EXPECT_EQ(tools.first().toObject().value("name").toString(), "take_screenshot");
    EXPECT_EQ(tools.last().toObject().value("name").toString(), "create_animation");
    for (const QJsonValue& tool : tools) {
        const QJsonObject schema = tool.toObject().value("inputSchema").toObject();
        EXPECT_EQ(schema.value("type").toString(), "object") << tool.toObject().value("name").toString().toStdString();
        // Compares two truth values, so it fails both when update_material lacks "$defs" and when
        // another tool has it.
        EXPECT_EQ(schema.contains("$defs"), tool.toObject().value("name").toString() == "update_material");
    }
}
