/*
 * Checks that revealing a path asks the desktop's file manager first and opens the folder when
 * that fails. The first test replaces both actions with recorders and compares the calls made for
 * files, folders, missing files and an empty path. The second keeps the real file manager call and
 * sends it over a private session bus, first with nobody there to answer and then with a fake file
 * manager. Both change state shared by the whole process, the actions and in the second also the
 * bus address and a named connection, so each puts it back at the end.
 */
#include "RevealPath.h"

#include "RevealPathActions.h"
#include "QtPrinters.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Replaces both ways to the desktop with recorders while it lives.
class RevealRecorder
{
public:
    // The installed actions keep a pointer to this object, so it has to stay in place until the
    // destructor takes them out again.
    explicit RevealRecorder(bool fileManagerPresent)
    {
        Detail::SetRevealPathActions(
            [this, fileManagerPresent](const QString& method, const QStringList& urls) {
                calls.append(method + " " + urls.join(","));
                // False plays a desktop without a file manager, which should lead to the second
                // action.
                return fileManagerPresent;
            },
            [this](const QUrl& url) {
                calls.append("open " + url.toString(QUrl::FullyEncoded));
                return true;
            });
    }
    ~RevealRecorder() { Detail::SetRevealPathActions(nullptr, nullptr); }

    QStringList calls;
};

// A session bus of the test's own, with no activatable services, for as long as it lives.
class PrivateSessionBus
{
public:
    // The bus's address, or "" when no bus could be started.
    QString Start(const QString& folder)
    {
        // Empty when the program isn't found, which makes the test skip instead of fail.
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            return QString();
        const QString config = folder + "/bus.conf";
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        // %1 becomes the folder, where the bus puts its socket. The policy lets every client own
        // names and send to others, which the fake file manager needs to take its service name.
        file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                                  "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                  "</policy></busconfig>")
                       .arg(folder)
                       .toUtf8());
        // Closing flushes the text, so the daemon reads a complete file.
        file.close();
        // Without --nofork the daemon would leave this process and kill() would miss it.
        // --print-address makes it write its address as one line to standard output.
        m_daemon.start(daemon, {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address"});
        // Output can arrive in parts, so this goes on until a whole line is there. It gives up
        // after 30 seconds without new output or when the daemon ends; with nothing printed the
        // address is then empty.
        while (m_daemon.waitForReadyRead(30000) && !m_daemon.canReadLine()) {
        }
        return QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    // Waits for the end, so the daemon is gone before its folder is removed. If none was started,
    // both calls do nothing.
    ~PrivateSessionBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

private:
    QProcess m_daemon;
};

// The desktop's file manager: tells each call it receives.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public slots:
    // Exported slots become D-Bus methods, so the names and argument types of these two must match
    // what the caller sends. The second argument is part of the interface but plays no role here.
    // Reporting by signal lets a spy wait for the call.
    void ShowItems(const QStringList& urls, const QString&) { emit called("ShowItems " + urls.join(",")); }
    void ShowFolders(const QStringList& urls, const QString&) { emit called("ShowFolders " + urls.join(",")); }

signals:
    void called(const QString& call);
};

// "my scenes" with "chair.mivoScene" in it, and the URLs the file manager is given for both.
struct sScenesFolder
{
    QString folder;
    QString file;
    QString folderUrl;
    QString fileUrl;
};

// Fills a reference instead of returning a value, because the assertions need a void function.
// Callers must check for a fatal failure themselves, or they would go on with empty paths.
void MakeScenesFolder(const QTemporaryDir& temporary, sScenesFolder& scenes)
{
    ASSERT_TRUE(temporary.isValid());
    scenes.folder = temporary.filePath("my scenes");
    ASSERT_TRUE(QDir().mkpath(scenes.folder));
    scenes.file = scenes.folder + "/chair.mivoScene";
    // Opening for writing creates the empty file, and the temporary closes it at once.
    QFile(scenes.file).open(QIODevice::WriteOnly);
    // Fully encoded, as in the recorders, so that the strings compare equal: the space in "my
    // scenes" becomes %20.
    scenes.folderUrl = QUrl::fromLocalFile(scenes.folder).toString(QUrl::FullyEncoded);
    scenes.fileUrl = QUrl::fromLocalFile(scenes.file).toString(QUrl::FullyEncoded);
}

} // namespace

