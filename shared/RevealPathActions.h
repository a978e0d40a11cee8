#pragma once

#include "SharedGlobal.h"

#include <QString>
#include <QStringList>

#include <functional>

class QUrl;

namespace Detail {

// The two ways RevealPath reaches the desktop, replaceable by tests.
// FileManagerCaller calls a method of org.freedesktop.FileManager1 ("ShowItems" or "ShowFolders") with
// file:// URLs and returns false when the service is not there. UrlOpener opens a URL
// (QDesktopServices::openUrl by default).
using FileManagerCaller = std::function<bool(const QString& method, const QStringList& urls)>;
using UrlOpener = std::function<bool(const QUrl& url)>;

// An empty function restores the default. Not thread-safe: meant for tests, before RevealPath runs.
SHARED_EXPORT void SetRevealPathActions(FileManagerCaller fileManagerCaller, UrlOpener urlOpener);

} // namespace Detail
