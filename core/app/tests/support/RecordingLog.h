#pragma once

#include "ILog.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

// An ILog for tests: keeps every entry as "INFO text", "WARNING text" or "ERROR text"; any thread may write.
class RecordingLog : public ILog
{
public:
    void WriteInformation(const QString& text) override { Append(QStringLiteral("INFO ") + text); }
    void WriteWarning(const QString& text) override { Append(QStringLiteral("WARNING ") + text); }
    void WriteError(const QString& text) override { Append(QStringLiteral("ERROR ") + text); }

    QStringList Lines() const
    {
        QMutexLocker locker(&m_mutex);
        return m_aLines;
    }

    int Count(const QString& line) const { return Lines().count(line); }

    void Clear()
    {
        QMutexLocker locker(&m_mutex);
        m_aLines.clear();
    }

private:
    void Append(const QString& line)
    {
        QMutexLocker locker(&m_mutex);
        m_aLines.append(line);
    }

    mutable QMutex m_mutex;
    QStringList m_aLines;
};
