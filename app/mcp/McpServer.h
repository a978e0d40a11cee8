#pragma once

#include <QObject>
#include <QStringList>

// Stand-in of the MCP server the main view owns: it remembers the port it is asked to listen on and never listens.
class McpServer : public QObject
{
    Q_OBJECT

public:
    explicit McpServer(QObject* parent);

    // Stores the port; false, since no server listens.
    bool Listen(quint16 port);
    // Closes the listening server and its connections; the stand-in has none.
    void Stop();
    // The port of the last Listen, 0 before any.
    quint16 GetPort() const;
    // What was asked of it, in order: "Listen <port>" and "Stop".
    const QStringList& GetCalls() const;

private:
    quint16 m_iPort = 0;
    QStringList m_calls;
};
