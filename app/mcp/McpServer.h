#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <map>
#include <memory>

class McpConnection;
class McpEditorAccess;
class QTcpServer;
class QTimer;

// How long a connection may take over each phase; tests set them shorter.
struct sMcpDeadlines
{
    // From acceptance until the request is complete; then 408.
    int requestMs = 10000;
    // From the reply until its last byte is handed to the system; then the connection is aborted.
    int deliveryMs = 10000;
    // After the reply, what the peer still sends is read and dropped this long before the socket closes.
    int drainMs = 2000;
};

// The editor's MCP server: the Streamable HTTP transport (JSON-RPC over POST /mcp, JSON replies, no sessions) on
// the loopback addresses 127.0.0.1 and ::1 only, one request per connection. It lives on the GUI thread. While a
// request is handled (a tool may run a local event loop) it serves nothing else: accepting pauses, arriving bytes
// are only noted and no deadline fires; the noted connections are read one event-loop turn after it returns.
class McpServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 3333;
    // Connections not yet answered; a further one is closed at once.
    static constexpr int MaxUnansweredConnections = 32;

    // Does not listen yet. `editor` is not owned and must outlive the server; null is an editor without a main
    // widget, where no document is open.
    explicit McpServer(QObject* parent, McpEditorAccess* editor = nullptr);
    ~McpServer() override;

    // Listens on 127.0.0.1 at `port` (0: any free port) and on ::1 at the same port where IPv6 is there; true
    // when 127.0.0.1 listens. On a listening server it changes nothing and returns true. A failure is not logged.
    bool Listen(quint16 port);
    // Closes the listeners and every connection.
    void Stop();
    // The port last handed to Listen; DefaultPort before any.
    quint16 GetPort() const { return m_iPort; }
    // The port 127.0.0.1 listens on; 0 when idle.
    quint16 GetListeningPort() const;
    void SetDeadlines(const sMcpDeadlines& deadlines) { m_deadlines = deadlines; }

private slots:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void onDisconnected(QTcpSocket* socket);

private:
    enum ePhase
    {
        Reading,
        Delivering,
        Draining,
    };

    struct sConnection
    {
        // Shared, so a connection forgotten while its request runs lives until the request returns.
        std::shared_ptr<McpConnection> exchange;
        QTimer* deadline = nullptr;
        ePhase phase = Reading;
    };

    void Accept(QTcpSocket* socket);
    void Serve(QTcpSocket* socket, sConnection& connection);
    void Send(QTcpSocket* socket, const QByteArray& bytes);
    void OnBytesWritten(QTcpSocket* socket);
    void OnDeadline(QTcpSocket* socket);
    void StartDraining(QTcpSocket* socket, sConnection& connection);
    void Forget(QTcpSocket* socket);
    void Note(QTcpSocket* socket);
    void ServeNoted();
    void SetServing(bool serving);

    McpEditorAccess* m_pEditor;
    QTcpServer* m_pIPv4Listener;
    QTcpServer* m_pIPv6Listener;
    quint16 m_iPort = DefaultPort;
    sMcpDeadlines m_deadlines;
    std::map<QTcpSocket*, sConnection> m_connections;
    // Sockets that had bytes, a deadline or their end while a request was handled.
    QList<QPointer<QTcpSocket>> m_noted;
    bool m_bServing = false;
};
