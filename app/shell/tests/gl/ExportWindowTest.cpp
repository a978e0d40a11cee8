/*
 * Drives the export window through its QML buttons: to a page on disk, to a scripted HTTP server,
 * and out again by cancel, Escape or an error. Two more tests hold a document for a pending task,
 * once past the closing of its tab and once at exit. The fixture writes a single page template and
 * routes file URLs to a recorder, then runs the base set-up and makes a new document. Tests open
 * the window with runExport, find its controls by object name and reach its presenter through a
 * context property, which reads as null again once the window has closed.
 */
#include "MainWidgetSceneFixture.h"

#include "DeferredRelease.h"
#include "ExportProxy.h"
#include "ScriptedHttpServer.h"
#include "StandardLocations.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <mutex>

// Records what the desktop would open.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // In order of opening; tests compare the whole list, so an extra open fails them too.
    QStringList opened;

public slots:
    // QDesktopServices calls this by its name, so it has to stay a slot taking one QUrl. Local
    // files are noted as plain paths, to compare with the paths the tests build, and other URLs as
    // their full text.
    void Open(const QUrl& url) { opened << (url.isLocalFile() ? url.toLocalFile() : url.toString()); }
};

namespace {

// The warnings logged while it lives.
class WarningCapture
{
public:
    // Only one capture may live at a time: a second would store Note as its own predecessor, and
    // Note would then call itself without end. The state is static because Qt takes a plain
    // function as handler.
    WarningCapture() { s_previous = qInstallMessageHandler(&Note); }
    ~WarningCapture() { qInstallMessageHandler(s_previous); }

    static QStringList Lines()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }

private:
    static void Note(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg) {
            // Messages can come from any thread. The lock ends with this block, so the previous
            // handler runs without it and may itself log.
            const std::lock_guard<std::mutex> lock(s_mutex);
            s_lines << message;
        }
        s_previous(type, context, message);
    }

    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// Order matters in SetUp: the dialog attribute, the template and the URL handler are in place
// before the base set-up runs. Tests start with a current, new document whose metadata is still
// empty.
class ExportWindowTest : public MainWidgetSceneTest
{
protected:
    void SetUp() override
    {
        // The save answers look for fileNameEdit, the line edit inside Qt's own file dialog; a
        // native dialog has none.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        ASSERT_TRUE(m_folder.isValid());
        const QString folder = TemplatesRoot() + "/Plain";
        // Clearing the folder first leaves Plain as the single template, whatever an aborted run
        // left behind. Removing a folder that does not exist counts as success.
        ASSERT_TRUE(QDir(TemplatesRoot()).removeRecursively() && QDir().mkpath(folder));
        QFile readme(folder + "/_readme.txt");
        ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
        readme.write("Plain\nA page of its own");
        // Both files stay open until SetUp returns; their buffered text is surely on disk only
        // once the destructors have closed them, which is before the test body runs.
        QFile page(folder + "/_template.html");
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>{{MIVO_TITLE}}</title></head><body {{MIVO_DATA_SCENE_ATTRIBUTE}}>"
                   "{{MIVO_SCRIPT}}</body></html>");
        QDesktopServices::setUrlHandler("file", &m_urls, "Open");
        MainWidgetSceneTest::SetUp();
        // A skip or a fatal failure in the base set-up returns from that function alone, so it has
        // to be asked for here before the widget is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(NewDocument(), nullptr);
    }
    void TearDown() override
    {
        MainWidgetSceneTest::TearDown();
        // The handler table belongs to the process while m_urls goes with the fixture, so the
        // entry must not outlive the test.
        QDesktopServices::unsetUrlHandler("file");
        QDir(TemplatesRoot()).removeRecursively();
    }

    static QString TemplatesRoot() { return StandartDataLocation() + "/Templates"; }

    QQuickWindow* Open()
    {
        QVariant ignored;
        // A function written in QML hands C++ its result as a QVariant; it is taken here and
        // dropped.
        EXPECT_TRUE(QMetaObject::invokeMethod(m_pWidget->rootObject(), "runExport", Q_RETURN_ARG(QVariant, ignored)));
        return m_pWidget->rootObject()->findChild<QQuickWindow*>("ExportWindow");
    }
    ExportProxy* Presenter() const
    {
        // Null when the property is unset, holds a null object or holds another type. Tests use
        // the null to show that a closed window has let go of its presenter.
        return qobject_cast<ExportProxy*>(
            m_pWidget->rootContext()->contextProperty("exportPresenter").value<QObject*>());
    }
    static QObject* Child(QQuickWindow* window, const char* name)
    {
        return window->findChild<QObject*>(QLatin1String(name));
    }
    static void Click(QQuickWindow* window, const char* button)
    {
        QObject* found = Child(window, button);
        ASSERT_NE(found, nullptr) << button;
        // Invoking clicked below works on a hidden or disabled button too, so these two checks
        // stand in for what a real click would need. They do not stop the click, whereas a missing
        // button ends this helper, though not the calling test.
        EXPECT_TRUE(found->property("visible").toBool()) << button;
        EXPECT_TRUE(found->property("enabled").toBool()) << button;
        QMetaObject::invokeMethod(found, "clicked");
    }

    QTemporaryDir m_folder;
    OpenedUrls m_urls;
};

} // namespace

