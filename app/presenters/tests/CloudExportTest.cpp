/*
 * Runs the cloud export end to end against an HTTP server on the loopback interface. A fake core
 * supplies the exported data, ExportProxy uploads it to the address in the settings, and the tests
 * compare the received request, the results of exportDone, the admin link, the error boxes caught
 * from standard error and the scene metadata left once the proxy is gone. The server address is an
 * application-wide setting, so the fixture sets it before a test and puts it back afterwards. The
 * last tests check the error texts and the body builder without a network.
 */
#include "ExportProxy.h"

#include "FakeAppInterfaces.h"
#include "FreePort.h"
#include "SceneFixtures.h"
#include "ScriptedHttpServer.h"
#include "StandardErrorCapture.h"
#include "UploadBody.h"
#include "Uploader.h"

#include "IApplicationContext.h"
#include "IScene.h"
#include "ISettings.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <mutex>

// Records what the desktop would open.
class CloudUrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls the handler by name through the meta-object, so this has to stay a
    // slot that takes one QUrl.
    void Open(const QUrl& url) { opened << url; }
};

namespace {

// The delimiter as it stands in the body, with the two dashes that multipart puts before a
// boundary; the Content-Type header is therefore compared with Boundary.mid(2).
const QByteArray Boundary = "------Mivoda39a3ee5e6b4b0d3255bfef95601890afd80709";
const QString BoxTitle = "Error uploading scene to the cloud";

// The web exporter's result for the cloud: the shared data and the preview, or what the test leaves out.
class CloudExporter : public FakeCoreInstance
{
public:
    explicit CloudExporter(QVariantMap result) : m_result(std::move(result)) {}
    // Ignores both arguments, so the test alone decides what the upload is given. The proxy gets a
    // raw pointer to this object; tests declare the exporter first so that it outlives the proxy.
    QVariantMap ExportWeb(const QByteArray&, const sExportOptions&) override { return m_result; }

private:
    const QVariantMap m_result;
};

QVariantMap ExportResult(const QByteArray& shareData, const QByteArray& previewData)
{
    // page.html is an entry that must not be uploaded: ExpectedBody has no part for it.
    return {{":share-with-us", shareData}, {":preview", previewData}, {"page.html", QByteArray("<html>")}};
}

// The log while it lives, and which lines came from another thread than the application's. Nothing reaches standard
// error, which holds the boxes' texts.
class LogLines
{
public:
    // Keep one instance at a time. A second would empty the lines of the first and save Note as
    // the previous handler, and the original handler would not come back.
    LogLines()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        s_lines.clear();
        s_offGuiThread.clear();
        s_previous = qInstallMessageHandler(&Note);
    }
    ~LogLines() { qInstallMessageHandler(s_previous); }

    static QStringList Lines()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }
    static QStringList OffGuiThread()
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        return s_offGuiThread;
    }

private:
    static void Note(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        s_lines << message;
        // The application object has to exist while the handler is installed, as its thread is the
        // reference here.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            s_offGuiThread << message;
    }

    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    static inline QStringList s_offGuiThread;
    static inline QtMessageHandler s_previous = nullptr;
};