TEST(RevealPath, AsksTheFileManagerThenFallsBackToTheFolder)
{
    QTemporaryDir temporary;
    sScenesFolder scenes;
    ASSERT_NO_FATAL_FAILURE(MakeScenesFolder(temporary, scenes));
    const auto& [folder, file, folderUrl, fileUrl] = scenes;
    // Checks the expected values themselves, since the rows below are built from them.
    ASSERT_TRUE(folderUrl.startsWith("file:///") && folderUrl.endsWith("my%20scenes"));

    // The calls are listed in order. Without a file manager the refused request comes first, then
    // the opening of a folder: the parent for a file, the folder itself for a folder. A missing
    // path is treated as a file, so it goes to ShowItems.
    struct Row
    {
        const char* name;
        QString path;
        bool fileManagerPresent;
        QStringList calls;
    };
    // clang-format off
    const Row rows[] = {
        {"fileIsSelected", file, true, {"ShowItems " + fileUrl}},
        {"folderIsOpened", folder, true, {"ShowFolders " + folderUrl}},
        {"missingFileIsSelected", folder + "/gone.png", true,
         {"ShowItems " + QUrl::fromLocalFile(folder + "/gone.png").toString(QUrl::FullyEncoded)}},
        {"fileWithoutFileManager", file, false, {"ShowItems " + fileUrl, "open " + folderUrl}},
        {"folderWithoutFileManager", folder, false, {"ShowFolders " + folderUrl, "open " + folderUrl}},
        {"emptyPathDoesNothing", "", true, {}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new recorder for each row starts with an empty list, and the old one is gone before it
        // installs its actions.
        RevealRecorder recorder(row.fileManagerPresent);
        RevealPath(row.path);
        EXPECT_EQ(recorder.calls, row.calls);
    }
}

// The file manager is reached through the module beside the test program, as the program reaches it.
TEST(RevealPath, TheModuleCallsTheFileManagerOnTheSessionBus)
{
    QTemporaryDir temporary;
    sScenesFolder scenes;
    ASSERT_NO_FATAL_FAILURE(MakeScenesFolder(temporary, scenes));
    const auto& [folder, file, folderUrl, fileUrl] = scenes;

    // Declared after the temporary folder, so the daemon is stopped before the folder with its
    // socket is deleted.
    PrivateSessionBus bus;
    const QString address = bus.Start(temporary.path());
    if (address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon to start a session bus with";
    // Read when the module first connects to the session bus, at the first reveal.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    // Declared before the guard below, so the action that refers to this list is removed before
    // the list is destroyed.
    QStringList opened;
    // The null first action leaves the real file manager call in place; only the opening of
    // folders is recorded.
    Detail::SetRevealPathActions(nullptr, [&opened](const QUrl& url) {
        opened.append(url.toString(QUrl::FullyEncoded));
        return true;
    });
    // Also when an assertion ends the test early: the next tests must not reach this bus or this list.
    const auto restore = qScopeGuard([] {
        Detail::SetRevealPathActions(nullptr, nullptr);
        // The name must be the one given to connectToBus() below.
        QDBusConnection::disconnectFromBus("fileManager");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    });

    SCOPED_TRACE("noFileManagerOnTheBus");
    // Nobody owns the file manager's name on the bus yet, so the call fails and the file's folder
    // is opened.
    RevealPath(file);
    EXPECT_EQ(opened, QStringList{folderUrl});

    FakeFileManager fileManager;
    QSignalSpy calls(&fileManager, &FakeFileManager::called);
    // A connection of its own under a separate name, so the fake is another client on the same
    // bus.
    QDBusConnection connection = QDBusConnection::connectToBus(address, "fileManager");
    // The object is registered before the service name, so a caller that finds the name also finds
    // the object.
    ASSERT_TRUE(connection.registerObject("/org/freedesktop/FileManager1", &fileManager,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerService("org.freedesktop.FileManager1"));
    SCOPED_TRACE("fileManagerOnTheBus");
    RevealPath(file);
    RevealPath(folder);
    // Calls reach the fake through this thread's event loop, which wait() runs. A round with no
    // call for 30 seconds ends the loop, and the size check then fails.
    while (calls.size() < 2 && calls.wait(30000)) {
    }
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(0).at(0).toString(), "ShowItems " + fileUrl);
    EXPECT_EQ(calls.at(1).at(0).toString(), "ShowFolders " + folderUrl);
    // Still the one entry from before the fake appeared, so neither later reveal fell back to
    // opening a folder.
    EXPECT_EQ(opened.size(), 1);
}

#include "RevealPathTest.moc"
