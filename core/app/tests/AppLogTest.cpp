/*
 * Checks the log writer by its effects: the bytes that reach standard output, the lines of the log
 * file and the state of the folder around it. The fixture points TMPDIR at a folder below its own
 * temporary root before a log is made, and LogFolder and LogFile name the place where the log has
 * to appear. Tests with a table of rows call UseTemp again for each row, so that no row sees the
 * files of another. The file is read back through LinesWithoutTime, which checks the time prefix
 * and the ending of the last line on the way.
 */
#include "app/AppLog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unreadable file gives a marker instead of an empty array, so a comparison tells a missing
// file from an empty one. In LinesWithoutTime the marker has no line break, is taken for an
// unended last line and fails the check there.
QByteArray ContentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The file's lines with the time of their prefix checked and taken off.
std::vector<std::string> LinesWithoutTime(const QString& path)
{
    static const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d ");
    std::vector<std::string> lines;
    QList<QByteArray> rawLines = ContentOf(path).split('\n');
    // A text that ends in a line break splits into one empty piece more, "a\n" into "a" and "", so
    // taking the last piece off checks the ending and leaves the real lines.
    EXPECT_TRUE(rawLines.takeLast().isEmpty()) << "the last line is not ended";
    for (const QByteArray& raw : rawLines) {
        const QString line = QString::fromUtf8(raw);
        EXPECT_TRUE(time.match(line).hasMatch()) << line.toStdString();
        // Nine characters are the eight of the time and the blank after it. A line without that
        // prefix has already failed the expectation above and is cut all the same.
        lines.push_back(line.mid(9).toStdString());
    }
    return lines;
}

// Each test gets a temporary folder of its own through TMPDIR, and the old value back afterwards.
class AppLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_aOldTemp = qgetenv("TMPDIR");
        UseTemp("temp");
    }

    void TearDown() override { qputenv("TMPDIR", m_aOldTemp); }

    void UseTemp(const QString& name)
    {
        m_sTemp = m_root.path() + "/" + name;
        ASSERT_TRUE(QDir().mkpath(m_sTemp));
        qputenv("TMPDIR", QFile::encodeName(m_sTemp));
    }

    QString LogFolder() const { return m_sTemp + "/mivo-" + QString::number(::getuid()); }
    QString LogFile() const { return LogFolder() + "/mivo_log.txt"; }

    // What the call writes to standard output, caught at the descriptor.
    template <typename Call>
    QByteArray StandardOutputOf(Call call)
    {
        const QString capturePath = m_root.path() + "/stdout.txt";
        // Text still buffered in stdout would otherwise land in the capture file. The flush after
        // the call is the counterpart: it pushes the call's own text there before the descriptor
        // is put back.
        std::fflush(stdout);
        // The duplicate keeps the real output open while descriptor 1 points to the file, and is
        // what the second dup2 restores.
        const int saved = ::dup(STDOUT_FILENO);
        // O_TRUNC empties the file, because all captures of one test share this path.
        const int capture = ::open(QFile::encodeName(capturePath), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_TRUE(saved >= 0 && capture >= 0);
        ::dup2(capture, STDOUT_FILENO);
        ::close(capture);
        call();
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        return ContentOf(capturePath);
    }

    QTemporaryDir m_root;
    QByteArray m_aOldTemp;
    QString m_sTemp;
};

} // namespace

TEST_F(AppLogTest, ModeChoosesConsoleAndFile)
{
    struct sCase
    {
        const char* name;
        int mode;
        bool console;
        bool file;
    };
    const sCase cases[] = {
        {"nowhere", LoggingModeNowhere, false, false},
        {"file", LoggingModeFile, false, true},
        {"file and console", LoggingModeFileAndConsole, true, true},
        {"console", LoggingModeConsole, true, false},
        {"unknown mode", 7, false, false},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The row's index names the folder, "temp-0" for the first row, so the check for the log
        // folder below can't find one left by an earlier row.
        UseTemp(QString("temp-%1").arg(&row - cases));

        const QByteArray console = StandardOutputOf([&] {
            AppLog log(static_cast<eLoggingMode>(row.mode));
            // The placeholder shows that the text isn't used as a format, the check mark that it
            // survives the encoding, and the line break that one entry may span lines.
            log.WriteError("Can't read\n%1 ✓");
        });

        // The console gets the text as it was given, with no time or kind and one line break at
        // the end, while the file gets the prefix on both lines.
        EXPECT_EQ(console.toStdString(), row.console ? "Can't read\n%1 ✓\n" : "");
        EXPECT_EQ(QFileInfo::exists(LogFolder()), row.file);
        if (row.file) {
            const std::vector<std::string> expected = {"[ERROR]: Can't read", "[ERROR]: %1 ✓"};
            EXPECT_EQ(LinesWithoutTime(LogFile()), expected);
        }
    }
}