// The body as the multipart format spells it, assembled here part by part.
QByteArray ExpectedBody(const QByteArray& action, const QByteArray& title, const QByteArray& data,
                        const QByteArray& preview)
{
    // The line break after the value belongs to the delimiter that follows, not to the value, so a
    // reader must not count it as content.
    auto field = [](const QByteArray& name, const QByteArray& value) {
        return Boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    return field("action", action) + field("title", title) + field("public", "true") + field("version", "3.0.0") +
           Boundary + "\r\nContent-Disposition: form-data; name=\"data\"; filename=\"scene.mivoDat\"\r\n" +
           "Content-Type: application/octet-stream\r\n\r\n" + data + "\r\n" + Boundary +
           "\r\nContent-Disposition: form-data; name=\"preview\"; filename=\"preview.jpg\"\r\n" +
           "Content-Type: image/jpeg\r\n\r\n" + preview + "\r\n" + Boundary + "--\r\n";
}

class CloudExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_pDocument, nullptr);
        ASSERT_TRUE(m_server.Listen());
        // Comes last because the address contains the port, which is known once the server
        // listens.
        SetServer(Base());
    }
    // The settings outlive the fixture; without this, later tests would find the address of a
    // server that is gone.
    void TearDown() override { SetServer("https://cloud.mivo.example"); }

    static void SetServer(const QString& base)
    {
        RunningApplicationContext()->GetSettings()->SetValue("MivoCloudServer", base);
    }
    // The base has a path of its own, so the tests also show that it is kept in the upload request
    // and in the admin link.
    QString Base() const { return m_server.Url("/svc").toString(); }
    IScene* Scene() const { return m_pDocument->GetScene(); }

    std::unique_ptr<ExportProxy> Make(ICoreInstance* exporter)
    {
        auto proxy = std::make_unique<ExportProxy>(exporter, Scene(), m_engine.rootContext(), "Chair");
        proxy->SetUploadInactivityTimeout(10000);
        return proxy;
    }
    void SetTitle(const QString& title)
    {
        // Takes the way QML would: exportParams is a map, and sceneTitle in it an object with a
        // value property. Call it after Make, as a missing entry would give a null object here.
        m_engine.rootContext()
            ->contextProperty("exportParams")
            .toMap()
            .value("sceneTitle")
            .value<QObject*>()
            ->setProperty("value", title);
    }

    // Runs the cloud export to its end and returns the results of exportDone.
    static QList<bool> Run(ExportProxy& proxy)
    {
        QSignalSpy done(&proxy, &ExportProxy::exportDone);
        proxy.doCloudExport();
        // wait() returns true for a signal that arrives during the wait, so exportDone has to come
        // through the event loop. Emitted from inside doCloudExport, it would be recorded but this
        // would still time out.
        EXPECT_TRUE(done.wait(20000));
        QList<bool> results;
        for (const QList<QVariant>& report : done)
            results << report[0].toBool();
        return results;
    }

    std::unique_ptr<ICoreInstance> m_pDocument = CreateDocument();
    QQmlEngine m_engine;
    ScriptedHttpServer m_server;
};

} // namespace

TEST_F(CloudExportTest, PostsTheMultipartBodyByteForByteAndBuildsTheAdminLink)
{
    const QByteArray data = "0123456789";
    const QByteArray preview = "ABCDEFGHIJKLMNOPQRST";
    CloudExporter exporter(ExportResult(data, preview));
    m_server.AnswerBody("/svc/upload", R"({"id":"a1","secret":"s2"})", 201);
    auto proxy = Make(&exporter);
    SetTitle("T");
    QSignalSpy send(proxy.get(), &ExportProxy::send);
    QSignalSpy progress(proxy.get(), &ExportProxy::progress);

    EXPECT_EQ(Run(*proxy), QList<bool>{true});
    EXPECT_EQ(send.count(), 1);
    EXPECT_EQ(proxy->GetOptions().maxTextureSize, 1024);
    ASSERT_EQ(m_server.Requests().size(), 1);
    const sRecordedRequest request = m_server.Requests().first();
    EXPECT_EQ(request.line, "POST /svc/upload HTTP/1.1");
    EXPECT_EQ(request.Header("User-Agent"), "Mivo");
    EXPECT_EQ(request.Header("Content-Type"), "multipart/form-data; boundary=" + Boundary.mid(2));
    EXPECT_EQ(request.Header("Content-Length"), QByteArray::number(request.body.size()));
    EXPECT_EQ(request.body, ExpectedBody("/svc/upload", "T", data, preview));
    EXPECT_EQ(proxy->GetAdminLink(), Base() + "/admin/a1/s2");

    // Reports with 2 as their first argument carry the upload's fraction. They may repeat but not
    // fall, and they end at exactly 1; a report of 0 at the start would fail the test.
    QList<float> uploaded;
    for (const QList<QVariant>& report : progress) {
        if (report[0].toInt() == 2)
            uploaded << report[1].toFloat();
    }
    ASSERT_FALSE(uploaded.isEmpty());
    EXPECT_TRUE(std::is_sorted(uploaded.begin(), uploaded.end()));
    EXPECT_GT(uploaded.first(), 0.0f);
    EXPECT_EQ(uploaded.last(), 1.0f);

    // A successful upload stores the window's settings as any ended export does.
    proxy.reset();
    EXPECT_FALSE(Scene()->GetMetadata().isEmpty());
}

