#pragma once

#include "ProgramHarness.h"
#include "XServer.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// The base of the checks of the real program's window. Each suite runs on one X server of its own (XServer),
// started in SetUpTestSuite and stopped in TearDownTestSuite; each test gets a fresh harness, and the program it
// starts is killed at the test's end if it still runs. WindowTools and ScreenshotCheck drive and photograph it.
class WindowProgramTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    static const XServer& Server() { return *s_pServer; }
    // The harness's environment on the suite's server.
    QProcessEnvironment Environment() const { return m_harness.Environment(Server()); }
    // Starts Mivo in the harness's work folder as m_program.
    void StartMivo(const QStringList& arguments = {});
    // The visible window of m_program whose title matches the pattern; waits for it; empty when none appeared.
    QString FindProgramWindow(const QString& titlePattern) const;
    // Waits until m_program's log says its main view drew its first frame: a window whose picture stands still may
    // still be busy drawing it (the sanitizer build's software rasteriser compiles shaders for seconds), and a second
    // start gets only a few seconds' answer. False when the program ended or drew nothing within the time-out.
    bool WaitUntilProgramDrawn();
    // The program's log as written so far. A check notes its length before an action and then waits for the line
    // the action writes, so that an earlier line of the same text does not count.
    QByteArray ProgramLog() const;
    // Waits until the log holds the text at or after the offset; false when the program ended or the time is up.
    bool WaitForProgramLog(const QByteArray& text, int from = 0);
    // Everything m_program wrote to standard error so far, for failure messages.
    std::string ProgramErrors();

    // The input of a person at the window, each step checked where it is sent.
    void Click(const QString& windowId, const QPoint& at);
    void Keys(const QString& windowId, const QStringList& keys);
    void Type(const QString& windowId, const QString& text);
    // The pointer leaves the window, which then shows no hover.
    void PointerAway();
    // The window's title becomes the text within the time-out.
    void ExpectTitle(const QString& windowId, const QString& title);
    // A left drag in the window from a point to another in equal steps. A drag between the program's items starts
    // once the program has handled the first moves, which a slow build does after the test sent them all, and learns
    // where it is only from moves after that: with a target line the pointer nudges over the target until the
    // program's log holds that line, and only then is released. Without one it is released at once.
    void Drag(const QString& windowId, const QPoint& from, const QPoint& to, int steps,
              const QByteArray& targetLine = {});

    // The reviewed picture of that name (window/baselines/), and the folder the checks' captures go to.
    static QString Baseline(const char* name);
    static QString OutputFolder();
    // The window's steady picture, kept as "<name>.png" in the output folder.
    QImage Capture(const QString& windowId, const char* name);
    // Captures with the pointer away until the picture meets the condition, or the time is up: the sanitizer build
    // draws slowly in software.
    QImage CaptureUntil(const QString& windowId, const char* name, const std::function<bool(const QImage&)>& condition);
    // The window's steady picture checked against the baseline of that name, again until they match or the time is
    // up: what comes after the first frame (a popup an answer opens, the library's pictures) can follow a picture
    // that held still for a while in the sanitizer build.
    ::testing::AssertionResult MatchesBaselineWithin(const QString& windowId, const char* name);

    ProgramHarness m_harness;
    QProcess m_program;

private:
    static std::unique_ptr<XServer> s_pServer;
    QByteArray m_programErrors;
};
