/*
 * Checks how the user's data folder is filled with the Materials and Templates folders and the
 * shipped templates, without replacing what the user already has. PrepareUserDataFolder is run on
 * a whole data folder, CopyFolder on small source trees. All trees lie in temporary folders, and
 * the helpers write and read their files. Copying works by whole templates: one that exists is
 * left alone, and one that fails halfway is removed.
 */
#include "UserDataFolder.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int PathLimitBytes = 4095;

void WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed assertion leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a comparison with real content fails for it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(UserDataFolder, PreparesMaterialsAndTemplatesAndKeepsWhatExists)
{
    QTemporaryDir root;
    const QString folder = root.filePath("data/Mivo");
    PrepareUserDataFolder(folder);
    EXPECT_TRUE(QFileInfo(folder + "/Materials").isDir());
    EXPECT_TRUE(QFileInfo(folder + "/Templates").isDir());

    WriteFile(folder + "/Materials/mine.mivoMaterial", "kept");
    PrepareUserDataFolder(folder);
    EXPECT_EQ(ReadFile(folder + "/Materials/mine.mivoMaterial"), "kept");
}

TEST(UserDataFolder, CopyFolderCopiesMissingTemplatesOnlyAndMakesThemWritable)
{
    QTemporaryDir root;
    const QString source = root.filePath("source");
    const QString destination = root.filePath("destination");
    WriteFile(source + "/Basic/index.html", "basic");
    WriteFile(source + "/Basic/images/logo.png", "logo");
    WriteFile(source + "/Gallery/index.html", "gallery");
    WriteFile(destination + "/Gallery/index.html", "the user's own");
    // The source file is read-only, so the write permission expected of its copy cannot simply
    // come from it.
    QFile::setPermissions(source + "/Basic/index.html", QFile::ReadOwner);

    // Skipping the template that already exists is no failure.
    EXPECT_TRUE(CopyFolder(destination, source));

    EXPECT_EQ(ReadFile(destination + "/Basic/index.html"), "basic");
    EXPECT_EQ(ReadFile(destination + "/Basic/images/logo.png"), "logo");
    EXPECT_EQ(ReadFile(destination + "/Gallery/index.html"), "the user's own");
    const QFile::Permissions ownerReadWrite = QFile::ReadOwner | QFile::WriteOwner;
    // The file's mode; the User flags repeat the owner's for the owner.
    const QFile::Permissions everyOwnerGroupOther = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The comparison is exact within the mask: the owner may read and write, and any execute,
    // group or other permission fails the test.
    EXPECT_EQ(QFile::permissions(destination + "/Basic/index.html") & everyOwnerGroupOther, ownerReadWrite);
    EXPECT_EQ(QFile::permissions(destination + "/Basic/images/logo.png") & everyOwnerGroupOther, ownerReadWrite);
}

TEST(UserDataFolder, CopyFolderOfAMissingSourceFails)
{
    QTemporaryDir root;
    // The destination exists, so the failure can only come from the source.
    EXPECT_FALSE(CopyFolder(root.path(), root.filePath("missing")));
}

// A failure deep inside a template removes the whole template copy, so the next start copies it again. The failure
// comes from the path length, which no file mode can give a test running as root: the destination lies so deep
// that a long file name fits the source's path but no longer the destination's.
TEST(UserDataFolder, CopyFolderRemovesATemplateThatFailedTwoLevelsDown)
{
    QTemporaryDir root;
    const QString source = root.filePath("source");
    const QString longName = QString(200, QLatin1Char('n')) + ".html";
    // In name order this folder comes before z-pages, where the copy fails, so the template then
    // has a finished file to be removed as well.
    WriteFile(source + "/Broken/a-images/logo.png", "logo");
    WriteFile(source + "/Broken/z-pages/" + longName, "page");
    WriteFile(source + "/Broken/index.html", "index");

    QString destination = root.filePath("destination");
    const int pagesLength = int(QStringLiteral("/Broken/z-pages/").size());
    // The long page ends up 10 bytes over the limit: 4095 - 16 - 205 + 10 = 3884 for the
    // destination, and 3884 + 16 + 205 = 4105 for the page's full path.
    const int wanted = PathLimitBytes - pagesLength - longName.size() + 10;
    // Each round adds a slash and at most 200 letters, which keeps every folder name short enough
    // by itself. The -1 accounts for the slash, so the last round ends exactly at the wanted
    // length.
    while (destination.size() < wanted)
        destination += QLatin1Char('/') + QString(qMin(200, wanted - destination.size() - 1), QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(destination));
    // The logo's path still has to fit: 3884 + 25 = 3909 bytes. Otherwise the copy would fail at
    // the first folder already and not at the long name.
    ASSERT_LE(destination.size() + QStringLiteral("/Broken/a-images/logo.png").size(), PathLimitBytes);

    EXPECT_FALSE(CopyFolder(destination, source));

    EXPECT_FALSE(QFileInfo::exists(destination + "/Broken"));
}

TEST(UserDataFolder, CopiesTheShippedTemplatesAndKeepsAFolderTheUserHas)
{
    QTemporaryDir root;
    const QString folder = root.filePath("data/Mivo");
    WriteFile(folder + "/Templates/progress/_template.html", "the user's own");

    PrepareUserDataFolder(folder);

    const QStringList shipped = {"mini-fullscreen", "mini-widget", "multiple-selection", "node-metadata", "progress",
                                 "round-progress",  "scene-tree",  "snapshot-buttons",   "snapshots"};
    // The user's own "progress" is part of this list. The expected names must stay in alphabetical
    // order, because entryList sorts them so.
    EXPECT_EQ(QDir(folder + "/Templates").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), shipped);
    // The list also proves that the template file exists; ReadFile alone would give the same empty
    // result for two files it cannot open.
    EXPECT_EQ(QDir(folder + "/Templates/mini-fullscreen").entryList(QDir::Files, QDir::Name),
              QStringList({"_preview.png", "_readme.txt", "_template.html"}));
    EXPECT_EQ(ReadFile(folder + "/Templates/mini-fullscreen/_template.html"),
              ReadFile(":/templates/mini-fullscreen/_template.html"));
    // The folder still holds the user's one file: a template that exists is not even completed
    // with shipped files.
    EXPECT_EQ(QDir(folder + "/Templates/progress").entryList(QDir::Files), QStringList{"_template.html"});
    EXPECT_EQ(ReadFile(folder + "/Templates/progress/_template.html"), "the user's own");
}
