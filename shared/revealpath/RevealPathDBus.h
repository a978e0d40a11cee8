#pragma once

#include <QtGlobal>

class QString;
class QStringList;

// The D-Bus half of RevealPath: a module beside the program ("libRevealPathDBus.so") that RevealPath loads at the
// first reveal, so that QtDBus and libdbus are not loaded with every start of the program.
// Calls a method of org.freedesktop.FileManager1 ("ShowItems" or "ShowFolders") with file:// URLs without waiting
// for the reply; returns false when there is no session bus or the service is neither running nor activatable.
extern "C" Q_DECL_EXPORT bool RevealPathCallFileManager(const QString& method, const QStringList& urls);
