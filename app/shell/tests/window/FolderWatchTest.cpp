/*
 * Makes real file changes in temporary folders and checks that the watch records them in order,
 * that a wait gives up at its deadline, and that a missing folder yields an invalid watch.
 */
#include "FolderWatch.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Leaving the scope closes the file, which gives the close-write event the tests expect. A failed
// open ends this helper alone, not the calling test.
void WriteFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
}

} // namespace

TEST(FolderWatch, RecordsAReplacementByRenameInOrder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WriteFile(folder.filePath("a"));
    WriteFile(folder.filePath("b"));
    // Starts after "a" and "b" are written, so their creation stays out of the expected list.
    FolderWatch watch(folder.path());
    ASSERT_TRUE(watch.IsValid());

    WriteFile(folder.filePath("a~tmp"));
    ASSERT_EQ(std::rename(QFile::encodeName(folder.filePath("a~tmp")), QFile::encodeName(folder.filePath("a"))), 0);
    ASSERT_TRUE(QFile::remove(folder.filePath("b")));

    EXPECT_TRUE(watch.WaitUntil([](const std::vector<sFolderEvent>& events) { return events.size() >= 5; }, 60000));
    const std::vector<sFolderEvent> expected = {{"a~tmp", FolderEventCreated},
                                                {"a~tmp", FolderEventCloseWrite},
                                                {"a~tmp", FolderEventMovedFrom},
                                                {"a", FolderEventMovedTo},
                                                {"b", FolderEventDeleted}};
    EXPECT_EQ(watch.Events(), expected);
    EXPECT_TRUE(watch.Saw("a", FolderEventMovedTo));
    // Renaming over an existing "a" shows up as a move onto it, not as its deletion.
    EXPECT_FALSE(watch.Saw("a", FolderEventDeleted));
}

TEST(FolderWatch, APredicateNeverMetReturnsFalseAtTheDeadline)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    FolderWatch watch(folder.path());
    WriteFile(folder.filePath("a"));

    // One written file gives two events, created and close-write, so more than two never arrive.
    EXPECT_FALSE(watch.WaitUntil([](const std::vector<sFolderEvent>& events) { return events.size() > 2; }, 0));
    EXPECT_TRUE(watch.Saw("a", FolderEventCloseWrite)) << ::testing::PrintToString(watch.Events());
}

TEST(FolderWatch, AMissingFolderIsNotWatched)
{
    FolderWatch watch(QDir::temp().filePath("mivo-no-such-folder"));
    EXPECT_FALSE(watch.IsValid());
    // The predicate accepts anything, so false can come only from the invalid watch.
    EXPECT_FALSE(watch.WaitUntil([](const std::vector<sFolderEvent>&) { return true; }, 0));
}
