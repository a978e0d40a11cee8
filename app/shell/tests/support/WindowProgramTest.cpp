/*
 * Runs the real program on a private X server, feeds it mouse and key input, and judges it by its
 * log, window titles and pictures. The server is shared by a suite's tests through a static
 * pointer, while the harness and the process belong to one test. A test starts the program, finds
 * its window and passes that window's id to the input and capture helpers. Most waits poll against
 * a deadline, since the program answers input in its own time.
 */
#include "WindowProgramTest.h"

#include "host/MainWidget.h"
#include "ScreenshotCheck.h"
#include "WindowTools.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QVector>

// Paths of the clone, which the build writes (mivo_path_definitions).
extern const char MIVO_SOURCE_DIR[];
extern const char MIVO_TEST_OUTPUT_DIR[];

namespace {

// The spacing of the log's readings.
constexpr int LogPollMs = 50;

} // namespace

std::unique_ptr<XServer> WindowProgramTest::s_pServer;

void WindowProgramTest::SetUpTestSuite()
{
    s_pServer = std::make_unique<XServer>();
    // The result is not looked at here: SetUp checks the server before each test and reports its
    // error text.
    s_pServer->Start();
}

void WindowProgramTest::TearDownTestSuite()
{
    s_pServer.reset();
}

void WindowProgramTest::SetUp()
{
    // A fatal failure here keeps the test body from running, but gtest still calls TearDown, which
    // then finds no program to kill.
    ASSERT_TRUE(s_pServer && s_pServer->IsRunning()) << (s_pServer ? s_pServer->Error().toStdString() : "");
    ASSERT_TRUE(m_harness.IsValid());
}

void WindowProgramTest::TearDown()
{
    if (m_program.state() == QProcess::NotRunning)
        return;
    m_program.kill();
    m_program.waitForFinished();
}

void WindowProgramTest::StartMivo(const QStringList& arguments)
{
    m_harness.Start(m_program, ProgramHarness::ProgramPath(QStringLiteral("Mivo")), arguments, Environment());
}

QString WindowProgramTest::FindProgramWindow(const QString& titlePattern) const
{
    return FindWindow(Server(), titlePattern, m_program.processId());
}

bool WindowProgramTest::WaitUntilProgramDrawn()
{
    // The line names the process: a second start writes the same log file.
    return WaitForProgramLog(QByteArray(MainWidget::FirstFrameLogLine) + ' ' +
                             QByteArray::number(m_program.processId()) + '\n');
}

