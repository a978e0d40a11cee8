#include "app/ResourcePaths.h"

#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates an empty file and its parent folders. NewOnly refuses to open a file that is already
// there, so existing content is never cut, and the check at the end accepts either case. The
// function has to return void because ASSERT_TRUE leaves with a plain return, which ends this
// helper but not its caller.
void EnsureFile(const QString& path)
{
    // mkpath also succeeds when the folder exists, so several files can share one parent.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath())) << path.toStdString();
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// GoogleTest makes a new fixture for each test, so each one gets its own folder, which
// QTemporaryDir deletes again with the fixture.
class ResourcePathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without its folder.
        ASSERT_TRUE(m_folder.isValid());
        for (const char* file :
             {"Library/Environments/Basic/Studio 3.exr", "Library/X.png", "Library/Metals/Gold.mivoMaterial"})
            EnsureFile(m_sResources + "/" + file);
    }

    // Joins the text without cleaning it, so a path such as Library/../Library/./a.png reaches the
    // tested method with its dots.
    QString Res(const QString& relative) const { return m_sResources + "/" + relative; }

    // A program folder of the test's own, as the application passes its folder: the build's is what it ships.
    QTemporaryDir m_folder;
    // Members are initialised in the order of declaration, and this order must stay: the folder
    // has to exist before its canonical path can be taken, and the path has to be known before
    // m_paths receives it. Resolving symbolic links here matters where the temporary folder is
    // reached through one, because the tests compare paths as text.
    const QString m_sResources = QFileInfo(m_folder.path()).canonicalFilePath();
    const ResourcePaths m_paths{m_sResources};
};

} // namespace

// A mivo path may have two or three slashes of either kind. The old material prefix is replaced by
// Library, so :/materials/Metals/Gold.mivoMaterial ends as Library/Metals/Gold.mivoMaterial in the
// folder, and a file URL becomes a local path with %20 decoded. What matches no form, such as the
// upper-case scheme, comes back unchanged.
TEST_F(ResourcePathsTest, GetFullResourcePathResolvesEveryResourceForm)
{
    // Backslashes are doubled in the literals, so six of them in a row are three in the path.
    const struct
    {
        const char* name;
        QString path;
        QString expected;
    } rows[] = {
        {"movedLibraryFile", "mivo:///Library/Textures/Environment/Studio 3.hdr",
         Res("Library/Environments/Basic/Studio 3.exr")},
        {"movedLibraryFileWithBackslashes", "mivo:///Library\\Textures\\Environment\\Studio 3.hdr",
         Res("Library/Environments/Basic/Studio 3.exr")},
        {"threeSlashes", "mivo:///Library/X.png", Res("Library/X.png")},
        {"twoSlashes", "mivo://Library/X.png", Res("Library/X.png")},
        {"threeBackslashes", "mivo:\\\\\\Library\\X.png", Res("Library/X.png")},
        {"twoBackslashes", "mivo:\\\\Library\\X.png", Res("Library/X.png")},
        {"oldMaterial", ":/materials/Metals/Gold.mivoMaterial", Res("Library/Metals/Gold.mivoMaterial")},
        {"oldMaterialWithBackslashes", ":\\materials\\Metals\\Gold.mivoMaterial",
         Res("Library/Metals/Gold.mivoMaterial")},
        {"libraryFileNotInTable", "mivo:///Library/Textures/Environment/Sunset.hdr",
         Res("Library/Textures/Environment/Sunset.hdr")},
        {"tableKeyIsCaseSensitive", "mivo:///Library/Textures/Environment/studio 3.hdr",
         Res("Library/Textures/Environment/studio 3.hdr")},
        {"fileUrl", "file:///home/u/My%20Scene/a.png", "/home/u/My Scene/a.png"},
        {"upperCaseScheme", "MIVO:///Library/X.png", "MIVO:///Library/X.png"},
        {"qtResource", ":/core.js", ":/core.js"},
        {"plainPath", "/home/u/a.png", "/home/u/a.png"},
        {"relativePath", "tex/a.png", "tex/a.png"},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        // The trace names the row in a failure message, and EXPECT_EQ lets the remaining rows run.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_paths.GetFullResourcePath(row.path), row.expected);
    }
    // The rows compare text only; this one path must also lead to the X.png that SetUp put on the
    // disk.
    EXPECT_TRUE(QFileInfo::exists(m_paths.GetFullResourcePath("mivo:\\\\Library\\X.png")));
}

