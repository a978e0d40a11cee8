#include "RevealPathDBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>

bool RevealPathCallFileManager(const QString& method, const QStringList& urls)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A file manager that is not running yet is started by the bus when it is activatable.
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (!bus.interface()->isServiceRegistered(service) &&
        !bus.interface()->activatableServiceNames().value().contains(service))
        return false;

    QDBusMessage message =
        QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service, method);
    message << urls << QString(); // no startup notification id
    // Sent without waiting for the reply: starting the file manager can take seconds.
    message.setAutoStartService(true);
    return bus.send(message);
}
