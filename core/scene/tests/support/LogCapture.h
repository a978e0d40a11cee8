#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records every Qt message while it lives, as "WARNING text" or "ERROR text" (information as "INFO"), in place
// of the application's handler. One at a time.
class LogCapture
{
public:
    LogCapture() { m_previous = qInstallMessageHandler(&LogCapture::Record); }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QMutexLocker locker(&Mutex());
        Lines().clear();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList Captured() const
    {
        QMutexLocker locker(&Mutex());
        return Lines();
    }

private:
    static void Record(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        const char* level = type == QtCriticalMsg || type == QtFatalMsg ? "ERROR "
                            : type == QtWarningMsg                      ? "WARNING "
                                                                        : "INFO ";
        QMutexLocker locker(&Mutex());
        Lines().append(QString::fromLatin1(level) + text);
    }
    static QMutex& Mutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

    QtMessageHandler m_previous;
};