TEST_F(AppLogTest, EveryLineOfAnEntryCarriesThePrefixOfItsKind)
{
    using Writer = void (*)(AppLog&);
    struct sCase
    {
        const char* name;
        // A lambda without captures converts to this plain function pointer, so each row can pick
        // its own method and kind.
        Writer write;
        std::vector<std::string> lines;
    };
    // clang-format off
    const sCase cases[] = {
        {"warning with an empty line", [](AppLog& log) { log.WriteWarning("a\n\nb"); },
         {"[WARNING]: a", "[WARNING]: ", "[WARNING]: b"}},
        {"information", [](AppLog& log) { log.WriteInformation("Loading plugins"); }, {"[INFO]: Loading plugins"}},
        {"error with placeholders", [](AppLog& log) { log.WriteError("%1 of %2"); }, {"[ERROR]: %1 of %2"}},
        {"unknown kind", [](AppLog& log) { log.Write(static_cast<eLogType>(5), "odd"); }, {"[]: odd"}},
        {"empty text", [](AppLog& log) { log.WriteInformation(""); }, {"[INFO]: "}},
    };
    // clang-format on
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        UseTemp(QString("temp-%1").arg(&row - cases));
        AppLog log(LoggingModeFile);
        row.write(log);
        // The log is still alive here, so an entry has to be in the file once the write has
        // returned, not just after the destructor.
        EXPECT_EQ(LinesWithoutTime(LogFile()), row.lines);
    }
}

TEST_F(AppLogTest, EachRunStartsAFreshFileInAPrivateFolder)
{
    {
        // This log is gone before the second one starts, but its file stays in the same folder, so
        // the second has old content to get rid of.
        AppLog first(LoggingModeFile);
        first.WriteInformation("first run");
    }
    AppLog second(LoggingModeFile);
    second.WriteInformation("second run");
    // A second entry through the same log shows that the file is emptied once for the log and not
    // for every entry.
    second.WriteWarning("still the second run");

    const std::vector<std::string> expected = {"[INFO]: second run", "[WARNING]: still the second run"};
    EXPECT_EQ(LinesWithoutTime(LogFile()), expected);
    struct stat folder = {};
    ASSERT_EQ(::lstat(QFile::encodeName(LogFolder()), &folder), 0);
    // The mask keeps the set-user-ID, set-group-ID and sticky bits too, so 0700 also means that
    // none of them is set.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
}

TEST_F(AppLogTest, LinkInThePathWritesNothingAndTheNextEntryTriesAgain)
{
    using Plant = void (*)(const QString& folder, const QString& file, const QString& outside);
    struct sCase
    {
        const char* name;
        Plant plant; // what sits at the log's path at the first entry
        // The planted link, relative to the row's temporary folder; it is taken away before the
        // second entry.
        QString remove;
    };
    const QString uid = QString::number(::getuid());
    const sCase cases[] = {
        {"link at the folder",
         [](const QString& folder, const QString&, const QString& outside) {
             ASSERT_TRUE(QDir().mkpath(outside));
             ASSERT_TRUE(QFile::link(outside, folder));
         },
         "mivo-" + uid},
        {"link at the file",
         [](const QString& folder, const QString& file, const QString& outside) {
             ASSERT_TRUE(QDir().mkpath(outside));
             // The folder is a real one with the expected mode, so the link at the file is the
             // sole obstacle in this row.
             ASSERT_EQ(::mkdir(QFile::encodeName(folder), 0700), 0);
             // The target doesn't exist. A log that followed the link would create it, and the
             // folder outside would no longer be empty.
             ASSERT_TRUE(QFile::link(outside + "/victim.txt", file));
         },
         "mivo-" + uid + "/mivo_log.txt"},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        UseTemp(QString("temp-%1").arg(&row - cases));
        const QString outside = m_root.path() + QString("/outside-%1").arg(&row - cases);
        row.plant(LogFolder(), LogFile(), outside);

        AppLog log(LoggingModeFile);
        log.WriteInformation("lost");
        EXPECT_TRUE(QDir(outside).isEmpty()) << "written through the link";

        // Removes the link itself and not what it points to.
        ASSERT_TRUE(QFile::remove(m_sTemp + "/" + row.remove));
        // The same log object has to recover: one refused entry must not switch the file off for
        // good, and "lost" must not turn up later.
        log.WriteInformation("kept");
        const std::vector<std::string> expected = {"[INFO]: kept"};
        EXPECT_EQ(LinesWithoutTime(LogFile()), expected);
        EXPECT_TRUE(QDir(outside).isEmpty());
    }
}

TEST_F(AppLogTest, EntriesFromSeveralThreadsStayWhole)
{
    constexpr int ThreadCount = 4;
    constexpr int EntryCount = 200;
    {
        AppLog log(LoggingModeFile);
        std::vector<std::thread> threads;
        for (int thread = 0; thread < ThreadCount; ++thread) {
            threads.emplace_back([&log, thread] {
                for (int entry = 0; entry < EntryCount; ++entry) {
                    // Thread 2 writes "2.17" for its entry 17. No other entry has this id, so two
                    // equal neighbouring lines come from one entry.
                    const QString id = QString("%1.%2").arg(thread).arg(entry);
                    log.WriteInformation(id + "\n" + id);
                }
            });
        }
        // The threads use the log by reference, so they must end before it leaves the block.
        for (std::thread& thread : threads)
            thread.join();
    }

    const std::vector<std::string> lines = LinesWithoutTime(LogFile());
    // Four threads with 200 entries of two lines make 1600 lines; a lost entry shows here before
    // the pairs are compared.
    ASSERT_EQ(lines.size(), size_t(ThreadCount * EntryCount * 2));
    // The order between threads is left open. What counts is that no foreign line gets between the
    // two lines of an entry.
    for (size_t line = 0; line < lines.size(); line += 2)
        ASSERT_EQ(lines[line], lines[line + 1]) << "at line " << line;
}