TEST_F(CloudExportTest, RepliesEndInTheAdminLinkOrInOneBox)
{
    // Target of the redirect row. It must receive nothing, which shows that a redirect ends as an
    // error and doesn't carry the upload to another server.
    ScriptedHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.Listen());
    const QString closedBase = QString("http://127.0.0.1:%1/svc").arg(FreeLoopbackPort());
    const QByteArray large(int(Uploader::MaxReplyBytes) + 4096, 'x');
    enum eServer
    {
        Answers,
        Redirects,
        Refuses,
        Closes,
        StaysSilent
    };
    struct sRow
    {
        const char* name;
        eServer server;
        int status;
        QByteArray body;
        // The box's text, or for a success the link after the base.
        QString expected;
        // For a success, an empty expected text means no link at all, not a link equal to the
        // base.
        bool success = false;
    };
    // A 201 reply is a success even if it gives no link. The link needs id and secret as text, so
    // the number 7 counts as missing. Both are percent-encoded as one path segment: ../a?b becomes
    // ..%2Fa%3Fb and can't add a level or start a query. An id of .. has nothing to encode and
    // would still climb a level, so it gives no link. A JSON error text goes below the status
    // line; a body without one, such as oops, gives the fixed sentence.
    const sRow rows[] = {
        {"idAndSecret", Answers, 201, R"({"id":"a1","secret":"s2"})", "/admin/a1/s2", true},
        {"idAlone", Answers, 201, R"({"id":"a1"})", "", true},
        {"secretNotText", Answers, 201, R"({"id":"a1","secret":7})", "", true},
        {"hostileSegments", Answers, 201, R"({"id":"../a?b","secret":"s/2#"})", "/admin/..%2Fa%3Fb/s%2F2%23", true},
        {"dotSegment", Answers, 201, R"({"id":"..","secret":"s2"})", "", true},
        {"notFound", Answers, 404, R"({"error":"x"})", "HTTP Status Code 404\n\nx"},
        {"badRequest", Answers, 400, "", "Bad request (HTTP 400)\n\nNo additional information provided by server"},
        {"serverError", Answers, 500, "oops",
         "Internal server error (HTTP 500)\n\nNo additional information provided by server"},
        {"redirect", Redirects, 302, "", "HTTP Status Code 302\n\nNo additional information provided by server"},
        {"refused", Refuses, 0, "", "Unable to connect to remote server"},
        {"closed", Closes, 0, "", "Remote host closed connection"},
        {"silent", StaysSilent, 0, "", "Timeout error"},
        {"tooLarge", Answers, 201, large, "Server reply too large"},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, settings stored by an earlier successful row would still be there when the
        // end of a failing row checks for empty metadata.
        Scene()->SetMetadata({});
        SetServer(row.server == Refuses ? closedBase : Base());
        // Refuses sets no answer, as nothing listens at its address. The redirect target is
        // spelled localhost, so it differs from the first server in host name as well as port.
        if (row.server == Answers)
            m_server.AnswerBody("/svc/upload", row.body, row.status);
        else if (row.server == Redirects)
            m_server.Redirect("/svc/upload", elsewhere.Url("/upload").toString().replace("127.0.0.1", "localhost"));
        else if (row.server == Closes)
            m_server.CloseUnanswered("/svc/upload");
        else if (row.server == StaysSilent)
            m_server.StaySilent("/svc/upload");
        CloudExporter exporter(ExportResult("data", "preview"));
        auto proxy = Make(&exporter);
        if (row.server == StaysSilent)
            proxy->SetUploadInactivityTimeout(300);
        StandardErrorCapture boxes;
        EXPECT_EQ(Run(*proxy), QList<bool>{row.success});
        if (row.success) {
            EXPECT_EQ(boxes.Text(), "");
            EXPECT_EQ(proxy->GetAdminLink(), row.expected.isEmpty() ? "" : Base() + row.expected);
        } else {
            EXPECT_EQ(boxes.Text(), "Mivo: " + BoxTitle + "\n\n" + row.expected + "\n");
            EXPECT_EQ(proxy->GetAdminLink(), "");
        }
        // The cancel flag an error sets keeps the settings out of the scene.
        proxy.reset();
        EXPECT_EQ(Scene()->GetMetadata().isEmpty(), !row.success);
    }
    EXPECT_TRUE(elsewhere.Requests().isEmpty());
}

TEST_F(CloudExportTest, MissingDataOrPreviewIsAnUnknownContentError)
{
    // Empty data, an empty preview and a result with neither key have to end alike, before a
    // request is made.
    const QVariantMap results[] = {ExportResult("", "preview"), ExportResult("data", ""), {}};
    for (const QVariantMap& result : results) {
        CloudExporter exporter(result);
        auto proxy = Make(&exporter);
        StandardErrorCapture boxes;
        EXPECT_EQ(Run(*proxy), QList<bool>{false});
        EXPECT_EQ(boxes.Text(), "Mivo: " + BoxTitle + "\n\nUnknown content error\n");
    }
    EXPECT_TRUE(m_server.Requests().isEmpty());
}

