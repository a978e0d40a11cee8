#pragma once

#include <QtGlobal>

// The program behind its launcher (main.cpp): a module beside it ("libMivoProgram.so") that holds the editor, the
// batch modes and the crash report, and every library they link. The launcher hands a running editor its files by
// itself and loads the module for everything else, so that such a start loads Qt Core alone.

// The whole start-up (RunMivo with Core's hardware check); returns the exit code.
extern "C" Q_DECL_EXPORT int MivoRunProgram(int* argc, char** argv);
// For a start whose files a running editor stopped taking: the program's box saying so; returns the exit code.
extern "C" Q_DECL_EXPORT int MivoReportNotResponding(int* argc, char** argv);
