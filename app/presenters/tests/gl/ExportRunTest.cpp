/*
 * Runs ExportProxy from the save dialog to the exportDone signal and checks the files on disk, the
 * URLs opened, the scene metadata and the message boxes. The fixture provides one page template,
 * an empty output folder and a handler for file URLs. A test arms a ModalAnswer before doExport,
 * because the dialog is modal and must be answered from within that call, then waits for
 * exportDone while the event loop runs. Metadata is read after the presenter is destroyed, so what
 * it stores on its way out is covered too. Where timing matters, a latched exporter replaces the
 * real one and holds the task until the test lets it go.
 */
#include "ExportProxy.h"

#include "DeferredRelease.h"
#include "FakeAppInterfaces.h"
#include "ModalAnswer.h"
#include "SceneFixtures.h"

#include "IScene.h"
#include "StandardLocations.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

// Records what the desktop would open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Local paths in the order they were opened, so a test can check that the page comes before
    // the folder.
    QStringList opened;

public slots:
    // Has to stay a slot with this name: QDesktopServices finds the handler method by the string
    // given to setUrlHandler.
    void Open(const QUrl& url) { opened << url.toLocalFile(); }
};

namespace {

const QString FailureTitle = "Mivo failed to export the project";

// An exporter that returns its map once the test opens the latch; empty when the test says so.
class LatchedExporter : public FakeCoreInstance
{
public:
    // With the default the latch starts open and ExportWeb returns at once; pass false to hold the
    // task until Open.
    explicit LatchedExporter(QVariantMap result, bool open = true) : m_result(std::move(result)), m_bOpen(open) {}

    // Called on the export task's thread while the test's thread uses Open and WaitUntilStarted,
    // so both flags are touched only under m_mutex.
    QVariantMap ExportWeb(const QByteArray&, const sExportOptions&) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Set before the wait, so WaitUntilStarted returns while the exporter is still held at the
        // latch.
        m_bStarted = true;
        m_started.notify_all();
        // Waiting releases the mutex, which lets Open take it. The predicate covers an Open that
        // came first and spurious wake-ups.
        m_opened.wait(lock, [this] { return m_bOpen; });
        return m_result;
    }
    // The latch never closes again, so later calls of ExportWeb pass straight through.
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = true;
        m_opened.notify_all();
    }
    // Returns at once if the exporter has already started, since the flag stays set after the
    // notification.
    void WaitUntilStarted()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_started.wait(lock, [this] { return m_bStarted; });
    }

private:
    const QVariantMap m_result;
    std::mutex m_mutex;
    std::condition_variable m_opened;
    std::condition_variable m_started;
    bool m_bOpen;
    bool m_bStarted = false;
};

// A non-empty result for runs that are cancelled or abandoned. Both tests using it expect an empty
// output folder, so any entry that reached the disk would show.
const QVariantMap ThreeFiles = {
    {"a.js", QByteArray("a")}, {"b.html", QByteArray("b")}, {":preview", QByteArray("p")}, {"c.dat", QByteArray("c")}};

