#include "McpServer.h"

McpServer::McpServer(QObject* parent) : QObject(parent) {}

bool McpServer::Listen(quint16 port)
{
    m_iPort = port;
    return false;
}

void McpServer::Stop() {}

quint16 McpServer::GetPort() const
{
    return m_iPort;
}
