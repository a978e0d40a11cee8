#pragma once

#include "SharedGlobal.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Temporary loggers for one statement:  LogWarning() << "Can't read" << fileName;
// Pieces are joined by single spaces and the line goes to Qt's message handler when the temporary dies,
// whether or not anything was streamed. Numbers are turned into text by the caller (QString::number).
// Usable from any thread; serialising the output is the installed handler's business.
class SHARED_EXPORT BaseLogger
{
public:
    BaseLogger(const BaseLogger&) = delete;
    BaseLogger& operator=(const BaseLogger&) = delete;

    const BaseLogger& operator<<(const QString& piece) const;

protected:
    explicit BaseLogger(QtMsgType type);
    ~BaseLogger();

private:
    QtMsgType m_eType;
    // Collected as UTF-8 and converted back once, when the line is emitted.
    mutable QByteArray m_aText;
    QMessageLogContext m_context;
};

// Arrives as QtDebugMsg, not QtInfoMsg (the application log drops QtInfoMsg).
class SHARED_EXPORT LogInformation : public BaseLogger
{
public:
    LogInformation();
    ~LogInformation();
};

class SHARED_EXPORT LogWarning : public BaseLogger
{
public:
    LogWarning();
    ~LogWarning();
};

// Arrives as QtCriticalMsg.
class SHARED_EXPORT LogError : public BaseLogger
{
public:
    LogError();
    ~LogError();
};