class ExportRunTest : public ::testing::Test
{
protected:
    // A failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        // Qt's own dialog, which the answers find by its widgets.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        ASSERT_NE(m_pDocument, nullptr);
        ASSERT_TRUE(m_folder.isValid());
        // Templates are chosen by index, so leftovers from another run would shift them. Removing
        // a folder that does not exist also counts as success.
        ASSERT_TRUE(QDir(TemplatesRoot()).removeRecursively());
        // The sole template at first, so index 0 means "Plain" until a test adds another.
        MakeTemplate("Plain", "<html><head><title>{{MIVO_TITLE}}</title></head><body {{MIVO_DATA_SCENE_ATTRIBUTE}}>"
                              "{{MIVO_SCRIPT}}{{MIVO_EXTRA_SCRIPT}}</body></html>");
        ASSERT_TRUE(QDir().mkpath(Out()));
        // Without the handler a successful export would open a real browser or file manager on the
        // test machine.
        QDesktopServices::setUrlHandler("file", &m_recorder, "Open");
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture and dies with it, so the handler must be gone
        // before that.
        QDesktopServices::unsetUrlHandler("file");
        QDir(TemplatesRoot()).removeRecursively();
    }

    // Lies in the application's data location, not in the temporary folder, so it outlives a test
    // unless it is removed explicitly.
    static QString TemplatesRoot() { return StandartDataLocation() + "/Templates"; }
    // An empty page makes a template folder that holds just the readme. The assertions leave this
    // helper alone; the calling test goes on.
    static void MakeTemplate(const QString& name, const QByteArray& page)
    {
        const QString folder = TemplatesRoot() + "/" + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile readme(folder + "/_readme.txt");
        ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
        readme.write(name.toUtf8());
        if (page.isEmpty())
            return;
        QFile html(folder + "/_template.html");
        ASSERT_TRUE(html.open(QIODevice::WriteOnly));
        html.write(page);
    }

    QString Out() const { return m_folder.filePath("out"); }
    // Folders are listed as well, and the names come sorted, so expected lists must be in name
    // order.
    QStringList Written() const { return QDir(Out()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }
    IScene* Scene() const { return m_pDocument->GetScene(); }

    // A fake core replaces just the exporter: the scene, and with it the metadata, still comes
    // from the fixture's document. "Chair" is the scene name the dialog test expects to see
    // proposed.
    std::unique_ptr<ExportProxy> Make(ICoreInstance* core = nullptr)
    {
        return std::make_unique<ExportProxy>(core ? core : m_pDocument.get(), Scene(), m_engine.rootContext(), "Chair");
    }
    // Sets an export option the way QML would, through the parameter object's "value" property.
    // Call it after Make, as a fresh engine has no exportParams, and with an existing key, as the
    // looked-up object is used unchecked.
    void Write(const char* key, const QVariant& value)
    {
        m_engine.rootContext()
            ->contextProperty("exportParams")
            .toMap()
            .value(key)
            .value<QObject*>()
            ->setProperty("value", value);
    }

    // Types the path into the next save dialog and accepts it, or with an empty path cancels it; records what the
    // dialog proposed.
    ModalAnswer AnswerSave(const QString& path)
    {
        // The path is captured by value because the lambda runs later, inside the dialog's own
        // event loop. The returned answer has to be kept in a variable until doExport returns.
        return ModalAnswer([this, path](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // An unexpected widget is closed too; left open, it would block the test in its modal
            // loop.
            if (!dialog) {
                widget->close();
                return;
            }
            // The object name Qt gives the name field in its own dialog; a native dialog has no
            // such widget.
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            // Read before the text is replaced, otherwise the test's own path would be recorded as
            // the proposal.
            m_sProposedName = edit ? edit->text() : QString();
            m_sProposedFolder = dialog->directory().absolutePath();
            if (path.isEmpty() || !edit) {
                QMetaObject::invokeMethod(dialog, "reject");
                return;
            }
            edit->setText(path);
            // Invoked by name because QFileDialog declares accept as protected.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
    // Records the text of the next box and closes it.
    ModalAnswer AnswerBox()
    {
        // Arm it after the save dialog's answer has gone out of scope, so that each answer meets
        // the window meant for it.
        return ModalAnswer([this](QWidget* widget) {
            if (auto* box = qobject_cast<QMessageBox*>(widget))
                m_boxes << box->text();
            widget->close();
        });
    }

    // Created with the fixture, before SetUp runs, which then just checks it. Declared first, it
    // is destroyed after the engine.
    std::unique_ptr<ICoreInstance> m_pDocument = CreateDocument();
    QQmlEngine m_engine;
    QTemporaryDir m_folder;
    UrlRecorder m_recorder;
    QStringList m_boxes;
    QString m_sProposedName;
    QString m_sProposedFolder;
};

} // namespace

TEST_F(ExportRunTest, DiskWritesThePageAndOpensItAndTheFolderAtTheEnd)
{
    // An entry unrelated to the export, to show that storing the settings merges into the metadata
    // and does not replace it.
    Scene()->SetMetadata({{"Other", 1}});
    auto proxy = Make();
    Write("openFolder", true);
    QSignalSpy progress(proxy.get(), &ExportProxy::progress);
    QSignalSpy done(proxy.get(), &ExportProxy::exportDone);
    {
        // The extra dot is deliberate: the page is written as my.html, cut at the first dot, while
        // Export.Path keeps the path as it was typed.
        ModalAnswer answer = AnswerSave(Out() + "/my.scene.html");
        ASSERT_TRUE(proxy->doExport(false, 0));
    }
    ASSERT_TRUE(done.wait(120000));
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(done[0][0].toBool());
    EXPECT_EQ(Written(), QStringList{"my.html"});
    ASSERT_FALSE(progress.isEmpty());
    // Progress may repeat a value but not fall, and it must end at 1.
    float last = 0;
    for (const QList<QVariant>& report : progress) {
        EXPECT_EQ(report[0].toInt(), 1);
        EXPECT_GE(report[1].toFloat(), last);
        last = report[1].toFloat();
    }
    EXPECT_FLOAT_EQ(last, 1.0f);

    // Destroyed before the metadata is read, so the checks see what remains once the presenter is
    // gone.
    proxy.reset();
    const QVariantMap stored = Scene()->GetMetadata();
    EXPECT_EQ(stored.value("Other").toInt(), 1);
    EXPECT_EQ(stored.value("Export.Path").toString(), Out() + "/my.scene.html");
    EXPECT_EQ(stored.value("Export.Template").toString(), "Plain");
    // "Other" plus eleven entries added by the export; a new stored setting changes this number.
    EXPECT_EQ(stored.size(), 12);
    EXPECT_EQ(m_recorder.opened, QStringList({Out() + "/my.html", Out()}));
}

TEST_F(ExportRunTest, ServerWritesPageDataAndScriptAndOpensNoPage)
{
    struct sRow
    {
        const char* name;
        bool zip;
        QStringList files;
    };
    // The same export gives three separate files or, with createZip, one archive named after the
    // page.
    const sRow rows[] = {{"files", false, {"mivo-3.0.0.js", "my.html", "my.mivoDat"}}, {"zip", true, {"my.zip"}}};
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Both rows share the folder, so it is emptied to keep the first row's files out of the
        // second row's list.
        ASSERT_TRUE(QDir(Out()).removeRecursively() && QDir().mkpath(Out()));
        m_recorder.opened.clear();
        auto proxy = Make();
        Write("createZip", row.zip);
        QSignalSpy done(proxy.get(), &ExportProxy::exportDone);
        {
            ModalAnswer answer = AnswerSave(Out() + "/my.html");
            ASSERT_TRUE(proxy->doExport(true, 0));
        }
        ASSERT_TRUE(done.wait(120000));
        EXPECT_TRUE(done[0][0].toBool());
        EXPECT_EQ(Written(), row.files);
        proxy.reset();
        // Checked after the reset, so an opening triggered by the destructor would be caught as
        // well.
        EXPECT_TRUE(m_recorder.opened.isEmpty());
    }
}

TEST_F(ExportRunTest, SceneNameIsProposedAndStaysAfterACancelledDialog)
{
    struct sRow
    {
        const char* name;
        QString storedPath;
        QString proposedFolder;
    };
    // An empty proposedFolder means the folder is not checked: without a stored path it depends on
    // the environment.
    const sRow rows[] = {{"noStoredPath", "", ""}, {"storedPath", Out() + "/page.html", Out()}};
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        Scene()->SetMetadata({{"Export.Path", row.storedPath}, {"Export.UseSceneName", true}});
        auto proxy = Make();
        QSignalSpy done(proxy.get(), &ExportProxy::exportDone);
        {
            // The empty path makes the answer reject the dialog.
            ModalAnswer answer = AnswerSave({});
            EXPECT_FALSE(proxy->doExport(false, 0));
            EXPECT_TRUE(answer.WasAnswered());
        }
        EXPECT_EQ(m_sProposedName, "Chair");
        if (!row.proposedFolder.isEmpty()) {
            EXPECT_EQ(m_sProposedFolder, row.proposedFolder);
        }
        proxy.reset();
        EXPECT_EQ(done.count(), 0);
        // The scene name takes the place of the file name and its suffix: a stored page.html in
        // the output folder becomes Chair in the same folder, although the dialog was cancelled.
        const QString expected = row.storedPath.isEmpty() ? "Chair" : Out() + "/Chair";
        EXPECT_EQ(Scene()->GetMetadata().value("Export.Path").toString(), expected);
        EXPECT_TRUE(m_recorder.opened.isEmpty());
    }
}