TEST_F(CloudExportTest, ServersOtherThanHttpsOrThisMachineAreRefusedBeforeAnyConnection)
{
    // An http address on another machine, with a user name and password. The box must name the
    // address without them, and the password must not reach the log.
    SetServer("http://user:pw@example.invalid/svc");
    CloudExporter exporter(ExportResult("data", "preview"));
    auto proxy = Make(&exporter);
    StandardErrorCapture boxes;
    LogLines log;
    EXPECT_EQ(Run(*proxy), QList<bool>{false});
    EXPECT_EQ(boxes.Text(),
              "Mivo: " + BoxTitle + "\n\nThe cloud server address must use https: http://example.invalid/svc\n");
    EXPECT_FALSE(log.Lines().join('\n').contains("pw"));
}

TEST_F(CloudExportTest, CancelDuringTheUploadAbortsItOnTheGuiThreadWithoutABox)
{
    m_server.StaySilent("/svc/upload");
    CloudExporter exporter(ExportResult("data", "preview"));
    auto proxy = Make(&exporter);
    QSignalSpy done(proxy.get(), &ExportProxy::exportDone);
    QSignalSpy received(&m_server, &ScriptedHttpServer::requestReceived);
    QSignalSpy closed(&m_server, &ScriptedHttpServer::connectionClosed);
    StandardErrorCapture boxes;
    LogLines log;
    proxy->doCloudExport();
    // The server holds the request without a reply, so the cancel below meets an open upload and
    // not the export before it.
    ASSERT_TRUE(received.wait(20000));

    proxy->cancelExport();
    // No event is processed here between the call and the check, so the report must be out when
    // cancelExport returns.
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(done[0][0].toBool());
    // wait() sees new signals alone, and the connection may have closed already, so the count is
    // looked at first.
    ASSERT_TRUE(closed.count() > 0 || closed.wait(10000));
    // Whatever the abort could have queued has come by now.
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(boxes.Text(), "");
    EXPECT_TRUE(log.Lines().contains("Upload aborted"));
    EXPECT_FALSE(log.OffGuiThread().contains("Upload aborted"));
    EXPECT_FALSE(log.Lines().join('\n').contains("Uploader error:"));
    proxy.reset();
    EXPECT_TRUE(Scene()->GetMetadata().isEmpty());
}

TEST_F(CloudExportTest, TheLogNamesTheUploadButNeverItsSecretOrTheServersPassword)
{
    SetServer(m_server.Url("/svc").toString().replace("http://", "http://user:pw@"));
    m_server.AnswerBody("/svc/upload", R"({"id":"a1","secret":"s2"})", 201);
    CloudExporter exporter(ExportResult("data", "preview"));
    auto proxy = Make(&exporter);
    LogLines log;
    EXPECT_EQ(Run(*proxy), QList<bool>{true});
    const QString lines = log.Lines().join('\n');
    EXPECT_TRUE(lines.contains("a1")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("<redacted>"));
    // The configured address has a user name and password, Base() has neither. Finding Base()
    // shows that the address is logged with both removed.
    EXPECT_TRUE(lines.contains(Base()));
    EXPECT_FALSE(lines.contains("s2"));
    EXPECT_FALSE(lines.contains("pw"));
    EXPECT_FALSE(lines.contains("user"));
}

TEST_F(CloudExportTest, OpensAndCopiesTheAdminLinkOnRequestOnly)
{
    m_server.AnswerBody("/svc/upload", R"({"id":"a1","secret":"s2"})", 201);
    CloudExporter exporter(ExportResult("data", "preview"));
    CloudUrlRecorder recorder;
    // Links with the http scheme now go to the recorder instead of a browser. The handler is set
    // for the whole application, so it is removed again below while the recorder still exists.
    QDesktopServices::setUrlHandler("http", &recorder, "Open");
    QGuiApplication::clipboard()->setText("before");
    auto proxy = Make(&exporter);
    EXPECT_EQ(Run(*proxy), QList<bool>{true});
    EXPECT_TRUE(recorder.opened.isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    proxy->openCloudURL();
    proxy->copyCloudURL();
    QDesktopServices::unsetUrlHandler("http");
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(Base() + "/admin/a1/s2")});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Base() + "/admin/a1/s2");
}