TEST_F(ExportWindowTest, RunsThroughItsPagesToTheResultAndDoneOpensThePage)
{
    QQuickWindow* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(640, 480));
    EXPECT_FALSE(Child(window, "okButton")->property("visible").toBool());
    EXPECT_FALSE(Child(window, "cancelButton")->property("visible").toBool());
    EXPECT_FALSE(Child(window, "backButton")->property("visible").toBool());

    Click(window, "nextButton");
    EXPECT_EQ(window->property("page").toInt(), 1);
    // The fixture's single template is already selected, so Next needs no choice here.
    EXPECT_EQ(Child(window, "templateList")->property("currentIndex").toInt(), 0);
    Click(window, "nextButton");
    EXPECT_EQ(window->property("page").toInt(), 2);
    Click(window, "backButton");
    EXPECT_EQ(window->property("page").toInt(), 1);
    Click(window, "nextButton");

    ExportProxy* presenter = Presenter();
    ASSERT_NE(presenter, nullptr);
    // Attached before the click that starts the export, so that an early signal is not missed.
    QSignalSpy done(presenter, &ExportProxy::exportDone);
    const QString out = m_folder.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    {
        // The file dialog blocks inside the click, so the answer has to exist before it; the scope
        // ends the answer right after.
        ModalAnswer save([&out](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            auto* edit = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
            if (!edit) {
                widget->close();
                return;
            }
            edit->setText(out + "/house.html");
            QMetaObject::invokeMethod(dialog, "accept");
        });
        Click(window, "nextButton");
    }
    // wait() only notices a signal still to come, so the count is asked first in case the export
    // has already ended.
    ASSERT_TRUE(done.count() > 0 || done.wait(120000));
    EXPECT_TRUE(done[0][0].toBool());
    EXPECT_EQ(window->property("page").toInt(), 4);
    EXPECT_EQ(Child(window, "progressBar")->property("value").toDouble(), 1.0);
    EXPECT_TRUE(QFile::exists(out + "/house.html"));

    Click(window, "doneButton");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Presenter(), nullptr);
    EXPECT_EQ(m_urls.opened, QStringList{out + "/house.html"});
    // The path of the exported page is kept in the scene's metadata, unlike in the cancelled and
    // failed runs below.
    EXPECT_EQ(Scene()->GetMetadata().value("Export.Path").toString(), out + "/house.html");
}

TEST_F(ExportWindowTest, CancelOrEscapeOnTheFirstPageClosesTheWindowAndStoresNothing)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "cancel");
        QQuickWindow* window = Open();
        ASSERT_NE(window, nullptr);
        // A QPointer turns null on deletion, so the check below proves that the presenter was
        // destroyed and not merely unpublished.
        QPointer<ExportProxy> presenter = Presenter();
        ASSERT_FALSE(presenter.isNull());
        if (escape) {
            // Key handling in Qt Quick depends on the active window, so Escape is sent only once
            // this one is active.
            window->requestActivate();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            Click(window, "exportCancelButton");
        }
        QTRY_VERIFY(!window->isVisible());
        EXPECT_TRUE(presenter.isNull());
        EXPECT_TRUE(Scene()->GetMetadata().isEmpty());
    }
}

