/*
 * Checks ReadAllFile on paths of the form archive[entry], where the bracketed part names an entry
 * of a zip file. The tests write small archives into a temporary folder, some with header fields
 * overwritten or the tail cut off, then compare the bytes read and, in most of them, the number of
 * Qt warnings logged. An archive that exists but cannot be read gives an empty array and one
 * warning, while a missing archive or entry gives an empty array silently. Exceeding a byte limit
 * is the one case here that is expected to throw.
 */
#include "FileUtils.h"

#include "Exceptions.h"
#include "QtPrinters.h"
#include "ZipBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtGui/private/qzipwriter_p.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace {

// The file is closed, and so flushed, when the function returns, and an existing file is truncated
// first. A failed ASSERT leaves only this helper: the test is marked failed but its caller carries
// on.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

// Repeats the bytes 0 to 6, so the data compresses well and a shifted or shortened result differs
// from it.
QByteArray Texture()
{
    QByteArray data;
    for (int i = 0; i < 3000; ++i)
        data.append(char(i % 7));
    return data;
}

// Counts the warnings logged while it lives.
class WarningCounter
{
public:
    // A Qt message handler is a plain function without an object, so the count has to be static.
    // Each new counter resets it, so two of them must not overlap.
    WarningCounter()
    {
        s_count = 0;
        m_previous = qInstallMessageHandler(Count);
    }
    ~WarningCounter() { qInstallMessageHandler(m_previous); }
    int Warnings() const { return s_count; }

private:
    // Messages are not passed on to the previous handler, so nothing is printed through it while a
    // counter lives. Other severities are dropped without being counted.
    static void Count(QtMsgType type, const QMessageLogContext&, const QString&)
    {
        if (type == QtWarningMsg)
            ++s_count;
    }
    static int s_count;
    QtMessageHandler m_previous = nullptr;
};
int WarningCounter::s_count = 0;

// Offsets of the fields patched below, for an archive of one entry as QZipWriter writes it: the local header
// at 0, then the data, the central directory and its end record (22 bytes, no comment).
namespace Zip {
// Each offset counts from the start of its own record. Those of the local header are also
// positions in the file, as that record is at 0; the others need Central() or End() added.
constexpr int LocalFlags = 6, LocalCrc = 14, LocalCompressedSize = 18, LocalSize = 22;
constexpr int CentralFlags = 8, CentralCrc = 16, CentralCompressedSize = 20, CentralSize = 24, CentralNameLength = 28,
              CentralLocalOffset = 42;
constexpr int EndEntryCount = 10, EndDirectorySize = 12, EndDirectoryOffset = 16;
} // namespace Zip

// Edits the referenced array in place and finds the records anew from its current bytes on every
// call.
struct Patcher
{
    QByteArray& zip;
    int End() const { return zip.size() - 22; }
    // Follows the offset stored in the end record, so it must be called before that field is
    // patched.
    int Central() const { return int(qFromLittleEndian<quint32>(zip.constData() + End() + Zip::EndDirectoryOffset)); }
    void Set32(int offset, quint32 value) { SetBytes(offset, value, 4); }
    void Set16(int offset, quint16 value) { SetBytes(offset, value, 2); }
    // Writes the low byte first, as zip does: 0x0801 in two bytes becomes 01 08. Past the end of
    // the array the assertion returns before anything is written.
    void SetBytes(int offset, quint32 value, int byteCount)
    {
        ASSERT_LE(offset + byteCount, zip.size());
        for (int i = 0; i < byteCount; ++i)
            zip[offset + i] = char(value >> (8 * i));
    }
    quint32 Get32(int offset) const { return qFromLittleEndian<quint32>(zip.constData() + offset); }
    // Local header and central directory agree, so libzip's consistency check does not give the game away.
    void SetBoth32(int localOffset, int centralOffset, quint32 value)
    {
        const int central = Central();
        Set32(localOffset, value);
        Set32(central + centralOffset, value);
    }
};

} // namespace

