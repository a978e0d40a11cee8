/*
 * Shows the real message boxes of the program and answers them from inside their modal loop. Each
 * test first sets up an answer, then makes the call that blocks until the box closes, and last
 * compares what the box looked like with what was expected. The answer notes the box in the
 * fixture before it presses anything. The cases need a display and skip on the offscreen platform.
 */
#include "CrashReport.h"
#include "MsgBox.h"

#include "ModalAnswer.h"
#include "QtPrinters.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Runs before the test main, which picks the offscreen platform only when none is chosen: with a display (Xvfb)
// the boxes are shown through X; without one the platform falls back to offscreen and the cases skip.
const bool PlatformChosen = [] {
    // A platform chosen from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    // The value itself is of no use; it lets the lambda run while the globals are initialised,
    // before main.
    return true;
}();

struct sShownBox
{
    QString caption;
    QString body;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget* owner = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
};

class MsgBoxGlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "needs a display";
    }

    // Notes the next box and answers it through the answer.
    ModalAnswer Answer(std::function<void(QMessageBox*)> answer)
    {
        // Has to be created before the call that shows the box, since that call returns after the
        // box was answered. The inner function holds its own copy of the answer but points to the
        // fixture for the notes.
        return ModalAnswer([this, answer](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            // Another kind of modal widget is closed, so that the test fails by its checks instead
            // of waiting for ever.
            if (!box) {
                widget->close();
                return;
            }
            // Noted before the answer, because the answer closes the box and its properties may be
            // gone afterwards.
            m_shown = {box->windowTitle(),     box->text(),         box->icon(),
                       box->standardButtons(), box->parentWidget(), box->windowModality()};
            answer(box);
        });
    }

    static std::function<void(QMessageBox*)> Click(QMessageBox::StandardButton button)
    {
        // The box must have this button: button() gives null for one that it lacks.
        return [button](QMessageBox* box) { box->button(button)->click(); };
    }

    sShownBox m_shown;
};

// Records what the desktop is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Found by its name through the meta-object, so it has to stay a slot called open that takes a
    // QUrl.
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

TEST_F(MsgBoxGlTest, ErrorMessageIsAnApplicationModalErrorBoxCaptionedMivo)
{
    const ModalAnswer answer = Answer(Click(QMessageBox::Ok));
    ShowErrorMessage("Unable to save", "The disk is full.", nullptr);

    ASSERT_TRUE(answer.WasAnswered());
    EXPECT_EQ(m_shown.caption, "Mivo");
    // Title and text are joined with an empty line between them.
    EXPECT_EQ(m_shown.body, "Unable to save\n\nThe disk is full.");
    EXPECT_EQ(m_shown.icon, QMessageBox::Critical);
    EXPECT_EQ(m_shown.buttons, QMessageBox::Ok);
    EXPECT_EQ(m_shown.modality, Qt::ApplicationModal);
}

// Besides the three buttons, the Escape key and the close button of the window must both count as
// Cancel, so that dismissing the question does not discard the changes.
TEST_F(MsgBoxGlTest, SaveQuestionAnswersAsTheButtonPressed)
{
    // clang-format off
    const struct { const char* name; std::function<void(QMessageBox*)> press; ui::MsgBox::Result result; } cases[] = {
        {"Yes",         Click(QMessageBox::Yes),    ui::MsgBox::Yes},
        {"No",          Click(QMessageBox::No),     ui::MsgBox::No},
        {"Cancel",      Click(QMessageBox::Cancel), ui::MsgBox::Cancel},
        {"Escape",      [](QMessageBox* box) {
                            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                            // Delivered at once and straight to the box, so the keyboard focus
                            // does not matter.
                            QCoreApplication::sendEvent(box, &escape);
                        },                          ui::MsgBox::Cancel},
        {"CloseButton", [](QMessageBox* box) { box->close(); }, ui::MsgBox::Cancel},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const ModalAnswer answer = Answer(row.press);
        EXPECT_EQ(AskSaveChanges("robot", nullptr), row.result);
        ASSERT_TRUE(answer.WasAnswered());
        EXPECT_EQ(m_shown.caption, "Mivo");
        EXPECT_EQ(m_shown.body, "Project 'robot' has been changed.\nWould you like to save the changes?");
        EXPECT_EQ(m_shown.icon, QMessageBox::Question);
        EXPECT_EQ(m_shown.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
}

TEST_F(MsgBoxGlTest, BoxOfAChildWidgetBelongsToItsWindowAndAnswersTheCallback)
{
    // The box is given the child but must be owned by the top-level window around it.
    QWidget window;
    QWidget child(&window);
    window.show();
    ui::MsgBox::Result result = ui::MsgBox::None;
    int calls = 0;

    const ModalAnswer answer = Answer(Click(QMessageBox::Ok));
    ui::MsgBox("Export", "Unable to export", "No scene", &child).Error([&](ui::MsgBox::Result answered) {
        result = answered;
        ++calls;
    });

    ASSERT_TRUE(answer.WasAnswered());
    EXPECT_EQ(m_shown.owner, &window);
    EXPECT_EQ(m_shown.caption, "Export");
    EXPECT_EQ(m_shown.body, "Unable to export\n\nNo scene");
    // The callback runs exactly once and before the call returns, so the locals it refers to are
    // still there.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, ui::MsgBox::OK);

    // An empty callback is not called, and nothing breaks.
    const ModalAnswer second = Answer(Click(QMessageBox::Ok));
    ui::MsgBox("Export", "", "Again", &child).Error(nullptr);
    EXPECT_TRUE(second.WasAnswered());
}

TEST_F(MsgBoxGlTest, CrashReportOpensTheFolderAndShowsAFatalError)
{
    QTemporaryDir folder;
    UrlRecorder recorder;
    // Takes over the file scheme, so that the test records the request and no file manager is
    // started.
    QDesktopServices::setUrlHandler("file", &recorder, "open");

    const ModalAnswer answer = Answer(Click(QMessageBox::Ok));
    ShowCrashReport(folder.filePath("id.dmp"), "Mivo", "mivo_log.txt", "support@mivo.example");
    // Removed before the first assertion can leave the test, because the recorder is a local
    // object.
    QDesktopServices::unsetUrlHandler("file");

    ASSERT_TRUE(answer.WasAnswered());
    // The folder that holds the dump is opened, not the dump itself.
    EXPECT_EQ(recorder.urls, QList<QUrl>{QUrl::fromLocalFile(folder.path())});
    EXPECT_EQ(m_shown.caption, "Fatal Error");
    EXPECT_EQ(m_shown.icon, QMessageBox::Critical);
    // The box of a crash has no parent window.
    EXPECT_EQ(m_shown.owner, nullptr);
    EXPECT_TRUE(m_shown.body.startsWith("Something went wrong and Mivo has crashed.\n\nPlease open the folder:"));
}

#include "MsgBoxGlTest.moc"
