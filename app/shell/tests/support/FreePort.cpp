/*
 * Listens briefly on loopback to learn a free port, or gives 0.
 */
#include "FreePort.h"

#include <QTcpServer>

quint16 FreeLoopbackPort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}