TEST(ArchiveEntryRead, EntriesAreFoundByExactName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pack = folder.filePath("pack.zip");
    const QByteArray notes = "stored as is";
    WriteFile(pack, ZipBytes({{"maps/wood.png", Texture(), QZipWriter::AlwaysCompress},
                              {"notes.txt", notes, QZipWriter::NeverCompress}}));
    // Begins with the signature of a local header but has no central directory, so it cannot be
    // opened as an archive.
    WriteFile(folder.filePath("damaged.zip"), "PK\x03\x04 but nothing else");
    WriteFile(folder.filePath("photo"), "");
    // This file bears the very name that is read below, yet the path must be taken as entry "1" of
    // the archive "photo". That one is empty, so the expected result is no data and one warning.
    WriteFile(folder.filePath("photo[1]"), "a plain file");
    WriteFile(folder.filePath("odd[1][2]"), "read as a plain file");

    struct Row
    {
        const char* name;
        QString path;
        QByteArray expected;
        int warnings;
    };
    const Row rows[] = {
        {"deflatedEntryWithBackslashes", pack + "[maps\\wood.png]", Texture(), 0},
        {"deflatedEntryWithSlashes", pack + "[maps/wood.png]", Texture(), 0},
        {"storedEntry", pack + "[notes.txt]", notes, 0},
        {"namesMatchCaseSensitively", pack + "[Maps/wood.png]", "", 0},
        {"missingEntry", pack + "[missing.png]", "", 0},
        {"emptyEntryName", pack + "[]", "", 0},
        {"missingArchive", folder.filePath("none.zip") + "[maps/wood.png]", "", 0},
        {"damagedArchive", folder.filePath("damaged.zip") + "[maps/wood.png]", "", 1},
        {"folderAsArchive", folder.path() + "[maps/wood.png]", "", 1},
        {"emptyFileAsArchive", folder.filePath("photo") + "[1]", "", 1},
        {"twoOpeningBracketsMeanAPlainFile", folder.filePath("odd[1][2]"), "read as a plain file", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so warnings of one row do not count towards the next.
        WarningCounter counter;
        QByteArray data;
        // An exception would leave data empty, which is just what many rows expect, so the absence
        // of one is checked separately.
        EXPECT_NO_THROW(data = ReadAllFile(row.path));
        EXPECT_EQ(data, row.expected);
        EXPECT_EQ(counter.Warnings(), row.warnings);
    }
}

TEST(ArchiveEntryRead, PathStartingWithBracketIsAPlainFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WriteFile(folder.filePath("[plain]"), "plain");
    // The bracket must be the first character of the whole path, which takes a relative path and
    // thus a change of the current directory. It is restored before the comparison and before the
    // temporary folder is deleted.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    QByteArray data;
    EXPECT_NO_THROW(data = ReadAllFile("[plain]"));
    QDir::setCurrent(previous);
    EXPECT_EQ(data, "plain");
}

TEST(ArchiveEntryRead, HostileArchivesReadAsEmpty)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // 1 MiB of zeros deflates to about a kilobyte.
    const QByteArray zeros(1 << 20, '\0');
    const QByteArray original = ZipBytes({{"bomb.bin", zeros, QZipWriter::AlwaysCompress}});
    const QString fifo = folder.filePath("fifo.zip");
    // Opening a fifo for reading normally blocks until a writer appears, and none ever does here.
    // A read that did so would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Row
    {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*patch)(Patcher&);
        QByteArray expected;
    };
    // Most rows break a single fact. The size 0x40000001 is 1 GiB plus one byte, and 2 << 20 is
    // twice the true 1 << 20. The value 0x7fff0000 lies far beyond an archive of about a kilobyte
    // yet still fits a signed 32-bit integer.
    const Row rows[] = {
        {"untouched", [](Patcher&) {}, zeros},
        {"declaresMoreThanOneGiB", [](Patcher& p) { p.SetBoth32(Zip::LocalSize, Zip::CentralSize, 0x40000001); }, ""},
        {"streamLongerThanDeclared", [](Patcher& p) { p.SetBoth32(Zip::LocalSize, Zip::CentralSize, 1000); }, ""},
        {"streamShorterThanDeclared", [](Patcher& p) { p.SetBoth32(Zip::LocalSize, Zip::CentralSize, 2 << 20); }, ""},
        {"checksumMismatch",
         [](Patcher& p) { p.SetBoth32(Zip::LocalCrc, Zip::CentralCrc, p.Get32(Zip::LocalCrc) ^ 1); }, ""},
        {"compressedSizePastTheEnd",
         [](Patcher& p) { p.SetBoth32(Zip::LocalCompressedSize, Zip::CentralCompressedSize, 0x7fff0000); }, ""},
        {"localHeaderPastTheEnd", [](Patcher& p) { p.Set32(p.Central() + Zip::CentralLocalOffset, 0x7fff0000); }, ""},
        {"nameLengthPastTheEnd", [](Patcher& p) { p.Set16(p.Central() + Zip::CentralNameLength, 0xffff); }, ""},
        {"directoryPastTheEnd", [](Patcher& p) { p.Set32(p.End() + Zip::EndDirectoryOffset, 0x7fff0000); }, ""},
        {"directorySizePastTheEnd", [](Patcher& p) { p.Set32(p.End() + Zip::EndDirectorySize, 0x7fff0000); }, ""},
        {"entryCountPastTheEnd", [](Patcher& p) { p.Set16(p.End() + Zip::EndEntryCount, 0xffff); }, ""},
        {"encryptedEntry",
         [](Patcher& p) {
             // Bit 0 marks the entry as encrypted and bit 11 its name as UTF-8. The data itself
             // stays unencrypted.
             p.Set16(Zip::LocalFlags, 0x0801);
             p.Set16(p.Central() + Zip::CentralFlags, 0x0801);
         },
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The copy shares its bytes with the original until the first write detaches it, so every
        // row starts from the intact archive.
        QByteArray zip = original;
        Patcher patcher{zip};
        row.patch(patcher);
        // A file of its own for every row keeps an archive opened for an earlier row from
        // answering for this one.
        const QString path = folder.filePath(QString("%1.zip").arg(row.name));
        WriteFile(path, zip);

        WarningCounter counter;
        QByteArray data;
        EXPECT_NO_THROW(data = ReadAllFile(path + "[bomb.bin]"));
        EXPECT_EQ(data, row.expected);
        // Only the untouched row expects data, and it must be silent; all the others must warn
        // exactly once.
        EXPECT_EQ(counter.Warnings(), row.expected.isEmpty() ? 1 : 0);
    }

    SCOPED_TRACE("fifoAsArchive");
    WarningCounter counter;
    EXPECT_EQ(ReadAllFile(fifo + "[bomb.bin]"), QByteArray());
    EXPECT_EQ(counter.Warnings(), 1);
}

