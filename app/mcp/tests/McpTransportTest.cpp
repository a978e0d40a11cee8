/*
 * These tests send raw HTTP bytes to a running server and compare what comes back, mostly byte for
 * byte, so header order and reason phrases are part of the contract. Single JSON posts go through
 * Post(), while Exchange() takes the request as a list of pieces for split, malformed or otherwise
 * unusual requests. The counter in the fixture's access shows whether a request got as far as the
 * editor: it must stay at zero for refused requests and for those that need no document.
 */
#include "McpServerFixture.h"

namespace {

const QByteArray Initialize = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";
const QByteArray ToolsList = R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})";
// The space after the colon is part of the expected bytes, unlike in the compact JSON of the other
// replies.
const QByteArray InvalidJsonReply = "{\"error\": \"Invalid JSON\"}";

// Content-Length is computed from the body, so rows need no counted lengths. The body follows
// ServedReplyLines directly, so that constant has to end with the empty line that closes the
// header.
QByteArray ExpectedReply(const QByteArray& statusLine, const QByteArray& contentType, const QByteArray& body)
{
    return statusLine + "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n" + ServedReplyLines + body;
}

} // namespace

TEST_F(McpServerTest, ANotificationIsAcceptedWithoutABody)
{
    const QByteArray reply = Post(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");

    // The reason phrase is "OK" even for 202, and the same holds for the 400 and 404 replies
    // below. Clients should go by the number.
    EXPECT_EQ(reply, QByteArray("HTTP/1.1 202 OK\r\nContent-Length: 0\r\n") + ServedReplyLines);
}

TEST_F(McpServerTest, InitializeIsAnsweredWithTheServersCapabilities)
{
    // The keys stand in alphabetical order, as Qt writes its JSON objects, so "id" comes before
    // "jsonrpc" although the request has them the other way round.
    const QByteArray body = R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"prompts":{},"resources":{},)"
                            R"("tools":{}},"protocolVersion":"2024-11-05","serverInfo":{"name":"MivoMcpServer",)"
                            R"("version":"1.0.0"}}})";

    EXPECT_EQ(Post(Initialize), ExpectedReply("HTTP/1.1 200 OK", "application/json", body));
}

TEST_F(McpServerTest, OptionsOnAnyPathIsAPreflightReply)
{
    for (const QByteArray path : {"/mcp", "/", "/anything?x=1"}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray reply = Exchange({"OPTIONS " + path + " HTTP/1.1\r\n" + HostLine() + "\r\n"});
        // The reply has neither Content-Type nor Content-Length, as a 204 carries no body.
        EXPECT_EQ(reply, QByteArray("HTTP/1.1 204 No Content\r\n") + ServedReplyLines);
    }
}

