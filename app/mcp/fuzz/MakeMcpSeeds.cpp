// Writes the MCP target's seeds into <folder>/mcp: requests of every route, with two zero bytes in front (the slice
// seed), so that the fuzzer starts from what clients send.
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <utility>

namespace {

// Each extra header line must bring its own CRLF, because the one added after them is the blank
// line that ends the header. Content-Length is taken from the body, so the two always agree: the
// 40 bytes of the "ping" body give "Content-Length: 40".
QByteArray Post(const QByteArray& body, const QByteArray& extraHeaderLines = QByteArray())
{
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:3333\r\nContent-Type: application/json\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n" + extraHeaderLines + "\r\n" + body;
}

} // namespace

// Exits with 2 for a wrong number of arguments, 1 when the folder or a seed cannot be written and
// 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]) + "/mcp");
    if (!folder.mkpath("."))
        return 1;
    // The last three are spelled out because they carry no Content-Length. In "chunked" the sizes
    // 5 and 4 must match their pieces, which join to {"id":1 }.
    const std::pair<const char*, QByteArray> seeds[] = {
        {"initialize",
         Post(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})",
              "MCP-Protocol-Version: 2025-11-25\r\n")},
        {"initialized", Post(R"({"jsonrpc":"2.0","method":"notifications/initialized"})")},
        {"tools-list",
         Post(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})", "MCP-Protocol-Version: 2024-11-05\r\n")},
        {"tools-call",
         Post(R"({"jsonrpc":"2.0","id":"a","method":"tools/call","params":{"name":"update_material","arguments":)"
              R"({"id":"m","layers":[{"index":0,"diffuse":[1,0.5,0]}]}}})",
              "Origin: http://localhost:5173\r\n")},
        {"ping", Post(R"({"jsonrpc":"2.0","id":2,"method":"ping"})")},
        {"chunked",
         "POST /mcp HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n\r\n"
         "5\r\n{\"id\"\r\n4\r\n:1 }\r\n0\r\n\r\n"},
        {"options", "OPTIONS /mcp HTTP/1.1\r\nHost: [::1]:3333\r\nOrigin: https://127.0.0.1\r\n\r\n"},
        {"get", "GET /mcp HTTP/1.1\r\nHost: localhost:3333\r\nAccept: text/event-stream\r\n\r\n"},
    };
    for (const auto& seed : seeds) {
        QFile file(folder.filePath(QString::fromLatin1(seed.first)));
        // The fuzzer takes the first two bytes as its slice seed, so without the zeros it would
        // swallow the "PO" of "POST". A seed of 0 makes the first slice one byte long. An existing
        // file is truncated, so a second run replaces the seeds.
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(2, '\0') + seed.second) < 0) {
            std::fprintf(stderr, "cannot write the seed %s\n", seed.first);
            return 1;
        }
    }
    return 0;
}