// The sibling row adds a 2 to the folder's name: a bare prefix comparison would take it for a path
// inside, so the match has to end at a separator.
TEST_F(ResourcePathsTest, GetShortResourcePathShortensOnlyWhatLiesInside)
{
    const struct
    {
        const char* name;
        QString path;
        QString expected;
    } rows[] = {
        {"inside", Res("Library/a.png"), "mivo:///Library/a.png"},
        {"insideWithDots", Res("Library/../Library/./a.png"), "mivo:///Library/a.png"},
        {"siblingWithSamePrefix", m_sResources + "2/a.png", m_sResources + "2/a.png"},
        {"outside", "/home/u/a.png", "/home/u/a.png"},
        {"shortPath", "mivo:///Library/a.png", "mivo:///Library/a.png"},
        {"qtResource", ":/core.js", ":/core.js"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_paths.GetShortResourcePath(row.path), row.expected);
    }
}

// Read as a relative path, the short form would lie under the current folder. With that folder set
// to the resources it would seem to be inside them and could be shortened a second time.
TEST_F(ResourcePathsTest, ShortPathSurvivesAWorkingFolderInsideTheResources)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_sResources));
    const QString shortPath = m_paths.GetShortResourcePath("mivo:///Library/a.png");
    // The current folder belongs to the whole process, so it is put back before the expectation
    // and before the fixture deletes the folder.
    QDir::setCurrent(previous);
    EXPECT_EQ(shortPath, "mivo:///Library/a.png");
}

// The folder itself counts as internal, and so does a path starting with a colon and a slash of
// either kind. The mivo prefix counts only in lower case and at the very start.
TEST_F(ResourcePathsTest, IsInternalResourceKnowsTheFolderAndTheCaseSensitivePrefixes)
{
    const struct
    {
        const char* name;
        QString path;
        bool internal;
    } rows[] = {
        {"insideFolder", Res("Library/a.png"), true},
        {"folderItself", m_sResources, true},
        {"siblingWithSamePrefix", m_sResources + "2/a.png", false},
        {"threeSlashes", "mivo:///Library/X.png", true},
        {"twoSlashes", "mivo://Library/X.png", true},
        {"threeBackslashes", "mivo:\\\\\\Library\\X.png", true},
        {"twoBackslashes", "mivo:\\\\Library\\X.png", true},
        {"qtResource", ":/core.js", true},
        {"qtResourceWithBackslash", ":\\core.js", true},
        {"upperCaseScheme", "MIVO:///Library/X.png", false},
        {"schemeNotAtStart", "x mivo:///Library/X.png", false},
        {"fileUrl", "file:///home/u/a.png", false},
        {"outside", "/home/u/a.png", false},
        {"empty", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_paths.IsInternalResource(row.path), row.internal);
    }
}

// Moved files, old materials and full paths inside the folder all end in the three-slash form with
// forward slashes, while other Qt resources stay as they are. The document folder passed along
// leaves no trace in these results.
TEST_F(ResourcePathsTest, GetCorrectResourcePathNormalisesInternalResources)
{
    const struct
    {
        const char* name;
        QString path;
        QString expected;
    } rows[] = {
        {"movedLibraryFile", "mivo://Library\\Textures\\Environment\\Studio 3.hdr",
         "mivo:///Library/Environments/Basic/Studio 3.exr"},
        {"oldMaterial", ":/materials/Metals/Gold.mivoMaterial", "mivo:///Library/Metals/Gold.mivoMaterial"},
        {"fullPathInside", Res("Library/X.png"), "mivo:///Library/X.png"},
        {"qtResource", ":/core.js", ":/core.js"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_paths.GetCorrectResourcePath(row.path, "/home/u/scenes"), row.expected);
    }
}

