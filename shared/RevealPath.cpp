#include "RevealPath.h"

#include "RevealPathActions.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

const char* const FileManagerService = "org.freedesktop.FileManager1";

bool CallFileManager(const QString& method, const QStringList& urls)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A file manager that is not running yet is started by the bus when it is activatable.
    const QString service = QLatin1String(FileManagerService);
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

bool OpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

struct Actions
{
    Detail::FileManagerCaller fileManagerCaller = CallFileManager;
    Detail::UrlOpener urlOpener = OpenUrl;
};

Actions& CurrentActions()
{
    static Actions actions;
    return actions;
}

} // namespace

namespace Detail {

void SetRevealPathActions(FileManagerCaller fileManagerCaller, UrlOpener urlOpener)
{
    Actions& actions = CurrentActions();
    actions.fileManagerCaller = fileManagerCaller ? std::move(fileManagerCaller) : CallFileManager;
    actions.urlOpener = urlOpener ? std::move(urlOpener) : OpenUrl;
}

} // namespace Detail

void RevealPath(const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    const bool isFolder = info.isDir();
    const QString url = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);

    const Actions& actions = CurrentActions();
    if (actions.fileManagerCaller(isFolder ? QStringLiteral("ShowFolders") : QStringLiteral("ShowItems"),
                                  QStringList{url}))
        return;

    const QString folder = isFolder ? info.absoluteFilePath() : info.absolutePath();
    actions.urlOpener(QUrl::fromLocalFile(folder));
}