TEST(ArchiveEntryRead, EveryTruncationReadsAsEmpty)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray zip = ZipBytes({{"a.txt", "first entry", QZipWriter::NeverCompress},
                                     {"b.bin", Texture(), QZipWriter::AlwaysCompress}});
    // Covers lengths from 0 to one byte short of the whole. Each cut loses at least part of the
    // end record, so even an archive whose entries are complete must be refused.
    for (int length = 0; length < zip.size(); ++length) {
        SCOPED_TRACE(length);
        const QString path = folder.filePath(QString("cut%1.zip").arg(length));
        WriteFile(path, zip.left(length));
        WarningCounter counter;
        EXPECT_EQ(ReadAllFile(path + "[b.bin]"), QByteArray());
        EXPECT_EQ(counter.Warnings(), 1);
    }
}

TEST(ArchiveEntryRead, ChangedArchiveIsReadAfresh)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pack = folder.filePath("pack.zip");
    // Same length, so the archives differ in content only.
    const QByteArray first = ZipBytes({{"a.txt", "first", QZipWriter::NeverCompress}});
    const QByteArray second = ZipBytes({{"a.txt", "other", QZipWriter::NeverCompress}});
    const QByteArray third = ZipBytes({{"a.txt", "third", QZipWriter::NeverCompress}});
    ASSERT_EQ(first.size(), second.size());
    // Two writes in a row may fall within one tick of the file-system clock; real edits are further apart.
    const auto setModified = [](const QString& path, time_t seconds) {
        // The first value is the access time, the second the modification time.
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };

    WriteFile(pack, first);
    setModified(pack, 1000000);
    EXPECT_EQ(ReadAllFile(pack + "[a.txt]"), QByteArray("first"));

    // Rewriting in place keeps the inode and the length, so a reader that holds on to the archive
    // has to notice the changed time.
    WriteFile(pack, second);
    setModified(pack, 1000001);
    EXPECT_EQ(ReadAllFile(pack + "[a.txt]"), QByteArray("other"));

    // A new file in its place is a new inode, whatever its times.
    WriteFile(pack + ".new", third);
    // Same modification time and length as the file it replaces, which leaves the inode to tell
    // them apart.
    setModified(pack + ".new", 1000001);
    ASSERT_EQ(::rename(QFile::encodeName(pack + ".new").constData(), QFile::encodeName(pack).constData()), 0);
    EXPECT_EQ(ReadAllFile(pack + "[a.txt]"), QByteArray("third"));

    // An archive still held open must not go on serving entries once its path is gone.
    ASSERT_TRUE(QFile::remove(pack));
    EXPECT_EQ(ReadAllFile(pack + "[a.txt]"), QByteArray());
}

