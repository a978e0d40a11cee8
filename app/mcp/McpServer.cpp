#include "McpServer.h"

McpServer::McpServer(QObject* parent) : QObject(parent) {}

bool McpServer::Listen(quint16 port)
{
    m_calls.append(QStringLiteral("Listen %1").arg(port));
    m_iPort = port;
    return false;
}

void McpServer::Stop()
{
    m_calls.append(QStringLiteral("Stop"));
}

quint16 McpServer::GetPort() const
{
    return m_iPort;
}

const QStringList& McpServer::GetCalls() const
{
    return m_calls;
}
