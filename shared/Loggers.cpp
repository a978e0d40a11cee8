#include "Loggers.h"

BaseLogger::BaseLogger(QtMsgType type) : m_eType(type) {}

BaseLogger::~BaseLogger()
{
    // Read back as a NUL-terminated string: a piece holding a NUL cuts the line there.
    qt_message_output(m_eType, m_context, QString::fromUtf8(m_aText.constData()));
}

const BaseLogger& BaseLogger::operator<<(const QString& piece) const
{
    if (!m_aText.isEmpty())
        m_aText.append(' ');
    m_aText.append(piece.toUtf8());
    return *this;
}

LogInformation::LogInformation() : BaseLogger(QtDebugMsg) {}
LogInformation::~LogInformation() = default;

LogWarning::LogWarning() : BaseLogger(QtWarningMsg) {}
LogWarning::~LogWarning() = default;

LogError::LogError() : BaseLogger(QtCriticalMsg) {}
LogError::~LogError() = default;
