#pragma once

#include "app/LogTypes.h"

#include "ILog.h"

#include <QFile>
#include <QString>

#include <mutex>

// The program's one log. See ILog.h.
class AppLog : public ILog
{
public:
    // Nothing is opened or created until the first entry that goes to the file.
    explicit AppLog(eLoggingMode mode);
    ~AppLog() override;

    AppLog(const AppLog&) = delete;
    AppLog& operator=(const AppLog&) = delete;

    void WriteInformation(const QString& text) override;
    void WriteWarning(const QString& text) override;
    void WriteError(const QString& text) override;

    // Implementation only API

    // Console (modes 2 and 3): the text as it is and a line break, UTF-8, on standard output; not serialised.
    // File (modes 1 and 2): "mivo_log.txt" in UserTempFolder(), opened and truncated by the first file entry;
    // each line of the text, empty ones included, becomes "HH:mm:ss [KIND]: " and the line. When the folder is
    // refused or the file cannot be opened (a link at its path is refused too) the entry is lost and the next
    // entry tries again. Never throws. Any thread.
    void Write(eLogType kind, const QString& text) noexcept;

private:
    void WriteToConsole(const QString& text);
    void WriteToFile(eLogType kind, const QString& text);
    // Called with m_mutex held.
    bool OpenFile();

    const int m_iMode;
    std::mutex m_mutex;
    QFile m_file;
};
