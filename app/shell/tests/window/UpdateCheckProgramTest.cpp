#include "ScreenshotCheck.h"
#include "ScriptedHttpServer.h"
#include "WindowProgramTest.h"
#include "WindowTools.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The program's own start-up check waits 1000 ms; twice that without a request means none is coming.
constexpr int NoRequestWaitMs = 2000;

// The editor on an X server of its own, asking the scripted server of this test for updates.
class UpdateCheckProgramTest : public WindowProgramTest
{
protected:
    void SetUp() override
    {
        WindowProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_server.Listen());
        m_server.AnswerBody("/updates", QJsonDocument(QJsonObject{{"version", "3.0.1"},
                                                                  {"build-date", "2026-01-01"},
                                                                  {"url", "https://www.mivo.example/3.0.1"}})
                                            .toJson());
        Store("UpdateChecker/Server", m_server.Url().toString());
        // The pointer leaves the window, which then shows no hover.
        Server().RunTool("xdotool", {"mousemove", "1599", "899"});
    }

    // A value of the program's settings store, written before it starts and read after it wrote.
    void Store(const QString& key, const QVariant& value)
    {
        QSettings(SettingsPath(), QSettings::IniFormat).setValue(key, value);
    }
    QVariant Stored(const QString& key) const { return QSettings(SettingsPath(), QSettings::IniFormat).value(key); }
    QString SettingsPath() const { return m_harness.Root() + "/config/VeySoftware/Mivo.conf"; }

    // Starts the editor and waits until its main view stands: its window's id. Without the leak check, the
    // sanitizer build's child skips LeakSanitizer at exit (see the About check).
    QString StartEditor(bool leakCheck = true)
    {
        QProcessEnvironment environment = Environment();
        if (!leakCheck) {
            environment.insert("LSAN_OPTIONS", environment.value("LSAN_OPTIONS") + ":detect_leaks=0");
        }
        m_harness.Start(m_program, ProgramHarness::ProgramPath(QStringLiteral("Mivo")), {}, environment);
        const QString window = FindProgramWindow("^Mivo$");
        EXPECT_FALSE(window.isEmpty()) << ProgramErrors();
        return window;
    }

    // Waits until the server has seen the number of requests; false when it did not.
    bool WaitForRequests(int count)
    {
        QSignalSpy received(&m_server, &ScriptedHttpServer::requestReceived);
        while (m_server.RequestLines().size() < count) {
            if (!received.wait(XServer::TimeoutMs))
                return false;
        }
        return true;
    }

    // Ends the editor through its menu's key, so it writes its settings as on any exit.
    void CloseEditor(const QString& window)
    {
        EXPECT_TRUE(SendKeys(Server(), window, {"alt+F4"}));
        EXPECT_TRUE(m_program.waitForFinished(XServer::TimeoutMs)) << ProgramErrors();
    }

    void Screenshot(const QString& window, const char* name) { EXPECT_TRUE(MatchesBaselineWithin(window, name)); }

    ScriptedHttpServer m_server;
};

} // namespace

// A found update opens the popup by itself; after "Later" the next start asks again and stays quiet, and its Help menu
// shows the About box.
TEST_F(UpdateCheckProgramTest, AFoundUpdateOpensThePopupUntilLater)
{
    const QString window = StartEditor();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(WaitForRequests(1)) << ProgramErrors();
    ASSERT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();
    Screenshot(window, "update-found");
    EXPECT_EQ(m_server.RequestLines().size(), 1) << m_server.RequestLines().join('\n').toStdString();

    // "Yes" holds the focus; the next button is "Later".
    ASSERT_TRUE(SendKeys(Server(), window, {"Tab", "space"}));
    CloseEditor(window);
    EXPECT_EQ(Stored("UpdateChecker/LastUpdateChecked").toDate(), QDate::currentDate());

    // Mesa's software rasteriser keeps two small objects of the About box's first draw and is unloaded before the
    // leak check, which then cannot tell them from ours: this start's leaks go unchecked, the first start's still
    // count.
    const QString second = StartEditor(false);
    ASSERT_FALSE(second.isEmpty());
    ASSERT_TRUE(WaitForRequests(2)) << ProgramErrors();
    ASSERT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();
    EXPECT_EQ(m_server.RequestLines().size(), 2) << m_server.RequestLines().join('\n').toStdString();
    // The window as any start shows it, without the popup.
    Screenshot(second, "empty");

    // Help > "About...": no menu has a mnemonic, so Alt selects the bar's first menu, Left wraps round to Help, Down
    // opens it and Up wraps round to its last entry. The box's Close button, the next in the focus chain, ends it;
    // the window is as before and takes its keys again.
    ASSERT_TRUE(SendKeys(Server(), second, {"alt", "Left", "Down", "Up", "Return"}));
    const QString about = FindProgramWindow("^About Mivo$");
    ASSERT_FALSE(about.isEmpty()) << ProgramErrors();
    Screenshot(about, "about");
    ASSERT_TRUE(SendKeys(Server(), about, {"Tab", "space"}));
    ASSERT_TRUE(WaitUntilWindowGone(Server(), about)) << ProgramErrors();
    Screenshot(second, "empty");
    CloseEditor(second);
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << ProgramErrors();
    EXPECT_EQ(m_program.exitCode(), 0) << ProgramErrors();
}

TEST_F(UpdateCheckProgramTest, SwitchedOffTheEditorAsksNothingAtStart)
{
    Store("UpdateChecker/Disabled", true);
    const QString window = StartEditor();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(WaitUntilProgramDrawn()) << ProgramErrors();
    QSignalSpy received(&m_server, &ScriptedHttpServer::requestReceived);
    EXPECT_FALSE(received.wait(NoRequestWaitMs));
    EXPECT_TRUE(m_server.RequestLines().isEmpty()) << m_server.RequestLines().join('\n').toStdString();
}