TEST_F(ExportWindowTest, WithoutTemplatesTheLastNextSaysSoAndCloses)
{
    // Takes away the template SetUp wrote, before the window opens. The first two Next clicks
    // still work; only the third brings the message.
    ASSERT_TRUE(QDir(TemplatesRoot()).removeRecursively());
    QQuickWindow* window = Open();
    ASSERT_NE(window, nullptr);
    Click(window, "nextButton");
    Click(window, "nextButton");
    QString text;
    {
        ModalAnswer box([&text](QWidget* widget) {
            if (auto* message = qobject_cast<QMessageBox*>(widget))
                text = message->text();
            widget->close();
        });
        Click(window, "nextButton");
    }
    EXPECT_EQ(text, "Mivo failed to export the project\n\nNo page template is available.");
    QTRY_VERIFY(!window->isVisible());
    EXPECT_EQ(Presenter(), nullptr);
}

TEST_F(ExportWindowTest, ClosedTabLeavesItsDocumentUntilItsTaskEnds)
{
    DeferredRelease* release = DeferredRelease::Current();
    ASSERT_NE(release, nullptr);
    QPointer<ICoreInstance> document = m_pWidget->GetCurrentTab()->GetDocument();
    // Shared, because the predicate given to Keep holds its own copy and may be called after this
    // test's variable is gone.
    auto running = std::make_shared<std::atomic<bool>>(true);
    release->Keep(document, "Export", [running] { return running->load(); });
    {
        // Answers No to the question raised on closing, so that the tab goes without a save.
        ModalAnswer no([](QWidget* box) { Press(box, QMessageBox::No); });
        ASSERT_TRUE(m_pWidget->CloseAllDocuments());
    }
    EXPECT_EQ(m_pWidget->GetDocuments().GetTabCount(), 0);
    // The tab is gone, yet the document lives on because the predicate still reports a running
    // task. Once the flag drops, the wait of at most ten seconds must end with the document
    // deleted.
    EXPECT_FALSE(document.isNull());
    running->store(false);
    ASSERT_TRUE(release->WaitUntilEmpty(10000));
    EXPECT_TRUE(document.isNull());
}

TEST_F(ExportWindowTest, QuittingWithATaskPendingWaitsTheBoundAndLogsIt)
{
    DeferredRelease* release = DeferredRelease::Current();
    ASSERT_NE(release, nullptr);
    auto running = std::make_shared<std::atomic<bool>>(true);
    release->Keep(m_pWidget->GetCurrentTab()->GetDocument(), "Export", [running] { return running->load(); });
    // The flag stays true throughout DestroyWidget, so only this bound of 300 ms can end the wait
    // for the task.
    m_pWidget->SetExitWaitBound(300);
    WarningCapture warnings;
    DestroyWidget();
    // contains() on a string list matches a whole line, so the wording must be exact.
    EXPECT_TRUE(warnings.Lines().contains("Export task still running at exit"));
    running->store(false);
}

