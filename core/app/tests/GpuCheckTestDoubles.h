#pragma once

#include "MapSettings.h"
#include "RecordingLog.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

// The driver variables as a test found them, put back when it ends; both start unset.
class DriverVariablesGuard
{
public:
    DriverVariablesGuard()
    {
        for (int index = 0; index < 2; ++index) {
            m_bWasSet[index] = qEnvironmentVariableIsSet(Names[index]);
            m_aValues[index] = qgetenv(Names[index]);
            qunsetenv(Names[index]);
        }
    }
    ~DriverVariablesGuard()
    {
        for (int index = 0; index < 2; ++index) {
            if (m_bWasSet[index])
                qputenv(Names[index], m_aValues[index]);
            else
                qunsetenv(Names[index]);
        }
    }
    DriverVariablesGuard(const DriverVariablesGuard&) = delete;
    DriverVariablesGuard& operator=(const DriverVariablesGuard&) = delete;

    // "unset" for a variable that is not set, else its value.
    static QString State(const char* name)
    {
        return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QStringLiteral("unset");
    }

private:
    static constexpr const char* Names[2] = {"QT_OPENGL", "QT_ANGLE_PLATFORM"};
    bool m_bWasSet[2] = {};
    QByteArray m_aValues[2];
};
