/*
 * Checks the helpers that turn separators, join and shorten paths, tell Windows paths from Unix
 * ones and find files that have moved. The joining, shortening and voting tests work on made-up
 * strings and need no files. The searching and simplifying tests build real files in a temporary
 * folder, because their results depend on what exists. Paths stored with backslashes must work
 * here too, so they turn up in several tables.
 */
#include "PathUtils.h"

#include "LooksLikeWindowsPath.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One case for the joining, shortening and searching tests; base is the folder the path is taken
// against.
struct Row
{
    const char* name;
    QString base;
    QString path;
    QString expected;
};

// Creates an empty file along with its missing parent folders. The assertions need a void
// function, and a failing one leaves only this helper, not the test that called it.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(PathUtils, ForceNativeSeparatorsOnlyTurnsSlashes)
{
    EXPECT_EQ(ForceNativeSeparators("C:/a\\b/c"), "C:\\a\\b\\c");
    EXPECT_EQ(ForceNativeSeparators(""), "");
}

TEST(PathUtils, BuildFullPathJoinsWithoutCleaning)
{
    // Only relative paths are joined, and their backslashes become slashes. Absolute and resource
    // paths come back as they are, and an empty path stays empty instead of turning into the base
    // folder. With an empty base no leading slash is added, since that would make the path
    // absolute.
    const Row rows[] = {
        {"relative", "/home/u/scenes", "tex/a.png", "/home/u/scenes/tex/a.png"},
        {"storedWithBackslashes", "/home/u/scenes", "tex\\a.png", "/home/u/scenes/tex/a.png"},
        {"dotsKept", "/home/u/scenes", "../tex/./a.png", "/home/u/scenes/../tex/./a.png"},
        {"absolute", "/home/u/scenes", "/opt/a.png", "/opt/a.png"},
        {"emptyPath", "/home/u/scenes", "", ""},
        {"emptyBase", "", "tex\\a.png", "tex/a.png"},
        {"resource", "/home/u/scenes", ":/materials/x", ":/materials/x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BuildFullPath(row.base, row.path), row.expected);
    }
}

TEST(PathUtils, GetRelativePathKeepsWhatLiesOutside)
{
    // A path outside the base stays absolute: /home/u/other/a.png does not become ../other/a.png.
    // An empty base has no inside, so the path is kept whole.
    const Row rows[] = {
        {"inside", "/home/u/scenes", "/home/u/scenes/tex/a.png", "tex/a.png"},
        {"insideStoredWithBackslashes", "/home/u/scenes", "\\home\\u\\scenes\\tex\\a.png", "tex/a.png"},
        {"outside", "/home/u/scenes", "/home/u/other/a.png", "/home/u/other/a.png"},
        {"resource", "/home/u/scenes", ":/x.png", ":/x.png"},
        {"emptyBase", "", "/home/u/other/a.png", "/home/u/other/a.png"},
        {"emptyPath", "/home/u/scenes", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetRelativePath(row.base, row.path), row.expected);
    }
}

TEST(PathUtils, LooksLikeWindowsPathVotes)
{
    // A tie counts as Windows, so "" and "file.png", which hold no sign either way, are expected
    // to be true. A drive letter wins even when followed by a slash.
    struct VoteRow
    {
        const char* name;
        QString text;
        bool windows;
    };
    // clang-format off
    const VoteRow rows[] = {
        {"driveWithBackslash", "C:\\scenes", true},
        {"driveWithSlash", "C:/scenes", true},
        {"share", "\\\\server\\share", true},
        {"emptyIsATie", "", true},
        {"bareNameIsATie", "file.png", true},
        {"rootedUnixPath", "/home/u", false},
        {"relativeUnixPath", "relative/path", false},
    };
    // clang-format on
    for (const VoteRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Detail::LooksLikeWindowsPath(row.text), row.windows);
    }
}

TEST(PathUtils, TryToFindFileLooksBesideTheDocument)
{
    // Removes the folder and its files when the test ends.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString base = folder.filePath("scenes");
    Touch(base + "/tex.png");
    Touch(base + "/maps/wood.png");
    // Found files come back with links resolved. The temporary folder may itself be reached
    // through a link, so the expected paths start from the canonical base.
    const QString canonicalBase = QFileInfo(base).canonicalFilePath();

    // A path that leads nowhere is tried again by its bare name beside the document:
    // D:\old\place\tex.png is missing, but tex.png lies in the base folder. When that fails as
    // well, the result is empty.
    const Row rows[] = {
        {"foundWhereItPoints", base, "maps/wood.png", canonicalBase + "/maps/wood.png"},
        {"foundByNameFromWindows", base, "D:\\old\\place\\tex.png", canonicalBase + "/tex.png"},
        {"foundByNameFromLinux", base, "/old/place/tex.png", canonicalBase + "/tex.png"},
        {"cleanedOnTheWay", base, "maps/../tex.png", canonicalBase + "/tex.png"},
        {"nowhere", base, "/old/place/lost.png", ""},
        {"emptyPath", base, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TryToFindFilePessimistic(row.path, row.base), row.expected);
    }

    // The optimistic search finds the same files but answers a failure with the path itself,
    // joined to the base if relative. That result has base, not canonicalBase, in front, as a
    // missing file can't be resolved. Only an empty path gives an empty result.
    EXPECT_EQ(TryToFindFileOptimistic("/old/place/tex.png", base), canonicalBase + "/tex.png");
    EXPECT_EQ(TryToFindFileOptimistic("/old/place/lost.png", base), "/old/place/lost.png");
    EXPECT_EQ(TryToFindFileOptimistic("lost\\lost.png", base), base + "/lost/lost.png");
    EXPECT_EQ(TryToFindFileOptimistic("", base), "");
}

TEST(PathUtils, SimplifyFilenameResolvesOnlyWhatExists)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Touch(folder.filePath("real/a.png"));
    // "link" now leads to the folder "real", so a.png can be reached by two names.
    ASSERT_TRUE(QFile::link(folder.filePath("real"), folder.filePath("link")));
    const QString canonical = QFileInfo(folder.filePath("real/a.png")).canonicalFilePath();

    struct SimplifyRow
    {
        const char* name;
        QString path;
        QString expected;
    };
    // An existing file gets its canonical path. For a missing one nothing is changed, so even the
    // ".." in "link/../b.png" stays.
    const SimplifyRow rows[] = {
        {"throughLinkAndDots", folder.filePath("link/../real/./a.png"), canonical},
        {"throughLink", folder.filePath("link/a.png"), canonical},
        {"missing", folder.filePath("link/../b.png"), folder.filePath("link/../b.png")},
        {"empty", "", ""},
    };
    for (const SimplifyRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SimplifyFilename(row.path), row.expected);
    }
}