TEST_F(ExportRunTest, FailedWriteKeepsTheFirstFileSkipsTheRestAndShowsOneBox)
{
    // A folder with the page's name makes opening the page for writing fail on any platform, with
    // no need to change access rights.
    ASSERT_TRUE(QDir().mkpath(Out() + "/my.html"));
    Scene()->SetMetadata({{"Other", 1}});
    auto proxy = Make();
    QSignalSpy done(proxy.get(), &ExportProxy::exportDone);
    {
        // The dialog would open the folder my.html; without the suffix it returns the name, which gets it then.
        ModalAnswer answer = AnswerSave(Out() + "/my");
        ASSERT_TRUE(proxy->doExport(true, 0));
    }
    // The failure is reported from the event loop, so the box appears during the wait below and
    // needs its answer armed by now.
    ModalAnswer box = AnswerBox();
    ASSERT_TRUE(done.wait(120000));
    EXPECT_FALSE(done[0][0].toBool());
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].startsWith(FailureTitle + "\n\n")) << m_boxes[0].toStdString();
    EXPECT_TRUE(m_boxes[0].contains(QDir::toNativeSeparators(Out() + "/my.html")));
    EXPECT_TRUE(m_boxes[0].endsWith("\n\nMake sure you have access rights to the export folder and there is enough "
                                    "free space there."));
    // The script came before the failure and stays, my.html is the folder made above, and
    // my.mivoDat was never written.
    EXPECT_EQ(Written(), QStringList({"mivo-3.0.0.js", "my.html"}));
    proxy.reset();
    // A failed run stores no export settings, so the metadata equals what the test put in.
    EXPECT_EQ(Scene()->GetMetadata(), (QVariantMap{{"Other", 1}}));
    EXPECT_TRUE(m_recorder.opened.isEmpty());
}

