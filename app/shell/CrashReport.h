#pragma once

#include <QString>

// The crash report of a program restarted with "--crashdump=<dump path>": copies the log file found beside the
// dump to "<dump's complete base name>_log.txt", opens the dump's folder in the file browser (not on a platform
// without a screen) and shows an error box captioned "Fatal Error" that names the folder, the support address,
// the dump and the log copy. A failed copy or open is not reported; the box names the copy all the same.
// Returns once the box is closed. GUI thread.
void ShowCrashReport(const QString& dumpPath, const QString& productName, const QString& logFileName,
                     const QString& supportAddress);
