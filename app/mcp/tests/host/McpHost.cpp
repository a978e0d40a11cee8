// The MCP server alone on the offscreen platform, for the load check and the benchmark: its editor holds a real,
// empty document. It prints "port <n>" once it listens on a free port of 127.0.0.1 and runs until its standard
// input ends. With --baseline it serves instead a bare QTcpServer on the same thread that reads the same request
// and writes the same reply bytes, the benchmark's reference.
#include "GuiApplication.h"
#include "ICoreInstance.h"
#include "McpConnection.h"
#include "McpEditorAccess.h"
#include "McpServer.h"
#include "SceneFixtures.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

class DocumentAccess : public McpEditorAccess
{
public:
    explicit DocumentAccess(ICoreInstance* document) : m_pDocument(document) {}
    IScene* GetActiveScene() override { return m_pDocument->GetScene(); }
    ICoreInstance* GetCurrentDocument() override { return m_pDocument; }

private:
    ICoreInstance* m_pDocument;
};

// Answers each connection's first complete request with `reply` and closes it, as the server does.
void ServeBaseline(QTcpServer& listener, const QByteArray& reply)
{
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&listener, reply] {
        while (QTcpSocket* socket = listener.nextPendingConnection()) {
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received, reply] {
                received->append(socket->readAll());
                const int headerEnd = received->indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                const int lengthAt = received->toLower().indexOf("content-length:");
                const int length = lengthAt < 0
                                       ? 0
                                       : received->mid(lengthAt + 15, received->indexOf('\r', lengthAt) - lengthAt - 15)
                                             .trimmed()
                                             .toInt();
                if (received->size() < headerEnd + 4 + length)
                    return;
                socket->write(reply);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + "/mivo-mcp-host-XXXXXX");
    if (!home.isValid())
        return 2;
    IsolateUserFolders(home.path());
    GuiApplication application(argc, argv);
    const bool baseline = argc > 1 && std::strcmp(argv[1], "--baseline") == 0;

    const std::unique_ptr<ICoreInstance> document = CreateDocument();
    if (!document)
        return 1;
    DocumentAccess access(document.get());
    McpServer server(nullptr, &access);
    QTcpServer bare;
    quint16 port = 0;
    if (baseline) {
        if (!bare.listen(QHostAddress::LocalHost, 0))
            return 1;
        port = bare.serverPort();
        // The bytes the server answers "tools/list" with, from a connection of its own.
        const QByteArray body = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";
        const QByteArray request =
            "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
            body;
        ServeBaseline(bare, McpConnection(port, &access).Receive(request.constData(), size_t(request.size())));
    } else {
        if (!server.Listen(0))
            return 1;
        port = server.GetListeningPort();
    }
    std::printf("port %u\n", unsigned(port));
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&application] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0)
            application.quit();
    });
    const int result = application.exec();
    server.Stop();
    return result;
}