TEST_F(ExportRunTest, ExporterFailureAndUnreadableTemplateEndTheRunWithABox)
{
    // Sorts before "Plain", so in this test index 0 is the template without a page and index 1 is
    // the usable one.
    MakeTemplate("Empty", {});
    LatchedExporter empty({});
    struct sRow
    {
        const char* name;
        ICoreInstance* core;
        int templateIndex;
        QString text;
    };
    // The first row fails in the exporter with a good template, the second on the template with
    // the real document as core.
    const sRow rows[] = {
        {"emptyMap", &empty, 1, "The scene could not be exported. The log holds the reason."},
        {"noTemplatePage", nullptr, 0, "_template.html"},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_boxes.clear();
        auto proxy = Make(row.core);
        QSignalSpy done(proxy.get(), &ExportProxy::exportDone);
        {
            ModalAnswer answer = AnswerSave(Out() + "/my.html");
            ASSERT_TRUE(proxy->doExport(false, row.templateIndex));
        }
        ModalAnswer box = AnswerBox();
        ASSERT_TRUE(done.wait(120000));
        EXPECT_EQ(done.count(), 1);
        EXPECT_FALSE(done[0][0].toBool());
        // The list is cleared for each row, so this means one box per failed run.
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_TRUE(m_boxes[0].startsWith(FailureTitle + "\n\n"));
        EXPECT_TRUE(m_boxes[0].contains(row.text)) << m_boxes[0].toStdString();
        EXPECT_TRUE(Written().isEmpty());
    }
}

