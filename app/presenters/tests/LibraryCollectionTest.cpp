/*
 * Checks LibraryCollection on real files in a temporary folder. A collection offers a flat list of
 * the files its name filters match, a filtered view of that list for QML, and a tree of the
 * subfolders. The list normally loads from the event loop; most tests call Load() themselves and
 * can look at the rows at once. Thumbnails come from a side file, from text inside a material or
 * from the picture itself, and the tests compare them as complete data URLs. Expected log lines
 * are caught with LoggedLines, which must exist before the load.
 */
#include "LibraryCollection.h"
#include "LibraryFilterModel.h"
#include "LibraryListModel.h"

#include "SceneFixtures.h"

#include "IApplicationContext.h"
#include "ICoreInstance.h"
#include "IImageManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The lines logged while it lives, each as "<level> <text>" with the level "INFO", "WARNING" or "ERROR".
class LoggedLines
{
public:
    // The handler is a plain function, so the lines are static and shared. Only one object may
    // live at a time, or the wrong handler would be restored at the end.
    LoggedLines() { s_previous = qInstallMessageHandler(&LoggedLines::Note); }
    ~LoggedLines()
    {
        qInstallMessageHandler(s_previous);
        s_lines.clear();
    }
    // The text is a regular expression tied to the start of the line, so callers may use ".*" to
    // reach a file name later in it.
    static QStringList Starting(const QString& text) { return s_lines.filter(QRegularExpression("^" + text)); }

private:
    static void Note(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Every type other than critical and warning counts as INFO, debug messages included.
        // Unlike a handler that forwards, this one keeps the lines from the usual log output.
        const char* level = type == QtCriticalMsg ? "ERROR " : type == QtWarningMsg ? "WARNING " : "INFO ";
        s_lines.append(QLatin1String(level) + text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QStringList s_lines;
};

// Creates missing parent folders, so tests can name nested files directly. The file is closed on
// return, so its bytes are on disk before a collection reads them. A failed assertion leaves only
// this helper, not the test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << path.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray PictureBytes(const char* format, QRgb color)
{
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// A 2 x 2 Radiance picture, uncompressed: rows this short are never run-length encoded.
QByteArray RadianceBytes()
{
    QByteArray bytes("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n");
    // The explicit length makes each pixel exactly four bytes, so the four pixels of the 2 x 2
    // picture add 16 bytes after the header.
    for (int pixel = 0; pixel < 4; ++pixel)
        bytes.append("\x80\x40\x20\x81", 4);
    return bytes;
}

// Labels any bytes as PNG without looking at them, which is also what the tests expect for the
// content of a ".thumbnail" side file.
QString Png(const QByteArray& bytes)
{
    return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

IImageManager& Images()
{
    // A document makes sure the test program's application runs with its services and plug-ins.
    EXPECT_NE(CreateDocument(), nullptr);
    // The document made above is gone by now, but the image manager belongs to the application
    // context and can still be used.
    return *RunningApplicationContext()->GetImageManager();
}

// The model's rows as its roles give them.
std::vector<QStringList> Rows(const QAbstractItemModel& model)
{
    std::vector<QStringList> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList strings;
        // Roles 0 to 3 are name, thumbnail, path and local path, in the order of the expected
        // rows. A role without a value becomes an empty string.
        for (int role = 0; role < 4; ++role)
            strings.append(model.index(row, 0).data(role).toString());
        rows.push_back(strings);
    }
    return rows;
}

QStringList LocalPaths(const QAbstractItemModel& model)
{
    QStringList paths;
    for (int row = 0; row < model.rowCount(); ++row)
        paths.append(model.index(row, 0).data(LibraryListModel::LocalPathRole).toString());
    return paths;
}

// Each tree item as "<depth spaces><name> <path below the folder>", parents before children.
void TreeLines(const QAbstractItemModel& tree, const QModelIndex& parent, const QString& folder, int depth,
               QStringList& lines)
{
    for (int row = 0; row < tree.rowCount(parent); ++row) {
        const QModelIndex item = tree.index(row, 0, parent);
        QString path = item.data(LibraryCollection::TreePathRole).toString();
        EXPECT_TRUE(path.startsWith(folder)) << path.toStdString();
        // A folder "b" directly below "All" has depth 1 and gives " b /b/": one space, its name,
        // then its path without the collection's folder.
        lines.append(QString(depth, ' ') + item.data(LibraryCollection::TreeNameRole).toString() + " " +
                     path.mid(folder.size()));
        TreeLines(tree, item, folder, depth + 1, lines);
    }
}

// Each test gets its own temporary folder, which is deleted with the fixture, so the files of one
// test never show up in another.
class LibraryCollectionTest : public ::testing::Test
{
protected:
    QString Path(const QString& relative) const { return m_folder.path() + "/" + relative; }
    // A collection of the folder, loaded now rather than from the event loop.
    std::unique_ptr<LibraryCollection> Loaded(const QStringList& filters)
    {
        auto collection = std::make_unique<LibraryCollection>(m_folder.path(), filters);
        // The caller gets a filled list without running an event loop. Files must therefore be
        // written before this call, and pictures also need the application started by Images().
        collection->GetListModel()->Load();
        return collection;
    }

    QTemporaryDir m_folder;
};

TEST_F(LibraryCollectionTest, RowsCarryNameThumbnailPathAndLocalPathSortedByPath)
{
    // Not a real picture: the bytes must reach the data URL unchanged, which shows that a side
    // file is passed on without being decoded.
    const QByteArray sidePng("side png bytes");
    const QByteArray sideJpg = PictureBytes("jpg", qRgb(200, 10, 10));
    // The text in the thumbnail element is already base64 and goes into the data URL as it stands.
    // The next three materials have an empty element, an unclosed one and none at all, and each
    // gives an empty thumbnail.
    WriteFile(Path("Metals/Gold.mivoMaterial"),
              "<material name=\"Gold\">\n <thumbnail>R29sZA==</thumbnail>\n</material>");
    WriteFile(Path("Metals/Empty.mivoMaterial"), "<material name=\"Empty\"><thumbnail></thumbnail></material>");
    WriteFile(Path("Metals/Open.mivoMaterial"), "<material name=\"Open\"><thumbnail>R29sZA==</material>");
    WriteFile(Path("Metals/None.mivoMaterial"), "<material name=\"None\"/>");
    WriteFile(Path("Sky/Side.hdr"), RadianceBytes());
    WriteFile(Path("Sky/Side.hdr.thumbnail"), sidePng);
    WriteFile(Path("Sky/Jpg.hdr"), RadianceBytes());
    WriteFile(Path("Sky/Jpg.hdr.jpg"), sideJpg);
    WriteFile(Path("Sky/Plain.hdr"), RadianceBytes());
    WriteFile(Path("Shapes/Cube.mivoScene"), "not read");
    // The dot in the folder name checks that only the file's suffix is cut: the local path is
    // "a.b/c", not "a".
    WriteFile(Path("a.b/c.png"), PictureBytes("png", qRgb(0, 0, 255)));
    WriteFile(Path("B.png"), PictureBytes("png", qRgb(0, 255, 0)));
    WriteFile(Path("Notes/README"), "no suffix");
    WriteFile(Path("Notes/skipped.txt"), "no filter takes it");
    IImageManager& images = Images();

    const auto collection = Loaded({"*.mivoMaterial", "*.hdr", "*.jpg", "*.png", "*.mivoScene", "README"});

    // The expected picture comes from the same image manager at the same 160 x 160 limit, so the
    // test doesn't depend on how the PNG is encoded.
    const QString pictureOfJpgSide = images.GetImageDataUrl(Path("Sky/Jpg.hdr.jpg"), 160, 160);
    const QString pictureOfPlain = images.GetImageDataUrl(Path("Sky/Plain.hdr"), 160, 160);
    EXPECT_TRUE(pictureOfPlain.startsWith("data:image/png;base64,"));
    // Sorted by path with case respected, so "B.png" comes first and "a.b/c.png" last, after all
    // the folders with capital letters. Only the last suffix is removed from a name: "Jpg.hdr.jpg"
    // shows as "Jpg.hdr". The ".txt" file and the ".thumbnail" side file match no filter and give
    // no row.
    const std::vector<QStringList> expected = {
        {"B", images.GetImageDataUrl(Path("B.png"), 160, 160), Path("B.png"), "B"},
        {"Empty", "", Path("Metals/Empty.mivoMaterial"), "Metals/Empty"},
        {"Gold", "data:image/png;base64,R29sZA==", Path("Metals/Gold.mivoMaterial"), "Metals/Gold"},
        {"None", "", Path("Metals/None.mivoMaterial"), "Metals/None"},
        {"Open", "", Path("Metals/Open.mivoMaterial"), "Metals/Open"},
        {"README", "", Path("Notes/README"), "Notes/README"},
        {"Cube", "", Path("Shapes/Cube.mivoScene"), "Shapes/Cube"},
        {"Jpg", "data:image/jpg;base64," + QString::fromLatin1(sideJpg.toBase64()), Path("Sky/Jpg.hdr"), "Sky/Jpg"},
        // The side file is a picture the collection lists too.
        {"Jpg.hdr", pictureOfJpgSide, Path("Sky/Jpg.hdr.jpg"), "Sky/Jpg.hdr"},
        {"Plain", pictureOfPlain, Path("Sky/Plain.hdr"), "Sky/Plain"},
        {"Side", Png(sidePng), Path("Sky/Side.hdr"), "Sky/Side"},
        {"c", images.GetImageDataUrl(Path("a.b/c.png"), 160, 160), Path("a.b/c.png"), "a.b/c"},
    };
    const std::vector<QStringList> rows = Rows(*collection->GetListModel());
    // Stops the test here on a mismatch, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(expected[row][2].toStdString());
        EXPECT_EQ(rows[row], expected[row]);
    }
    // Without this, two empty strings would count as equal above and hide that the picture was
    // never read.
    EXPECT_FALSE(pictureOfJpgSide.isEmpty());
}

TEST_F(LibraryCollectionTest, RolesAreTheFourNamesAndAnythingElseIsInvalid)
{
    WriteFile(Path("One.png"), PictureBytes("png", qRgb(1, 2, 3)));
    // Called only for its effect: the application and its image manager must run before the list
    // asks for a picture's thumbnail.
    Images();
    const auto collection = Loaded({"*.png"});
    LibraryListModel& list = *collection->GetListModel();

    // Written as plain numbers and names, so renumbering the enum or renaming a role is noticed
    // here. QML delegates use these names.
    const QHash<int, QByteArray> names = {{0, "name"}, {1, "thumbnail"}, {2, "path"}, {3, "localPath"}};
    EXPECT_EQ(list.roleNames(), names);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.rowCount(list.index(0, 0)), 1);
    // -1 and 4 lie just outside the valid roles 0 to 3. The two checks after them use an invalid
    // index, since index(1, 0) is beyond the only row.
    EXPECT_FALSE(list.data(list.index(0, 0), -1).isValid());
    EXPECT_FALSE(list.data(list.index(0, 0), 4).isValid());
    EXPECT_FALSE(list.data(list.index(1, 0), 0).isValid());
    EXPECT_FALSE(list.data(QModelIndex(), 0).isValid());
    EXPECT_EQ(list.data(list.index(0, 0), 0).toString(), "One");
    // The filtered list QML binds to shows the same names.
    EXPECT_EQ(collection->GetDataModel()->roleNames(), names);
}

TEST_F(LibraryCollectionTest, FolderAndPatternNarrowTheList)
{
    for (const char* file : {"Metals/Gold.mivoMaterial", "Metals/Precious/Platinum.mivoMaterial",
                             "Metals/Silver.mivoMaterial", "Plastic/Gold Foil.mivoMaterial", "Glass.mivoMaterial"})
        WriteFile(Path(file), "<material/>");
    const auto collection = Loaded({"*.mivoMaterial"});
    auto& filter = *qobject_cast<LibraryFilterModel*>(collection->GetDataModel());
    const QStringList all = {"Glass", "Metals/Gold", "Metals/Precious/Platinum", "Metals/Silver", "Plastic/Gold Foil"};

    // The folder is compared with the start of the full path, with case; the pattern is searched
    // anywhere in the local path, without case. So "metals/" shows nothing as a folder, while
    // "metals/g" as a pattern finds "Metals/Gold". The local path has no suffix, so "mivoMaterial"
    // matches nothing.
    const struct
    {
        const char* name;
        QString folder;
        QString pattern;
        QStringList shown;
    } cases[] = {
        {"top folder", m_folder.path() + "/", "", all},
        {"subfolder at any depth", Path("Metals/"), "", {"Metals/Gold", "Metals/Precious/Platinum", "Metals/Silver"}},
        {"deepest folder", Path("Metals/Precious/"), "", {"Metals/Precious/Platinum"}},
        {"folder prefix is case-sensitive", Path("metals/"), "", {}},
        {"pattern anywhere, any case", m_folder.path() + "/", "gold", {"Metals/Gold", "Plastic/Gold Foil"}},
        {"pattern over the folder too", m_folder.path() + "/", "metals/g", {"Metals/Gold"}},
        {"wildcard", m_folder.path() + "/", "p*um", {"Metals/Precious/Platinum"}},
        {"suffix is not in localPath", m_folder.path() + "/", "mivoMaterial", {}},
        {"folder and pattern combine", Path("Metals/"), "gold", {"Metals/Gold"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Both values are set for every case, because one filter serves them all and would
        // otherwise keep the folder or pattern of the case before.
        filter.setFolder(test.folder);
        filter.setFilter(test.pattern);
        EXPECT_EQ(LocalPaths(filter), test.shown);
    }
}

TEST_F(LibraryCollectionTest, TreeNestsTheSubfoldersUnderAll)
{
    // Missing parents are created as well, so "b/x" also makes "b". The names come unsorted, and
    // the hidden folder must stay out of the tree together with the folder inside it.
    for (const char* folder : {"b/x", "B", "a.b", ".hidden/inner", "b/w/v"})
        ASSERT_TRUE(QDir().mkpath(Path(folder)));
    WriteFile(Path("b/file.mivoScene"), "a file, not a folder");
    const QString folder = m_folder.path();
    // Load() isn't called here: the tree is available without the list having been filled.
    LibraryCollection collection(folder, {"*.mivoScene"});

    const QAbstractItemModel& tree = *collection.GetTreeModel();
    QStringList lines;
    TreeLines(tree, QModelIndex(), folder, 0, lines);
    // Names are completeBaseName: "a.b" shows as "a".
    EXPECT_EQ(lines, QStringList({"All /", " B /B/", " a /a.b/", " b /b/", "  w /b/w/", "   v /b/w/v/", "  x /b/x/"}));
    // These numbers are Qt::UserRole + 1 and + 2, as Qt::UserRole is 256. The tree's roles thus
    // stay clear of Qt's own, unlike those of the list, which start at 0.
    EXPECT_EQ(tree.roleNames().value(257), "name");
    EXPECT_EQ(tree.roleNames().value(258), "path");
}

TEST(LibraryCollectionMissingFolder, GivesNoRowsAndOnlyAll)
{
    QTemporaryDir parent;
    // The path is never created, which is the case of a library that isn't installed. Loading must
    // then simply give no rows.
    const QString folder = parent.path() + "/missing";
    LibraryCollection collection(folder, {"*.png"});
    collection.GetListModel()->Load();

    EXPECT_EQ(collection.GetDataModel()->rowCount(), 0);
    const QAbstractItemModel& tree = *collection.GetTreeModel();
    ASSERT_EQ(tree.rowCount(), 1);
    const QModelIndex all = tree.index(0, 0);
    EXPECT_EQ(all.data(257).toString(), "All");
    // The top item exists even without a folder on disk, and its path still ends with a slash, the
    // form in which folders are passed to the filter.
    EXPECT_EQ(all.data(258).toString(), folder + "/");
    EXPECT_EQ(tree.rowCount(all), 0);
}

TEST_F(LibraryCollectionTest, LoadsOnceFromTheEventLoopAndNotWhenDeletedFirst)
{
    WriteFile(Path("first/One.mivoScene"), "scene");
    WriteFile(Path("second/Two.mivoScene"), "scene");
    LoggedLines log;

    auto deleted = std::make_unique<LibraryCollection>(Path("first"), QStringList{"*.mivoScene"});
    // Deleted before the event loop has run, so its pending load must be dropped instead of
    // reaching a deleted object.
    deleted.reset();
    LibraryCollection collection(Path("second"), {"*.mivoScene"});
    // The constructor alone reads no files; the rows appear only once the event loop runs.
    EXPECT_EQ(collection.GetDataModel()->rowCount(), 0);
    // The second collection's timer fires after the first's would have.
    EXPECT_TRUE(QTest::qWaitFor([&] { return collection.GetDataModel()->rowCount() == 1; }));

    // A single line proves two things: the deleted collection never loaded, and the other one
    // loaded once.
    EXPECT_EQ(LoggedLines::Starting("INFO Load library collection"),
              QStringList({"INFO Load library collection " + Path("second")}));
}

TEST_F(LibraryCollectionTest, UnreadableOrOversizedFilesLeaveOnlyTheirThumbnailEmpty)
{
    // A folder where the side file would be: refused for any user, root too.
    ASSERT_TRUE(QDir().mkpath(Path("Folder.mivoScene.thumbnail")));
    WriteFile(Path("Folder.mivoScene"), "scene");
    WriteFile(Path("Large.mivoScene"), "scene");
    WriteFile(Path("Large.mivoMaterial"), "<material><thumbnail>R29sZA==</thumbnail></material>");
    WriteFile(Path("Read.mivoScene"), "scene");
    WriteFile(Path("Read.mivoScene.thumbnail"), "side");
    // Sparse files just past the caps.
    QFile largeSide(Path("Large.mivoScene.thumbnail"));
    // Resizing sets the length without writing data, so the file passes the limit by one byte at
    // almost no cost.
    ASSERT_TRUE(largeSide.open(QIODevice::WriteOnly) && largeSide.resize(LibraryListModel::MaxSideFileBytes + 1));
    QFile largeMaterial(Path("Large.mivoMaterial"));
    // ReadWrite keeps the material text written above, where WriteOnly would have erased it. The
    // file still begins with a complete thumbnail, so only its size can be the reason that none is
    // shown.
    ASSERT_TRUE(largeMaterial.open(QIODevice::ReadWrite) && largeMaterial.resize(64 * 1024 * 1024 + 1));
    largeSide.close();
    largeMaterial.close();
    LoggedLines log;

    const auto collection = Loaded({"*.mivoScene", "*.mivoMaterial"});

    const std::vector<QStringList> rows = Rows(*collection->GetListModel());
    // Every file keeps its row. In path order these are Folder.mivoScene, Large.mivoMaterial,
    // Large.mivoScene and Read.mivoScene, so rows 1 and 2 share the local path "Large".
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][3], "Folder");
    EXPECT_EQ(rows[0][1], "");
    EXPECT_EQ(rows[1][3], "Large");
    EXPECT_EQ(rows[1][1], "");
    EXPECT_EQ(rows[2][3], "Large");
    EXPECT_EQ(rows[2][1], "");
    // The last row comes after all the failing ones, so its thumbnail shows that loading went on
    // past them.
    EXPECT_EQ(rows[3][1], Png("side"));
    const QStringList errors = LoggedLines::Starting("ERROR ");
    // A side file that can't be opened logs an error, while a file over its size limit logs only a
    // warning. That makes one error and two warnings.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(Path("Folder.mivoScene.thumbnail"))) << errors[0].toStdString();
    EXPECT_EQ(LoggedLines::Starting("WARNING ").size(), 2);
    EXPECT_EQ(LoggedLines::Starting("WARNING .*Large.mivoMaterial").size(), 1);
    EXPECT_EQ(LoggedLines::Starting("WARNING .*Large.mivoScene.thumbnail").size(), 1);
}

} // namespace
