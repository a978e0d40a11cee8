// libFuzzer target: arbitrary bytes, cut into slices the input's first bytes choose, fed to one MCP connection as
// its socket would feed them, through the parser, the gate, the caps and the JSON-RPC layer, with an editor that
// holds no document. The connection answers at most once, and never beyond the reply cap.
#include "McpConnection.h"
#include "McpEditorAccess.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class NoDocumentAccess : public McpEditorAccess
{
public:
    IScene* GetActiveScene() override { return nullptr; }
    ICoreInstance* GetCurrentDocument() override { return nullptr; }
};

// The largest reply: the capped body and its header lines.
constexpr qint64 MaxReplyBytes = McpConnection::MaxReplyBodyBytes + 4096;

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

void Silence(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every request logs a line; writing them would slow the run several times over.
    qInstallMessageHandler(Silence);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes seed the slice lengths, 1 to 256 bytes each.
    uint32_t state = uint32_t(bytes[0]) << 8 | bytes[1];
    const char* data = reinterpret_cast<const char*>(bytes) + 2;
    size_t left = size - 2;
    NoDocumentAccess editor;
    McpConnection connection(3333, &editor);
    int replies = 0;
    while (left > 0) {
        state = state * 1103515245u + 12345u;
        const size_t slice = std::min(left, size_t((state >> 16) % 256 + 1));
        const QByteArray reply = connection.Receive(data, slice);
        data += slice;
        left -= slice;
        Check(reply.size() <= MaxReplyBytes, "a reply above the cap");
        if (!reply.isEmpty() && !reply.startsWith("HTTP/1.1 100 Continue"))
            ++replies;
    }
    const QByteArray timeout = connection.TimeOut();
    replies += timeout.isEmpty() ? 0 : 1;
    Check(replies <= 1, "answered twice");
    Check(connection.IsAnswered(), "left unanswered after its deadline");
    return 0;
}