TEST_F(CloudExportTest, SavesCapturedBodiesForNodesMultipartReader)
{
    // Every byte value, line ends and a delimiter's start inside the data, a title beyond ASCII.
    QByteArray binary;
    for (int value = 0; value < 256; ++value)
        binary += char(value);
    // These 18 bytes follow the 256 byte values, so the data has 274 bytes and the preview, twice
    // that, 548. A reader that splits at line ends or dashes alone would cut them short.
    binary += "\r\n--\r\n------Mivo\r\n";
    struct sRow
    {
        const char* name;
        QString title;
        QByteArray data;
        QByteArray preview;
    };
    const sRow rows[] = {{"small", "T", "0123456789", "ABCDEFGHIJKLMNOPQRST"},
                         {"binary", QString::fromUtf8("Zürich \"☒\" 3"), binary, binary + binary}};
    // The CTest fixture of the Node check names the folder; run alone, the test keeps its files to itself.
    QTemporaryDir temporary;
    const QString folder = qEnvironmentVariable("MIVO_UPLOAD_BODIES", temporary.path());
    // Emptied first, so that a body from an earlier run can't be taken for a fresh one. A folder
    // named by the variable loses its whole content here.
    ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
    m_server.AnswerBody("/svc/upload", R"({"id":"a1","secret":"s2"})", 201);
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const int before = m_server.Requests().size();
        CloudExporter exporter(ExportResult(row.data, row.preview));
        auto proxy = Make(&exporter);
        SetTitle(row.title);
        EXPECT_EQ(Run(*proxy), QList<bool>{true});
        ASSERT_EQ(m_server.Requests().size(), before + 1);
        const sRecordedRequest request = m_server.Requests().last();

        QFile body(folder + "/" + row.name + ".body");
        ASSERT_TRUE(body.open(QIODevice::WriteOnly));
        body.write(request.body);
        // Expected fields and files are built from the row, not read back from the request, so a
        // reader compares two independent sources. The content type does come from the request, as
        // it carries the boundary needed to parse the body.
        const QJsonObject fields{
            {"action", "/svc/upload"}, {"title", row.title}, {"public", "true"}, {"version", "3.0.0"}};
        auto file = [](const char* name, const char* type, const QByteArray& bytes) {
            return QJsonObject{{"name", name}, {"type", type}, {"base64", QString::fromLatin1(bytes.toBase64())}};
        };
        const QJsonObject files{{"data", file("scene.mivoDat", "application/octet-stream", row.data)},
                                {"preview", file("preview.jpg", "image/jpeg", row.preview)}};
        const QJsonObject manifest{{"body", QString(row.name) + ".body"},
                                   {"contentType", QString::fromLatin1(request.Header("Content-Type"))},
                                   {"fields", fields},
                                   {"files", files}};
        QFile expected(folder + "/" + row.name + ".json");
        ASSERT_TRUE(expected.open(QIODevice::WriteOnly));
        expected.write(QJsonDocument(manifest).toJson());
    }
}

TEST(Uploader, NetworkErrorsAndStatusesHaveTheirTexts)
{
    // Codes 1 to 6 are QNetworkReply::NetworkError values with a text of their own. Others, here
    // 99 and 0, keep their number in a general text, so the box still tells which code it was.
    const std::pair<int, QString> errors[] = {{1, "Unable to connect to remote server"},
                                              {2, "Remote host closed connection"},
                                              {3, "Host not found"},
                                              {4, "Timeout error"},
                                              {5, "Operation canceled"},
                                              {6, "SSL handshake failed"},
                                              {99, "Connection Error 99"},
                                              {0, "Connection Error 0"}};
    for (const auto& [code, text] : errors)
        EXPECT_EQ(Uploader::NetworkErrorText(code), text) << code;
    EXPECT_EQ(Uploader::StatusText(400), "Bad request (HTTP 400)");
    EXPECT_EQ(Uploader::StatusText(500), "Internal server error (HTTP 500)");
    EXPECT_EQ(Uploader::StatusText(404), "HTTP Status Code 404");
}

TEST(Uploader, BodyOfABaseWithoutPathNamesTheUploadPathAndCountsEveryByte)
{
    EXPECT_EQ(UploadBoundary(), Boundary);
    // With no path in the server address the action is just /upload. The false for public has to
    // appear as a word in its field, not as a missing field.
    const QByteArray body = BuildUploadBody({"/upload", "T", false, "3.0.0"}, "d", "p");
    EXPECT_TRUE(body.startsWith(Boundary + "\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\n/upload\r\n"));
    EXPECT_TRUE(body.contains("name=\"public\"\r\n\r\nfalse\r\n"));
    EXPECT_TRUE(body.endsWith("\r\n" + Boundary + "--\r\n"));
    // Four fields, two files and the closing delimiter make 7. Title, data and preview are single
    // letters, so no match comes from the content.
    EXPECT_EQ(body.count(Boundary), 7);
}

#include "CloudExportTest.moc"
