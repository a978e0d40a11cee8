#include "ProgramHarness.h"
#include "QtPrinters.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const int WaitMs = 60000;
const QRgb LabelColor = qRgb(0x66, 0x6A, 0x75);

// One X server for the suite, started through xvfb-run, which gives the command run on it the display and its
// authority file: the command prints them and waits for its standard input to close.
class MainWindowProgramTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const char* tool : {"xvfb-run", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return;
        }
        s_pServer = new QProcess;
        s_pServer->start("xvfb-run", {"-a", "-s", "-screen 0 1600x900x24 -dpi 96", "sh", "-c",
                                      "echo \"$DISPLAY $XAUTHORITY\"; read line"});
        if (s_pServer->waitForReadyRead(WaitMs))
            s_display = QString::fromUtf8(s_pServer->readLine()).trimmed().split(' ');
    }
    static void TearDownTestSuite()
    {
        if (!s_pServer)
            return;
        s_pServer->closeWriteChannel();
        if (!s_pServer->waitForFinished(WaitMs))
            s_pServer->kill();
        delete s_pServer;
        s_pServer = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(s_display.size(), 2) << "needs xvfb-run, xdotool and ImageMagick's import (tools/setup.sh)";
        ASSERT_TRUE(m_harness.IsValid());
    }
    void TearDown() override
    {
        if (m_program.state() == QProcess::NotRunning)
            return;
        m_program.kill();
        m_program.waitForFinished();
    }

    QProcessEnvironment DisplayEnvironment() const
    {
        QProcessEnvironment environment = m_harness.Environment(ChildHeadless);
        environment.insert("DISPLAY", s_display[0]);
        environment.insert("XAUTHORITY", s_display[1]);
#if defined(__SANITIZE_ADDRESS__)
        // As the GL tests do: Mesa's LLVM-compiled shaders deadlock under the sanitizers' unwinding.
        environment.insert("GALLIUM_DRIVER", "softpipe");
        environment.insert("DRAW_USE_LLVM", "0");
#endif
        return environment;
    }

    // A tool on the server; its standard output.
    QString RunTool(const QString& tool, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(DisplayEnvironment());
        process.start(tool, arguments);
        const sProgramRun run = ProgramHarness::Finish(process, WaitMs);
        return run.exitCode == 0 ? run.standardOutput : QString();
    }

    // Starts the editor and gives the geometry of its window, once shown.
    QRect StartEditor(QString& windowId)
    {
        m_harness.Start(m_program, ProgramHarness::ProgramPath("Mivo"), {}, DisplayEnvironment());
        windowId = RunTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Mivo$"}).section('\n', 0, 0);
        if (windowId.isEmpty())
            return {};
        QRect geometry;
        for (const QString& line : RunTool("xdotool", {"getwindowgeometry", "--shell", windowId}).split('\n')) {
            const QString value = line.section('=', 1);
            if (line.startsWith("X="))
                geometry.moveLeft(value.toInt());
            else if (line.startsWith("Y="))
                geometry.moveTop(value.toInt());
            else if (line.startsWith("WIDTH="))
                geometry.setWidth(value.toInt());
            else if (line.startsWith("HEIGHT="))
                geometry.setHeight(value.toInt());
        }
        return geometry;
    }

    static QProcess* s_pServer;
    static QStringList s_display;
    ProgramHarness m_harness;
    QProcess m_program;
};

QProcess* MainWindowProgramTest::s_pServer = nullptr;
QStringList MainWindowProgramTest::s_display;

// The box around the pixels of the label's colour; empty when there are none.
QRect LabelBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == LabelColor)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

TEST_F(MainWindowProgramTest, FirstStartShowsTheWaitingLabelOnTheDefaultFrame)
{
    QString windowId;
    EXPECT_EQ(StartEditor(windowId), QRect(50, 50, 1240, 700)) << m_program.readAllStandardError().toStdString();
    ASSERT_FALSE(windowId.isEmpty());

    // The first picture may come before the first paint.
    const QString picture = QStringLiteral(MIVO_TEST_OUTPUT_DIR "/main-window.png");
    QImage image;
    QRect label;
    const QDeadlineTimer deadline(WaitMs);
    while (label.isEmpty() && !deadline.hasExpired()) {
        QFile::remove(picture);
        RunTool("import", {"-window", windowId, picture});
        image = QImage(picture).convertToFormat(QImage::Format_RGB32);
        label = LabelBox(image);
        if (label.isEmpty())
            QThread::msleep(100);
    }
    ASSERT_FALSE(label.isEmpty()) << "no text in #666A75 in " << picture.toStdString();
    EXPECT_EQ(image.size(), QSize(1240, 700));
    EXPECT_LE(qAbs(label.center().x() - image.rect().center().x()), 2) << label.center().x();
    EXPECT_LE(qAbs(label.center().y() - image.rect().center().y()), 2) << label.center().y();
    EXPECT_GT(label.width(), label.height());
    // Around the text lies the window's background, one colour.
    const QRgb background = image.pixel(0, 0);
    EXPECT_NE(background, LabelColor);
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), background);
    EXPECT_EQ(image.pixel(label.left() - 10, label.center().y()), background);
}

TEST_F(MainWindowProgramTest, AFrameOffEveryScreenOpensCentredOnThePrimaryScreen)
{
    QSettings settings(m_harness.Root() + "/config/VeySoftware/Mivo.conf", QSettings::IniFormat);
    settings.setValue("WindowFrame", QRect(5000, 5000, 1240, 700));
    settings.sync();

    QString windowId;
    EXPECT_EQ(StartEditor(windowId), QRect(180, 100, 1240, 700)) << m_program.readAllStandardError().toStdString();
}
