#pragma once

#include <QMetaType>

// Where the application log writes; chosen once at start (the GUI logs to the file, the batch modes to the
// console). Any other value writes nowhere.
enum eLoggingMode : int
{
    LoggingModeNowhere = 0,
    LoggingModeFile = 1,
    LoggingModeFileAndConsole = 2,
    LoggingModeConsole = 3,
};

// The kind of a log entry, written as "INFO", "WARNING" or "ERROR"; any other value has an empty kind text.
enum eLogType : int
{
    LogTypeInformation = 0,
    LogTypeWarning = 1,
    LogTypeError = 2,
};

Q_DECLARE_METATYPE(eLogType)
