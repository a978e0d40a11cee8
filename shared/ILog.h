#pragma once

#include <QString>

// The application log, owned by the application. The loggers reach it through the application's message handler:
// debug messages become information entries, warnings warnings, critical messages errors, a fatal message an error
// followed by an abort; info messages are dropped. Each entry is written as "%1 [%2]: " and the text, with the time
// and "INFO", "WARNING" or "ERROR"; every line of a multi-line text carries that prefix.
// Any thread: the log serialises its writes.
class ILog
{
public:
    virtual ~ILog() = default;

    virtual void WriteInformation(const QString& text) = 0;
    virtual void WriteWarning(const QString& text) = 0;
    virtual void WriteError(const QString& text) = 0;
};
