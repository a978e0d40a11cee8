#pragma once

#include <QGuiApplication>
#include <QStringList>

#include "LeakChecksPause.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

// Set before the test main makes the application, which picks the offscreen platform only when none is chosen: the
// display when there is one (Xvfb), else offscreen.
inline const bool QuickWidgetTestPlatformChosen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    return true;
}();

// A fixture for checks that show the program's QML in a QQuickWidget, which needs a display: offscreen cannot
// render it, so the cases skip there. Every warning about a QML file of the program fails the case, also those of
// engines the code under test makes.
class QuickWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs a display";
        m_leakChecksPause.emplace();
        {
            const std::lock_guard<std::mutex> lock(s_mutex);
            s_pWarnings = &m_warnings;
        }
        s_previousHandler = qInstallMessageHandler(NoteQmlWarning);
    }

    void TearDown() override
    {
        if (s_previousHandler) {
            qInstallMessageHandler(s_previousHandler);
            s_previousHandler = nullptr;
            const std::lock_guard<std::mutex> lock(s_mutex);
            s_pWarnings = nullptr;
        }
        EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join(QLatin1Char('\n')).toStdString();
        m_leakChecksPause.reset();
    }

private:
    // The engines report through Qt's messages, each line starting with the file's URL.
    static void NoteQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && message.startsWith(QLatin1String("qrc:/qml/"))) {
            const std::lock_guard<std::mutex> lock(s_mutex);
            if (s_pWarnings)
                s_pWarnings->append(message);
        }
        s_previousHandler(type, context, message);
    }

    static inline std::mutex s_mutex;
    static inline QStringList* s_pWarnings = nullptr;
    static inline QtMessageHandler s_previousHandler = nullptr;

    QStringList m_warnings;
    std::optional<LeakChecksPause> m_leakChecksPause;
};