TEST_F(ResourcePathsTest, GetCorrectResourcePathFindsDocumentFilesWhateverTheirCase)
{
    QTemporaryDir document;
    ASSERT_TRUE(document.isValid());
    const QString doc = QFileInfo(document.path()).canonicalFilePath();
    // Both names are lower case on the disk, so on a case-sensitive file system the rows with
    // capitals can be found only by a search that ignores case.
    EnsureFile(doc + "/textures/wood.png");
    EnsureFile(doc + "/stone.png");

    // A stored path that leads nowhere is looked for by its file name beside the document:
    // C:\Old\Place\Stone.PNG gives stone.png there. A missing file keeps its own spelling, so
    // Textures stays capitalised although a textures folder exists.
    const struct
    {
        const char* name;
        QString path;
        QString expected;
    } rows[] = {
        {"exact", "textures/wood.png", doc + "/textures/wood.png"},
        {"storedOnWindows", "Textures\\Wood.PNG", doc + "/textures/wood.png"},
        {"movedBesideTheDocument", "C:\\Old\\Place\\Stone.PNG", doc + "/stone.png"},
        {"missingKeepsItsJoinedPath", "Textures\\Missing.png", doc + "/Textures/Missing.png"},
        {"empty", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_paths.GetCorrectResourcePath(row.path, doc), row.expected);
    }
}

TEST(ResourcePathsTable, HoldsTheMovedLibraryFilesInGroupOrder)
{
    const auto entries = ResourcePaths::LegacyLibraryPaths();
    // Fatal, because the rows below index up to entry 45.
    ASSERT_EQ(entries.size(), 46);

    // The first and last entry of each group, by position: 2 + 5 + 13 + 6 + 5 + 7 + 8.
    const QString from = "Library/Textures/Environment/";
    const QString basic = "Library/Environments/Basic/";
    // Each group starts at the sum of the sizes before it: the third starts at 2 + 5 = 7 and, with
    // 13 entries, ends at 19.
    const struct
    {
        int index;
        QString from;
        QString to;
    } rows[] = {
        {0, from + "Environment 1.hdr", basic + "Environment 01.exr"},
        {1, from + "Environment 2.hdr", basic + "Environment 02.exr"},
        {2, from + "Studio 1.hdr", basic + "Studio 1.exr"},
        {6, from + "Studio 5.hdr", basic + "Studio 5.exr"},
        {7, from + "Environment 01.exr", basic + "Environment 01.exr"},
        {19, from + "Environment 13.exr", basic + "Environment 13.exr"},
        {20, from + "Orvenne/Bathroom.hdr", "Library/Environments/Orvenne/Bathroom.hdr"},
        {25, from + "Orvenne/Thea.hdr", "Library/Environments/Orvenne/Thea.hdr"},
        {26, from + "Lumeska/Barce Rooftop.hdr", "Library/Environments/Lumeska/Barce Rooftop.hdr"},
        {30, from + "Lumeska/Tokyo BigSight.hdr", "Library/Environments/Lumeska/Tokyo BigSight.hdr"},
        {31, from + "Room 1.exr", basic + "Room 1.exr"},
        {32, from + "Studio 1.exr", basic + "Studio 1.exr"},
        {37, from + "Studio 6.exr", basic + "Studio 6.exr"},
        {38, "Library/Measured/Metal/Aluminium.txt", "Library/Materials/Measured/Metal/Aluminium.txt"},
        {45, "Library/Measured/Metal/Titanium.txt", "Library/Materials/Measured/Metal/Titanium.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(entries[row.index].first, row.from);
        EXPECT_EQ(entries[row.index].second, row.to);
    }

    // Old names must be unique, while targets may repeat: Environment 1.hdr and Environment 01.exr
    // both lead to Environment 01.exr.
    QStringList keys;
    for (const auto& entry : entries)
        keys.append(entry.first);
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 46);
}

// The library panels list whatever lies in the program's Library folder, so no test may leave a file there: the
// build puts only environments, materials, textures and shapes in it.
TEST(ProgramLibraryFolder, HoldsOnlyWhatTheBuildShips)
{
    const QDir library(QCoreApplication::applicationDirPath() + "/Library");
    // Hidden files are listed too, but folders are not, so an empty folder goes unnoticed.
    QDirIterator files(library.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = library.relativeFilePath(files.next());
        // For a file directly in Library this is the whole file name, so the check below also asks
        // for a slash; otherwise a file named Shapes would pass.
        const QString top = file.section('/', 0, 0);
        EXPECT_TRUE(file.contains('/') &&
                    QStringList({"Environments", "Materials", "Textures", "Shapes"}).contains(top))
            << file.toStdString();
    }
}