// Covers framing, routing and ids. A body that isn't a JSON object gives 400, whether it is empty,
// an array or plain text. The path must be exactly /mcp: a query or a trailing slash gives 404. An
// id decides the reply's form: with one, even a notification's method gets a 200 with a body. A
// null id counts as present but is left out of the reply, while 0 is echoed like any other.
TEST_F(McpServerTest, RequestsAreReadAsTheHttpRulesSay)
{
    const QByteArray host = HostLine();
    const QByteArray post = "POST /mcp HTTP/1.1\r\n" + host;
    const QByteArray notFound = ExpectedReply("HTTP/1.1 404 OK", "text/plain", "Not Found");
    const QByteArray invalid = ExpectedReply("HTTP/1.1 400 OK", "application/json", InvalidJsonReply);
    // Only the start of the tools/list reply is fixed, so a change to the catalogue doesn't break
    // this test.
    const QByteArray toolsReply = R"({"id":2,"jsonrpc":"2.0","result":)";
    const auto sized = [&post](const QByteArray& body) {
        return post + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    // In the lower-case row the body is 12 bytes long. If the header name were matched with case,
    // the body would count as empty and the reply would be 400. In the chunked row sizes are
    // hexadecimal: the 46 bytes of ToolsList go out as chunks of "a" (10) and "24" (36), closed by
    // a chunk of size 0.
    const struct
    {
        const char* name;
        QList<QByteArray> pieces;
        QByteArray reply;
        // When set, the reply need only start with `reply`.
        bool prefix = false;
    } cases[] = {
        {"ArrayBody", {post + "Content-Length: 2\r\n\r\n[]"}, invalid},
        {"EmptyBody", {post + "Content-Length: 0\r\n\r\n"}, invalid},
        {"NotJson", {post + "Content-Length: 8\r\n\r\nnot json"}, invalid},
        {"NoContentLength", {post + "\r\n"}, invalid},
        {"LowerCaseContentLength",
         {post + "content-length: 12\r\n\r\n" + R"({"id":12345})"},
         R"(HTTP/1.1 200 OK)",
         true},
        {"HeaderInTwoWrites",
         {"POST /mcp HTTP/1.1\r\n" + host + "Content-Le",
          "ngth: " + QByteArray::number(ToolsList.size()) + "\r\n\r\n" + ToolsList},
         "HTTP/1.1 200 OK",
         true},
        {"BodyInTwoWrites",
         {post + "Content-Length: " + QByteArray::number(ToolsList.size()) + "\r\n\r\n" + ToolsList.left(10),
          ToolsList.mid(10)},
         "HTTP/1.1 200 OK",
         true},
        {"ChunkedBody",
         {post + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(10, 16) + "\r\n" + ToolsList.left(10) +
          "\r\n" + QByteArray::number(ToolsList.size() - 10, 16) + "\r\n" + ToolsList.mid(10) + "\r\n0\r\n\r\n"},
         "HTTP/1.1 200 OK",
         true},
        {"QueryOnMcp", {"POST /mcp?x=1 HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n"}, notFound},
        {"SlashAfterMcp", {"POST /mcp/ HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n"}, notFound},
        {"PutOnMcp", {"PUT /mcp HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n"}, notFound},
        {"InitializedWithId",
         {sized(R"({"jsonrpc":"2.0","id":7,"method":"notifications/initialized"})")},
         ExpectedReply("HTTP/1.1 200 OK", "application/json", R"({"id":7,"jsonrpc":"2.0"})")},
        {"NullId",
         {sized(R"({"jsonrpc":"2.0","id":null,"method":"notifications/initialized"})")},
         ExpectedReply("HTTP/1.1 200 OK", "application/json", R"({"jsonrpc":"2.0"})")},
        {"TextId",
         {sized(R"({"jsonrpc":"2.0","id":"a","method":"notifications/initialized"})")},
         ExpectedReply("HTTP/1.1 200 OK", "application/json", R"({"id":"a","jsonrpc":"2.0"})")},
        {"ZeroId",
         {sized(R"({"jsonrpc":"2.0","id":0,"method":"notifications/initialized"})")},
         ExpectedReply("HTTP/1.1 200 OK", "application/json", R"({"id":0,"jsonrpc":"2.0"})")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray reply = Exchange(test.pieces, std::chrono::milliseconds(50));
        if (test.prefix) {
            EXPECT_TRUE(reply.startsWith(test.reply)) << reply.left(200).toStdString();
        } else {
            EXPECT_EQ(reply.toStdString(), test.reply.toStdString());
        }
        // A request that arrives in parts must still get one reply, not one for each part.
        EXPECT_EQ(reply.count("HTTP/1.1"), 1);
    }
    // The prefix rows above check the status line alone, so this request also checks that the id
    // comes back with a result.
    EXPECT_TRUE(Exchange({post + "Content-Length: " + QByteArray::number(ToolsList.size()) + "\r\n\r\n" + ToolsList})
                    .contains(toolsReply));
    EXPECT_EQ(m_access.calls, 0);
}

// The version header is optional and its name is matched without case, but a value other than the
// served version is refused. An initialize request is exempt, because the version is still being
// agreed on at that point.
TEST_F(McpServerTest, OnlyTheNegotiatedProtocolVersionIsServed)
{
    // Content-Length is the 28 characters of the text. This reply ends with its own "Connection:
    // close" in place of ServedReplyLines.
    const QByteArray unsupported = "HTTP/1.1 400 OK\r\nContent-Type: text/plain\r\nContent-Length: 28\r\n"
                                   "Connection: close\r\n\r\nUnsupported protocol version";
    const QByteArray initialize = R"({"jsonrpc":"2.0","id":1,"method":"initialize"})";
    const struct
    {
        const char* name;
        QByteArray body;
        // A complete header line with its line end, or empty to send none.
        QByteArray header;
        int status;
    } cases[] = {
        {"Negotiated", ToolsList, "MCP-Protocol-Version: 2024-11-05\r\n", 200},
        {"NameInAnyCase", ToolsList, "mcp-PROTOCOL-version: 2024-11-05\r\n", 200},
        {"Absent", ToolsList, "", 200},
        {"Other", ToolsList, "MCP-Protocol-Version: 2025-06-18\r\n", 400},
        {"InitializeWithItsOwn", initialize, "MCP-Protocol-Version: 2025-11-25\r\n", 200},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QByteArray reply = Post(test.body, test.header);
        EXPECT_EQ(ParseHttpReply(reply).status, test.status);
        if (test.status == 400) {
            EXPECT_EQ(reply, unsupported);
        }
    }
    EXPECT_EQ(m_access.calls, 0);
}

// The body asks for get_scene_info, which reaches the editor when it is let through, so the access
// counter shows a refusal that came too late even if the reply looks right. The second table holds
// the nearest accepted variants and proves that the rules aren't too strict.
TEST_F(McpServerTest, RequestsFromOutsideTheLoopbackOrMalformedAreRefused)
{
    const QByteArray port = QByteArray::number(m_iPort);
    const QByteArray host = HostLine();
    const QByteArray call = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_scene_info"}})";
    const QByteArray callLength = "Content-Length: " + QByteArray::number(call.size()) + "\r\n";
    // The Host line is not added here, so that rows can leave it out, double it or change it.
    const auto post = [&](const QByteArray& headerLines) {
        return QList<QByteArray>{"POST /mcp HTTP/1.1\r\n" + headerLines + callLength + "\r\n" + call};
    };
    const auto refusal = [](int status, const QByteArray& body, const QByteArray& extra = QByteArray()) {
        return "HTTP/1.1 " + QByteArray::number(status) +
               " OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
               extra + "Connection: close\r\n\r\n" + body;
    };
    const QByteArray forbidden = refusal(403, "Forbidden");
    const QByteArray badRequest = refusal(400, "Bad Request");
    // The 405 reply differs from the other refusals: it names the allowed methods and carries
    // ServedReplyLines.
    const QByteArray notAllowed = "HTTP/1.1 405 OK\r\nContent-Type: text/plain\r\nContent-Length: 18\r\n"
                                  "Allow: POST, OPTIONS\r\n" +
                                  QByteArray(ServedReplyLines) + "Method Not Allowed";
    // Origins are compared by their whole host, so one that merely begins with "localhost" is
    // refused. Two Origin or Host lines are refused even when each would pass alone. The size
    // limits act early: the large body is refused on its declared 8388609 bytes, with none of it
    // sent, and the long header before its line has ended. "GARBAGE" has no Host but gives 400,
    // not 403, so the request line is judged first. Two lengths, or a length beside chunked
    // encoding, leave the body's end ambiguous and give 400.
    const struct
    {
        const char* name;
        QList<QByteArray> pieces;
        QByteArray reply;
    } cases[] = {
        {"EvilOrigin", post(host + "Origin: http://evil.example\r\n"), forbidden},
        {"NullOrigin", post(host + "Origin: null\r\n"), forbidden},
        {"LookalikeOrigin", post(host + "Origin: http://localhost.evil.example\r\n"), forbidden},
        {"TwoOrigins", post(host + "Origin: http://localhost\r\nOrigin: http://localhost\r\n"), forbidden},
        {"NoHost", post(""), forbidden},
        {"EvilHost", post("Host: evil.example:" + port + "\r\n"), forbidden},
        {"OtherPort", post("Host: 127.0.0.1:" + QByteArray::number(m_iPort == 1 ? 2 : m_iPort - 1) + "\r\n"),
         forbidden},
        {"TwoHosts", post(host + host), forbidden},
        {"GetMcp", {"GET /mcp HTTP/1.1\r\n" + host + "Accept: text/event-stream\r\n\r\n"}, notAllowed},
        {"DeleteMcp", {"DELETE /mcp HTTP/1.1\r\n" + host + "\r\n"}, notAllowed},
        {"BodyTooLarge",
         {"POST /mcp HTTP/1.1\r\n" + host + "Content-Length: " + QByteArray::number(8 * 1024 * 1024 + 1) + "\r\n\r\n"},
         refusal(413, "Payload Too Large")},
        {"HeaderTooLarge",
         {"POST /mcp HTTP/1.1\r\n" + host + "X-Filler: " + QByteArray(16 * 1024 + 1, 'a')},
         refusal(431, "Request Header Fields Too Large")},
        {"Garbage", {"GARBAGE\r\n\r\n"}, badRequest},
        {"UnknownMethod", {"BREW /mcp HTTP/1.1\r\n" + host + "\r\n"}, badRequest},
        {"LengthNotANumber", {"POST /mcp HTTP/1.1\r\n" + host + "Content-Length: abc\r\n\r\n"}, badRequest},
        {"NegativeLength", {"POST /mcp HTTP/1.1\r\n" + host + "Content-Length: -5\r\n\r\n"}, badRequest},
        {"TwoLengths",
         {"POST /mcp HTTP/1.1\r\n" + host + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}"},
         badRequest},
        {"LengthAndChunked",
         {"POST /mcp HTTP/1.1\r\n" + host +
          "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"},
         badRequest},
        {"Upgrade",
         {"POST /mcp HTTP/1.1\r\n" + host + "Connection: Upgrade\r\nUpgrade: websocket\r\n" + callLength + "\r\n" +
          call},
         badRequest},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Exchange(test.pieces), test.reply);
    }
    // Checked before the accepted requests run, because those raise the same counter.
    EXPECT_EQ(m_access.calls, 0);

    // Exactly 8388608 bytes, one less than the refused length, so the limit is inclusive. Spaces
    // alone aren't JSON, so this body passes the size check and then fails as invalid JSON.
    const QByteArray bigBody = QByteArray(8 * 1024 * 1024, ' ');
    // An Origin may be missing, use https and have any of the ports tried here. A Host may leave
    // out the port and is matched without case, but a port that is given must be the server's.
    const struct
    {
        const char* name;
        QList<QByteArray> pieces;
    } accepted[] = {
        {"NoOrigin", post(host)},
        {"ViteOrigin", post(host + "Origin: http://localhost:5173\r\n")},
        {"SecureOrigin", post(host + "Origin: https://127.0.0.1\r\n")},
        {"IPv6Origin", post(host + "Origin: http://[::1]:8080\r\n")},
        {"LocalhostHost", post("Host: localhost:" + port + "\r\n")},
        {"IPv6Host", post("Host: [::1]:" + port + "\r\n")},
        {"HostWithoutPort", post("Host: LOCALHOST\r\n")},
        {"BodyAtTheCap",
         {"POST /mcp HTTP/1.1\r\n" + host + "Content-Length: " + QByteArray::number(bigBody.size()) + "\r\n\r\n",
          bigBody}},
    };
    for (const auto& test : accepted) {
        SCOPED_TRACE(test.name);
        const sHttpReply reply = ParseHttpReply(Exchange(test.pieces));
        // The row at the size limit is recognised by its two pieces. Another row with two pieces
        // would be held to its 400 as well.
        const bool isBigBody = test.pieces.size() == 2;
        EXPECT_EQ(reply.status, isBigBody ? 400 : 200);
        if (isBigBody) {
            EXPECT_EQ(reply.body, InvalidJsonReply);
        }
    }
    // Seven of the eight rows call the tool and each costs one access; the body of spaces never
    // gets that far.
    EXPECT_EQ(m_access.calls, 7);
}

// A client that sends "Expect: 100-continue" holds its body back until the server agrees, so a
// server that waited for the body first would leave both sides waiting.
TEST_F(McpServerTest, ExpectContinueIsAnsweredOnceBeforeTheBody)
{
    // Copied to a local so that the lambda captures values and doesn't touch the fixture from the
    // client's thread.
    const quint16 port = m_iPort;
    const QByteArray header = "POST /mcp HTTP/1.1\r\n" + HostLine() +
                              "Expect: 100-continue\r\nContent-Length: " + QByteArray::number(ToolsList.size()) +
                              "\r\n\r\n";
    const QByteArray reply = OnClientThread([port, header] {
        RawHttpClient client(port);
        client.Send(header);
        // The interim answer comes before any byte of the body is sent.
        QByteArray interim;
        // Reads in short steps until the interim header's empty line arrives. With 100 tries of
        // 100 ms the wait ends after about 10 seconds, so a silent server fails the test instead
        // of hanging it.
        for (int tries = 0; tries < 100 && !interim.endsWith("\r\n\r\n"); ++tries) {
            QByteArray part;
            // Bytes that came in before a read gave up are kept, because the interim answer may
            // arrive in several parts.
            if (client.ReadToEnd(part, std::chrono::milliseconds(100)) || !part.isEmpty())
                interim += part;
        }
        // The length was declared in the header, so these bytes complete the request and the final
        // reply can follow on the same connection.
        client.Send(ToolsList);
        QByteArray rest;
        client.ReadToEnd(rest);
        return interim + rest;
    });

    // The final status line must follow the interim answer directly, with no other header or body
    // between them.
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n")) << reply.left(80).toStdString();
    EXPECT_EQ(reply.count("100 Continue"), 1);
}