TEST_F(ExportRunTest, NoTemplateAtTheIndexShowsABoxAndStartsNothing)
{
    auto proxy = Make();
    // With a single template, 1 is just past the end and -1 lies before the start.
    for (int index : {1, -1}) {
        // Only a box is expected: the index is refused before any save dialog appears.
        ModalAnswer box = AnswerBox();
        EXPECT_FALSE(proxy->doExport(false, index));
    }
    const QString expected = FailureTitle + "\n\nNo page template is available.";
    EXPECT_EQ(m_boxes, QStringList({expected, expected}));
}

TEST_F(ExportRunTest, CancelDuringTheRunSkipsTheFilesAndEndsWithFalse)
{
    LatchedExporter exporter(ThreeFiles, false);
    auto proxy = Make(&exporter);
    QSignalSpy done(proxy.get(), &ExportProxy::exportDone);
    {
        ModalAnswer answer = AnswerSave(Out() + "/my.html");
        ASSERT_TRUE(proxy->doExport(false, 0));
    }
    // Makes sure the cancel arrives while the exporter is at work, not before the task has begun.
    exporter.WaitUntilStarted();
    proxy->cancelExport();
    // A second cancel must be harmless.
    proxy->cancelExport();
    // Cancelling does not end the run by itself; the end is reported once the exporter has
    // returned.
    EXPECT_EQ(done.count(), 0);
    exporter.Open();
    ASSERT_TRUE(done.wait(10000));
    for (const QList<QVariant>& report : done)
        EXPECT_FALSE(report[0].toBool());
    // The exporter did return its entries, so an empty folder shows that the cancel was noticed
    // before writing.
    EXPECT_TRUE(Written().isEmpty());
    proxy.reset();
    EXPECT_TRUE(Scene()->GetMetadata().isEmpty());
}

TEST_F(ExportRunTest, PresenterDestroyedWhileItsTaskRunsLeavesTheDocumentToTheDeferredRelease)
{
    DeferredRelease release;
    DeferredRelease::SetCurrent(&release);
    // Shared ownership, so the test can later hand its reference to the deferred release as a
    // closing document would.
    auto exporter = QSharedPointer<LatchedExporter>::create(ThreeFiles, false);
    // Watches the exporter without owning it and turns null when it is destroyed.
    QPointer<ICoreInstance> watch(exporter.data());
    auto proxy = Make(exporter.data());
    {
        ModalAnswer answer = AnswerSave(Out() + "/my.html");
        ASSERT_TRUE(proxy->doExport(false, 0));
    }
    exporter->WaitUntilStarted();
    // Must return although the task is still held at the latch; a destructor that waited for the
    // task would hang here.
    proxy.reset();
    EXPECT_FALSE(release.IsEmpty());
    // Gives up the test's reference, yet the exporter has to live on because the task is still
    // inside its ExportWeb.
    release.ReleaseWhenIdle(std::move(exporter));
    EXPECT_FALSE(watch.isNull());

    // The GUI thread keeps serving while the task waits.
    QTimer tick;
    QSignalSpy ticks(&tick, &QTimer::timeout);
    tick.start(10);
    // The timer can fire only if the event loop runs. It also gives the release a chance to act
    // too early, which the next check would catch.
    ASSERT_TRUE(ticks.wait(5000));
    EXPECT_FALSE(watch.isNull());

    // The shared pointer has been moved away, so the watch is the remaining way to reach the
    // exporter.
    static_cast<LatchedExporter*>(watch.data())->Open();
    // Once the latch opens the task ends, and the release can then let the exporter go.
    ASSERT_TRUE(release.WaitUntilEmpty(10000));
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(Written().isEmpty());
    EXPECT_TRUE(Scene()->GetMetadata().isEmpty());
    EXPECT_TRUE(m_recorder.opened.isEmpty());
}

#include "ExportRunTest.moc"
