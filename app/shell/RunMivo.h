#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The whole start-up of the program; main is only its call. Takes one of four roads and returns its exit code:
// the crash report after a crash (-1), a batch job on the console (0 or 1), handing the named files to an editor
// that is already running (1, or 2 when it does not answer), or the interactive editor (the event loop's result).
// A failed hardware check ends either of the last three with 3; an editor that cannot make an OpenGL context
// says so and ends with 1. checkHardware gives "" on a usable machine, else
// the reason.
int RunMivo(int& argc, char** argv, std::function<QString()> checkHardware);

// The end of a start whose files the running instance stopped taking, when the program's launcher forwarded them:
// the same box as RunMivo's and its exit code, 2.
int ReportNotResponding(int& argc, char** argv);

// The path made absolute against the current folder, in native separators; "" for "".
QString ToNativeAbsolutePath(const QString& path);

// One error box listing the files that do not exist, if any.
void ReportMissingFiles(const QStringList& files);
