/*
 * Shows a path on the desktop by trying two actions in turn: a D-Bus call to the file manager,
 * then opening a folder URL if that call returns false. Both actions sit in one shared Actions
 * object, which starts with the real functions and which SetRevealPathActions can overwrite.
 */
#include "RevealPath.h"

#include "Loggers.h"
#include "RevealPathActions.h"
#include "revealpath/RevealPathDBus.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QUrl>

namespace {

using FileManagerCall = decltype(&RevealPathCallFileManager);

FileManagerCall LoadFileManagerCall()
{
    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("RevealPathDBus")));
    // The symbol is looked up by its plain name and cast unchecked, so the module must export it
    // unmangled with the signature declared in its header.
    const auto call = reinterpret_cast<FileManagerCall>(module.resolve("RevealPathCallFileManager"));
    if (!call)
        LogWarning() << QStringLiteral("Can't reach the file manager over D-Bus: %1").arg(module.errorString());
    // The module stays loaded: QLibrary unloads only when asked to.
    return call;
}

// The module is loaded at the first reveal, not with the program: it is what links QtDBus.
bool CallFileManager(const QString& method, const QStringList& urls)
{
    // A failed load is remembered as null, so it is neither retried nor logged again.
    static const FileManagerCall call = LoadFileManagerCall();
    return call && call(method, urls);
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
    // Calling an empty std::function would throw, hence the default in its place.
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
