/*
 * Restarts the test program as a child that runs one registered function. Functions register by
 * name during static initialisation, RunChildProcess passes the name on the command line, and the
 * child's main looks it up with FindRequestedChild.
 */
#include "ChildProcess.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstring>
#include <map>
#include <string>

namespace {

const char* const ChildArgument = "--mivo-child";

std::map<std::string, ChildFunction>& Children()
{
    // Made on first use, because registrations run from static initialisers of other source files,
    // whose order is not fixed.
    static std::map<std::string, ChildFunction> children;
    return children;
}

} // namespace

bool RegisterChildFunction(const char* name, ChildFunction function)
{
    Children()[name] = function;
    return true;
}

ChildFunction FindRequestedChild(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], ChildArgument) != 0)
        return nullptr;
    const auto child = Children().find(argv[2]);
    return child == Children().end() ? nullptr : child->second;
}

sChildResult RunChildProcess(const QString& name, const QProcessEnvironment& changes, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& key : changes.keys())
        environment.insert(key, changes.value(key));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), QStringList{ChildArgument, name} + arguments);
    sChildResult result;
    // Also false when the program could not be started, which therefore counts as crashed too. The
    // second wait lets the killed child end before its results are read.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.crashed = true;
    }
    result.crashed = result.crashed || process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}
