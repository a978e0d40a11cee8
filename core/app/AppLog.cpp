#include "app/AppLog.h"

#include "UserTempFolder.h"

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTextStream>
#include <QTime>

#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static QString KindText(eLogType kind)
{
    switch (kind) {
    case LogTypeInformation:
        return QStringLiteral("INFO");
    case LogTypeWarning:
        return QStringLiteral("WARNING");
    case LogTypeError:
        return QStringLiteral("ERROR");
    }
    return {};
}

AppLog::AppLog(eLoggingMode mode) : m_iMode(mode) {}

AppLog::~AppLog()
{
    m_file.close();
}

void AppLog::WriteInformation(const QString& text)
{
    Write(LogTypeInformation, text);
}

void AppLog::WriteWarning(const QString& text)
{
    Write(LogTypeWarning, text);
}

void AppLog::WriteError(const QString& text)
{
    Write(LogTypeError, text);
}

void AppLog::Write(eLogType kind, const QString& text) noexcept
{
    try {
        if (m_iMode == LoggingModeFileAndConsole || m_iMode == LoggingModeConsole)
            WriteToConsole(text);
        if (m_iMode == LoggingModeFile || m_iMode == LoggingModeFileAndConsole)
            WriteToFile(kind, text);
    } catch (...) {
        // The log is where failures are reported; it has nowhere to report its own, so the entry is lost.
    }
}

void AppLog::WriteToConsole(const QString& text)
{
    QTextStream console(stdout);
    console.setCodec("UTF-8");
    console << text << '\n';
    console.flush();
}

void AppLog::WriteToFile(eLogType kind, const QString& text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file.isOpen() && !OpenFile())
        return;

    const QByteArray prefix =
        QStringLiteral("%1 [%2]: ").arg(QTime::currentTime().toString(Qt::TextDate), KindText(kind)).toUtf8();
    QByteArray lines;
    for (const QString& line : text.split('\n'))
        lines += prefix + line.toUtf8() + '\n';
    // One write per entry, so an entry's lines stay together even for a reader of the file.
    m_file.write(lines);
    m_file.flush();
}

bool AppLog::OpenFile()
{
    // Asked again after every failure: the folder may have been repaired meanwhile.
    const QString folder = UserTempFolder();
    if (folder.isEmpty())
        return false;
    const QString fileName = QDir(folder).absoluteFilePath(QStringLiteral("mivo_log.txt"));

    // O_NOFOLLOW refuses a link planted at the file's path instead of writing through it; O_NONBLOCK keeps a
    // planted FIFO from blocking the open, and the type check then refuses it.
    const int descriptor = ::open(QFile::encodeName(fileName).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        !m_file.open(descriptor, QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    return true;
}