QByteArray WindowProgramTest::ProgramLog() const
{
    QFile file(m_harness.UserTempFolder() + QStringLiteral("/mivo_log.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The offset counts bytes. The whole file is read anew each round, so a line caught half written
// is found complete at a later reading.
bool WindowProgramTest::WaitForProgramLog(const QByteArray& text, int from)
{
    const QDeadlineTimer deadline(ProgramHarness::DefaultTimeoutMs);
    for (;;) {
        // The text is looked for before the process state, so a program that has already ended
        // still passes if its log holds the text.
        if (ProgramLog().indexOf(text, from) >= 0)
            return true;
        if (m_program.state() == QProcess::NotRunning || deadline.hasExpired())
            return false;
        QThread::msleep(LogPollMs);
    }
}

std::string WindowProgramTest::ProgramErrors()
{
    // Reading drains the process's buffer, so the output is gathered in a member and later
    // messages still hold the earlier part.
    m_programErrors += m_program.readAllStandardError();
    return m_programErrors.toStdString();
}

void WindowProgramTest::Click(const QString& windowId, const QPoint& at)
{
    EXPECT_TRUE(MovePointer(Server(), windowId, {at}));
    EXPECT_TRUE(SetMouseButton(Server(), 1, true));
    EXPECT_TRUE(SetMouseButton(Server(), 1, false));
}

void WindowProgramTest::Keys(const QString& windowId, const QStringList& keys)
{
    EXPECT_TRUE(SendKeys(Server(), windowId, keys)) << keys.join(' ').toStdString();
}

void WindowProgramTest::Type(const QString& windowId, const QString& text)
{
    EXPECT_EQ(Server().RunTool("xdotool", {"windowfocus", "--sync", windowId, "type", text}).exitCode, 0);
}

void WindowProgramTest::PointerAway()
{
    // The last pixel of the 1600x900 screen, counted from 0.
    Server().RunTool("xdotool", {"mousemove", "1599", "899"});
}

void WindowProgramTest::ExpectTitle(const QString& windowId, const QString& title)
{
    EXPECT_EQ(WaitForWindowTitle(Server(), windowId, title), title) << ProgramErrors();
}

void WindowProgramTest::Drag(const QString& windowId, const QPoint& from, const QPoint& to, int steps,
                             const QByteArray& targetLine)
{
    const int logged = ProgramLog().size();
    EXPECT_TRUE(MovePointer(Server(), windowId, {from}));
    EXPECT_TRUE(SetMouseButton(Server(), 1, true));
    QVector<QPoint> points;
    // Multiplying before dividing keeps rounding from adding up and ends exactly on the target:
    // from x 317 to 380 in 9 steps gives 324, 331 and so on to 380.
    for (int step = 1; step <= steps; ++step)
        points.append(from + (to - from) * step / steps);
    EXPECT_TRUE(MovePointer(Server(), windowId, points));
    const QDeadlineTimer deadline(ProgramHarness::DefaultTimeoutMs);
    bool over = targetLine.isEmpty();
    // The sign flips each round so that the pointer really moves: around x 48 it goes to 49, 47,
    // 49.
    for (int nudge = 1; !over && !deadline.hasExpired(); nudge = -nudge) {
        EXPECT_TRUE(MovePointer(Server(), windowId, {to + QPoint(nudge, 0)}));
        over = ProgramLog().indexOf(targetLine, logged) >= 0;
    }
    EXPECT_TRUE(over) << targetLine.toStdString() << " never came: " << ProgramLog().mid(logged).toStdString();
    // The checks above are non-fatal, so the button is released even when the target line never
    // came.
    EXPECT_TRUE(SetMouseButton(Server(), 1, false));
}

QString WindowProgramTest::Baseline(const char* name)
{
    return QString::fromUtf8(MIVO_SOURCE_DIR) +
           QStringLiteral("/app/shell/tests/window/baselines/%1.png").arg(QLatin1String(name));
}

QString WindowProgramTest::OutputFolder()
{
    return QString::fromUtf8(MIVO_TEST_OUTPUT_DIR) + QStringLiteral("/window-pictures");
}

QImage WindowProgramTest::Capture(const QString& windowId, const char* name)
{
    QString error;
    const QImage picture = CaptureSteadyWindow(Server(), windowId, OutputFolder() + "/" + name + ".png", error);
    EXPECT_FALSE(picture.isNull()) << error.toStdString();
    // One pixel format without alpha lets captures be compared pixel by pixel; a null picture
    // stays null.
    return picture.convertToFormat(QImage::Format_RGB32);
}

::testing::AssertionResult WindowProgramTest::MatchesBaselineWithin(const QString& windowId, const char* name)
{
    const QString baseline = Baseline(name);
    const QDeadlineTimer deadline(ProgramHarness::DefaultTimeoutMs);
    for (;;) {
        ::testing::AssertionResult result = MatchesScreenshotBaseline(Server(), windowId, baseline, OutputFolder());
        // Without a baseline the first capture is the candidate to review: no later one would match either.
        if (result || !QFile::exists(baseline) || deadline.hasExpired())
            return result;
    }
}

QImage WindowProgramTest::CaptureUntil(const QString& windowId, const char* name,
                                       const std::function<bool(const QImage&)>& condition)
{
    PointerAway();
    QImage picture;
    const QDeadlineTimer deadline(ProgramHarness::DefaultTimeoutMs);
    // At least one capture is made. At the deadline the last one is returned even if it fails the
    // condition, so callers must test it again; the condition may also be given a null picture.
    do {
        picture = Capture(windowId, name);
    } while (!condition(picture) && !deadline.hasExpired());
    return picture;
}
