#pragma once

#include <QString>

// Turns a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, and an uncaught exception, which aborts) into a crash
// record and a restart of the program in crash-report mode.
//
// The folder name "mivo" means UserTempFolder(), where the log writes; any other relative name is resolved in
// the temporary folder and an absolute one is used as given. At a crash the handler writes "<folder>/<id>.dmp"
// (signal, fault address, thread, the exception's text when there was one, a backtrace), starts the program's
// own executable with the single argument "--crashdump=<folder>/<id>.dmp" and lets the process die by its signal.
//
// Returns false and changes nothing when a handler is already installed or the folder is refused (a link or
// another user's folder). Main thread, once, early.
bool InstallCrashHandler(const QString& folderName);

// The installed handler's folder in native separators; empty before a successful InstallCrashHandler.
QString CrashDumpFolder();
