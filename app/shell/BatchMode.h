#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class IApplicationContext;

// The batch modes: jobs on the console with no window and no event loop. They report through the context's log
// (console lines), wait for every load and save, and return the exit code: 0 on success, 1 on a usage error or a
// failure. A failure of a mode (an Exception or a std::exception) is logged as one error line. Every function
// takes the application context last; null means the running application's. GUI thread.

// The console is inherited on Linux, so there is nothing to attach to.
void AttachParentConsole();

// Writes the usage text to standard output.
void PrintUsage();

// Runs the mode the options ask for. Keys are compared without regard to case from here on; "export-js" wins
// over everything. files and baseScene are absolute native paths; baseScene may be empty.
int RunBatchMode(const QVariantMap& options, const QStringList& files, const QString& baseScene,
                 IApplicationContext* context = nullptr);

// Loads the input (imported into the base scene when one is given) and saves it as a native scene file.
int ConvertScene(const QString& input, const QString& output, const QString& baseScene,
                 IApplicationContext* context = nullptr);
// Loads the input like ConvertScene and writes the web export's data file.
int ExportSceneData(const QString& input, const QString& output, const QString& baseScene,
                    IApplicationContext* context = nullptr);
// Writes the web player script to "core-3.0.0.js", or to the file the option "export-js-filename" names.
int ExportPlayerScript(const QVariantMap& options, IApplicationContext* context = nullptr);
// Loads the scene file; fails when it does not load.
int VerifyScene(const QString& path, IApplicationContext* context = nullptr);