TEST_F(ExportWindowTest, CloudPagesAskForBothNoticesThenUploadAndOfferTheLink)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listen());
    // The id and secret of this answer come back in the link checked below: base + "/admin/" +
    // "a1" + "/" + "s2".
    server.AnswerBody("/svc/upload", R"({"id":"a1","secret":"s2"})", 201);
    const QString base = server.Url("/svc").toString();
    m_pContext->GetSettings()->SetValue("MivoCloudServer", base);
    QDesktopServices::setUrlHandler("http", &m_urls, "Open");

    QQuickWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // Nothing of the window leads here: its first page offers Server and Disk.
    window->setProperty("page", 5);
    QObject* next = Child(window, "nextButton");
    struct sNotice
    {
        const char* box;
        const char* text;
    };
    const sNotice notices[] = {{"cloudWarningBox", "I understand, let me use Mivo Cloud for now"},
                               {"cloudTermsBox", "I understand and accept the Mivo Cloud usage terms"}};
    // Each notice is a page of its own whose Next stays disabled until its box is checked.
    // Starting at page 5, two notices lead to page 7.
    for (const sNotice& notice : notices) {
        SCOPED_TRACE(notice.box);
        QObject* box = Child(window, notice.box);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->property("text").toString(), notice.text);
        EXPECT_FALSE(next->property("enabled").toBool());
        box->setProperty("checked", true);
        Click(window, "nextButton");
    }
    EXPECT_EQ(window->property("page").toInt(), 7);
    // Going back keeps the box of page 6 checked: Click expects Next to be enabled at once.
    Click(window, "backButton");
    EXPECT_EQ(window->property("page").toInt(), 6);
    Click(window, "nextButton");
    EXPECT_FALSE(Child(window, "cloudTitleParam")->property("proxy").isNull());

    ExportProxy* presenter = Presenter();
    ASSERT_NE(presenter, nullptr);
    // Two signals split the run: send comes when the upload starts, on page 9, and exportDone when
    // it has ended, on page 10. Page 9 has to be checked before done.wait() lets further events
    // run.
    QSignalSpy done(presenter, &ExportProxy::exportDone);
    QSignalSpy send(presenter, &ExportProxy::send);
    Click(window, "nextButton");
    EXPECT_EQ(window->property("page").toInt(), 8);
    ASSERT_TRUE(send.count() > 0 || send.wait(120000));
    EXPECT_EQ(window->property("page").toInt(), 9);
    ASSERT_TRUE(done.count() > 0 || done.wait(20000));
    EXPECT_TRUE(done[0][0].toBool());
    EXPECT_EQ(window->property("page").toInt(), 10);
    EXPECT_EQ(Child(window, "uploadProgressBar")->property("value").toDouble(), 1.0);

    // The real exporter's data and preview went up.
    ASSERT_EQ(server.Requests().size(), 1);
    const QByteArray body = server.Requests().first().body;
    EXPECT_TRUE(body.contains("filename=\"scene.mivoDat\""));
    // FF D8 are the two bytes every JPEG starts with, so this shows image data right after the
    // part's header.
    EXPECT_TRUE(body.contains("Content-Type: image/jpeg\r\n\r\n\xFF\xD8"));

    const QString link = base + "/admin/a1/s2";
    Click(window, "openCloudButton");
    EXPECT_EQ(m_urls.opened, QStringList{link});
    Click(window, "copyCloudButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    // TearDown removes only the file handler; this one was set by the test itself.
    QDesktopServices::unsetUrlHandler("http");

    Click(window, "doneButton");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Presenter(), nullptr);
}

TEST_F(ExportWindowTest, CloudUploadErrorShowsItsBoxAndClosesTheWindow)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Listen());
    server.AnswerBody("/svc/upload", R"({"error":"No room"})", 507);
    m_pContext->GetSettings()->SetValue("MivoCloudServer", server.Url("/svc").toString());
    QQuickWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // Enters behind the two notice pages, straight at the page whose Next starts the upload.
    window->setProperty("page", 7);
    QString text;
    // Lives to the end of the test, since the error box comes up from the event loop during the
    // wait below, not inside the click.
    ModalAnswer box([&text](QWidget* widget) {
        if (auto* message = qobject_cast<QMessageBox*>(widget))
            text = message->text();
        widget->close();
    });
    Click(window, "nextButton");
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 120000);
    // The box joins a fixed heading, the HTTP status and the error field of the server's JSON
    // answer.
    EXPECT_EQ(text, "Error uploading scene to the cloud\n\nHTTP Status Code 507\n\nNo room");
    EXPECT_EQ(Presenter(), nullptr);
    EXPECT_TRUE(Scene()->GetMetadata().isEmpty());
}

#include "ExportWindowTest.moc"