TEST(ArchiveEntryRead, ThreadsReadTheSameArchivesAtOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    constexpr int EntryCount = 50;
    const QString packs[] = {folder.filePath("one.zip"), folder.filePath("two.zip")};
    for (const QString& pack : packs) {
        std::vector<sZipEntry> entries;
        for (int i = 0; i < EntryCount; ++i) {
            // The content includes the archive's path, so an entry of the same name taken from the
            // other archive shows up as wrong.
            const QByteArray data = (pack + QString::number(i)).toUtf8();
            entries.push_back({QString("e%1").arg(i), data, QZipWriter::AlwaysCompress});
        }
        WriteFile(pack, ZipBytes(entries));
    }

    // Alternating archives keep replacing the one that is kept open.
    std::atomic<int> wrongCount{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The loop variable t is copied because it changes while the thread runs. The rest is
        // captured by reference, which holds because the threads are joined before those objects
        // go.
        threads.emplace_back([&, t] {
            for (int i = 0; i < EntryCount; ++i) {
                // Thread 0 reads one, two, one and so on, while thread 1 starts with two.
                // Neighbouring threads thus want different archives at the same step.
                const QString& pack = packs[(i + t) % 2];
                if (ReadAllFile(pack + QString("[e%1]").arg(i)) != (pack + QString::number(i)).toUtf8())
                    ++wrongCount;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrongCount, 0);
}

TEST(ArchiveEntryRead, ByteLimitRefusesPlainFilesAndEntriesBeyondIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString plain = folder.filePath("plain.bin");
    WriteFile(plain, QByteArray(11, 'x'));
    const QString pack = folder.filePath("pack.zip");
    WriteFile(pack, ZipBytes({{"ten.bin", QByteArray(10, 'x'), QZipWriter::AlwaysCompress},
                              {"eleven.bin", QByteArray(11, 'x'), QZipWriter::AlwaysCompress}}));
    const struct
    {
        const char* name;
        QString path;
        // The largest size accepted, counted in unpacked bytes: eleven.bin is refused at 10 while
        // ten.bin passes. With -1 there is no limit.
        qint64 limit;
        QString error; // "" when it reads
    } rows[] = {
        {"PlainAtTheLimit", plain, 11, ""},
        {"PlainBeyond", plain, 10, "File is too large"},
        {"EntryAtTheLimit", pack + "[ten.bin]", 10, ""},
        {"EntryBeyond", pack + "[eleven.bin]", 10, "File is too large"},
        {"MissingEntryReadsEmpty", pack + "[none.bin]", 0, ""},
        {"NoLimit", pack + "[eleven.bin]", -1, ""},
    };
    WarningCounter warnings;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            ReadAllFile(row.path, row.limit);
            // Reached only when nothing was thrown, so a row that expects a refusal fails here. An
            // unexpected refusal fails in the handler, since the text is compared in full.
            EXPECT_EQ(row.error, "");
        } catch (const FileException& exception) {
            EXPECT_EQ(exception.GetErrorText(), row.error + "\nFile: " + row.path);
        }
    }
    // A refusal by size is no damage to warn about.
    EXPECT_EQ(warnings.Warnings(), 0);
}

// An empty libzip.so.4 first on the library path stands for a library that cannot be loaded. The dynamic loader
// reads that path when a process starts, so the read runs in a child process that inherits it.
TEST(ArchiveEntryReadDeathTest, WithoutLibzipEntriesAreUnreadableWithAWarning)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pack = folder.filePath("pack.zip");
    WriteFile(pack, ZipBytes({{"notes.txt", "stored as is", QZipWriter::NeverCompress}}));
    WriteFile(folder.filePath("libzip.so.4"), "");
    // Kept apart from the value because qgetenv returns an empty array both for an unset variable
    // and for an empty one.
    const bool hadLibraryPath = qEnvironmentVariableIsSet("LD_LIBRARY_PATH");
    const QByteArray libraryPath = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", QFile::encodeName(folder.path()) + (hadLibraryPath ? ':' + libraryPath : ""));

    // This style starts the test program afresh, so the loader sees the changed path. A mere fork
    // would keep the libraries and search path of the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reruns this test from its start in a folder of its own, removed before it exits.
    EXPECT_EXIT(
        {
            const bool unread = ReadAllFile(pack + "[notes.txt]").isEmpty();
            folder.remove();
            std::_Exit(unread ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Can't read 'notes.txt' from the archive .*pack.zip: libzip cannot be loaded");

    // Only the child exits inside EXPECT_EXIT; the parent gets here and restores the environment
    // for later tests.
    if (hadLibraryPath)
        qputenv("LD_LIBRARY_PATH", libraryPath);
    else
        qunsetenv("LD_LIBRARY_PATH");
}
