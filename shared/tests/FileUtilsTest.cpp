/*
 * Runs the whole-file read and save helpers on real files, with a new temporary folder for each
 * test. Errors are compared by the full text of the FileException, and after a failed save the
 * disk is checked too: the old content must be intact and nothing may be left beside it. Special
 * files and a lowered file-size limit produce the failures, so the code needs a POSIX system.
 */
#include "FileUtils.h"

#include "Exceptions.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// A failed ASSERT leaves only this helper, not the calling test, so the test goes on and fails at
// its later checks. The file is flushed and closed when the local object ends.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

// The marker keeps a file that can't be opened apart from an empty one, which reads as "".
QByteArray ContentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The text of the FileException the call throws, or nothing.
template <typename Call>
std::optional<QString> FileErrorOf(Call call)
{
    // An exception of another type passes through and fails the test, so a wrong type can't be
    // mistaken for "nothing thrown".
    try {
        call();
    } catch (const FileException& exception) {
        return exception.GetErrorText();
    }
    return std::nullopt;
}

// Lowers the file-size limit of this process while it lives, with SIGXFSZ ignored so that a write past the
// limit fails with EFBIG instead of killing the process. Works for root too.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, so anything else that writes a file meanwhile is cut
    // off too. Keep the object's scope down to the call under test.
    explicit FileSizeLimit(rlim_t limitBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        lowered.rlim_cur = limitBytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler. In the other order a write in between
        // could still hit the limit and end the process.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace

TEST(FileUtils, PlainFileIsReadWhole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end: 1 + 6 + 1 = 8 bytes.
    const QByteArray data("\0binary\xff", 8);
    WriteFile(folder.filePath("a.bin"), data);
    WriteFile(folder.filePath("empty.bin"), "");
    EXPECT_EQ(ReadAllFile(folder.filePath("a.bin")), data);
    EXPECT_EQ(ReadAllFile(folder.filePath("empty.bin")), QByteArray());
}

TEST(FileUtils, UnreadablePlainFilesThrowAtOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fifo = folder.filePath("fifo");
    // A blocking open of a FIFO for reading waits for a writer, and none comes here, so the read
    // helper would hang if it did not turn the path down first.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Sparse: takes no room on disk, and is refused before anything is read.
    const QString huge = folder.filePath("huge.bin");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 2 << 30 is 2147483648, one more than the largest 32-bit int. The qint64 cast keeps the
        // shift from overflowing.
        ASSERT_TRUE(file.resize(qint64(2) << 30));
    }

    struct Row
    {
        const char* name;
        QString path;
        QString error;
    };
    const Row rows[] = {
        {"missing", folder.filePath("missing.png"), "Can't open the file"},
        {"folder", folder.path(), "Can't open the file"},
        {"fifo", fifo, "Can't open the file"},
        {"device", "/dev/zero", "Can't open the file"},
        {"empty", "", "Can't open the file"},
        {"twoGiB", huge, "File is too large"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty optional is unequal to any text, so a call that throws nothing fails the row.
        EXPECT_EQ(FileErrorOf([&] { ReadAllFile(row.path); }), row.error + "\nFile: " + row.path);
    }
}

TEST(FileUtils, SaveNeedsTheFolderTrySaveCreatesIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("new/deeper/scene.bin");

    EXPECT_EQ(FileErrorOf([&] { SaveDataToFile(path, "data"); }), "Can't open the file\nFile: " + path);
    // The failed save must not leave even the first missing folder behind.
    EXPECT_FALSE(QFile::exists(folder.filePath("new")));

    EXPECT_NO_THROW(TrySaveDataToFile(path, "data"));
    EXPECT_EQ(ContentOf(path), "data");
}

TEST(FileUtils, SaveReplacesAnExistingFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("scene.bin");
    WriteFile(path, "a much longer old content");

    // The new content is shorter than the old, so a file overwritten without being cut would keep
    // the old tail.
    EXPECT_NO_THROW(SaveDataToFile(path, "new"));
    EXPECT_EQ(ContentOf(path), "new");
    EXPECT_NO_THROW(SaveDataToFile(path, ""));
    EXPECT_EQ(ContentOf(path), "");
}

TEST(FileUtils, SaveOntoAFolderThrowsAndKeepsIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("taken");
    ASSERT_TRUE(QDir(folder.path()).mkdir("taken"));
    EXPECT_EQ(FileErrorOf([&] { SaveDataToFile(path, "data"); }), "Can't open the file\nFile: " + path);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(FileUtils, FailedWriteKeepsTheOldFile)
{
    struct Row
    {
        const char* name;
        rlim_t limitBytes;
        int dataBytes;
    };
    const Row rows[] = {
        // Large data goes straight to the file and stops at the limit.
        {"failsPartWay", 64 << 10, 256 << 10},
        // Small data sits in Qt's buffer until the commit flushes it.
        {"failsOnCommit", 0, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath("scene.bin");
        QByteArray old;
        // 31 is odd, so i * 31 runs through all 256 byte values before repeating, zero bytes and
        // line breaks included.
        for (int i = 0; i < 1000; ++i)
            old.append(char(i * 31));
        WriteFile(path, old);

        // Declared outside the block so that the limit is already lifted when the result is
        // checked and failures are printed.
        std::optional<QString> error;
        {
            FileSizeLimit limit(row.limitBytes);
            error = FileErrorOf([&] { SaveDataToFile(path, QByteArray(row.dataBytes, 'n')); });
        }
        EXPECT_EQ(error, "Can't write the data\nFile: " + path);
        EXPECT_EQ(ContentOf(path), old);
        // Hidden files are listed too, so a temporary file left under a dotted name would also be
        // noticed.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"scene.bin"});
    }
}
