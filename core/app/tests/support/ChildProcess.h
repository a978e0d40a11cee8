#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Tests whose subject is the process itself (start-up order, the log file, a fatal message) run as a child:
// the test program restarted with "--mivo-child <name>", which runs the registered function instead of the
// tests, with no application object made for it.
//
//   MIVO_CHILD_PROCESS(LifeCycle) { Application application(argc, argv); ...; return 0; }
//   const sChildResult result = RunChildProcess("LifeCycle");

using ChildFunction = int (*)(int& argc, char** argv);

struct sChildResult
{
    int exitCode = -1;
    bool crashed = false;
    QString standardOutput;
    QString standardError;
};

bool RegisterChildFunction(const char* name, ChildFunction function);

// Runs the named child with the parent's environment plus the given changes, waits up to 60 s.
sChildResult RunChildProcess(const QString& name, const QProcessEnvironment& changes = QProcessEnvironment(),
                             const QStringList& arguments = QStringList());

// Used by the test main: the child's function when the arguments ask for one, else null.
ChildFunction FindRequestedChild(int argc, char** argv);

#define MIVO_CHILD_PROCESS(Name)                                                                                       \
    static int Child##Name(int& argc, char** argv);                                                                    \
    static const bool g_registered##Name = RegisterChildFunction(#Name, &Child##Name);                                 \
    static int Child##Name([[maybe_unused]] int& argc, [[maybe_unused]] char** argv)
