/*
 * Calls the take_screenshot tool through CallTool, with doubles for the editor and the renderer,
 * and checks the returned content and the files on disk. A successful capture yields an image
 * item; when a file path is given, a text item follows that tells whether the file was saved. The
 * fixture points HOME at a temporary folder, so relative and "~/" paths resolve there. Saving is
 * allowed only below listed folders or the document's folder, and the later tests vary these
 * roots, the path and the format.
 */
#include "McpToolCall.h"
#include "PictureEditorAccess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

QString Compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A file that cannot be opened reads as empty, so comparing with non-empty expected bytes also
// proves that the file exists.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The tool sends the encoded picture as Base64 text; this gives back the file bytes.
QByteArray Data(const QJsonObject& item)
{
    return QByteArray::fromBase64(item.value("data").toString().toLatin1());
}

// A 1600 x 900 window picture from the double, a home folder of the test's own and no listed folder.
class ScreenshotToolTest : public ::testing::Test
{
protected:
    // HOME has to change before the first tool call, because the expected paths are built from
    // m_home.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        m_editor.window = QImage(1600, 900, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels. The window is dark cyan and the renderer's
        // picture red, so a test can tell which of the two was captured.
        m_editor.window.fill(Qt::darkCyan);
        m_renderer.picture = QImage(320, 240, QImage::Format_RGB32);
        m_renderer.picture.fill(Qt::red);
        ListFolders({});
    }
    // Runs before the members are destroyed, so HOME no longer names the temporary folder when
    // that is removed.
    void TearDown() override { qputenv("HOME", m_savedHome); }

    void ListFolders(const QStringList& folders) { m_editor.application.settings.folders = folders; }

    // An empty optional from CallTool becomes an empty array, which the size assertions in the
    // tests then report.
    QJsonArray Call(const QJsonObject& arguments)
    {
        const std::optional<QJsonObject> result =
            CallTool(QJsonObject{{"name", "take_screenshot"}, {"arguments", arguments}}, &m_editor);
        return result ? result->value("content").toArray() : QJsonArray();
    }

    QString Home(const QString& name) const { return m_home.filePath(name); }

    QTemporaryDir m_home;
    QByteArray m_savedHome;
    PictureEditorAccess m_editor;
    // SetUp does not attach it to m_editor; a test that wants a viewport sets m_editor.renderer
    // itself.
    PictureRenderer m_renderer;
};

// The picture keeps its 16:9 shape inside the box. A height of 300 gives 1600 * 300 / 900 = 533
// wide. Both bounds at 100000 are clamped to 8192, which gives 8192 * 900 / 1600 = 4608 high.
// Enlarging needs both bounds: a width of 100000 alone leaves 1600 x 900. Zero and negative bounds
// count as not given.
TEST_F(ScreenshotToolTest, BoundsScaleWithinTheClampedBox)
{
    const struct
    {
        QJsonObject arguments;
        int width;
        int height;
    } rows[] = {
        {{}, 1600, 900},
        {{{"max_width", 800}}, 800, 450},
        {{{"max_height", 300}}, 533, 300},
        {{{"max_width", 3200}, {"max_height", 3200}}, 3200, 1800},
        {{{"max_width", 100000}, {"max_height", 100000}}, 8192, 4608},
        {{{"max_width", 100000}}, 1600, 900},
        {{{"max_width", -5}, {"max_height", 0}}, 1600, 900},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Compact(row.arguments).toStdString());
        const QJsonArray content = Call(row.arguments);
        ASSERT_EQ(content.size(), 1);
        const QJsonObject image = content.at(0).toObject();
        EXPECT_EQ(image.value("type").toString(), "image");
        EXPECT_EQ(image.value("mimeType").toString(), "image/png");
        EXPECT_EQ(image.value("width").toInt(), row.width);
        EXPECT_EQ(image.value("height").toInt(), row.height);
        // Decodes the data as well, so the reported width and height cannot drift from the picture
        // that was really sent.
        EXPECT_EQ(QImage::fromData(Data(image), "PNG").size(), QSize(row.width, row.height));
    }
}

// Format names work in either case. With a width of 160 the 1600 x 900 window becomes 160 x 90,
// and these sizes are reported even for the unknown format, whose data is empty.
TEST_F(ScreenshotToolTest, FormatNamesChooseTheEncodingAndTheMediaType)
{
    const struct
    {
        const char* format;
        const char* mimeType;
        const char* decodeAs; // null: the writer knows no such format and the data is empty
    } rows[] = {
        {"jpg", "image/jpeg", "JPEG"},      {"JPG", "image/jpeg", "JPEG"}, {"jpeg", "image/jpeg", "JPEG"},
        {"png", "image/png", "PNG"},        {"PNG", "image/png", "PNG"},   {"bmp", "image/png", "BMP"},
        {"nonsense", "image/png", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format);
        const QJsonArray content = Call({{"format", row.format}, {"max_width", 160}});
        ASSERT_EQ(content.size(), 1);
        const QJsonObject image = content.at(0).toObject();
        EXPECT_EQ(image.value("mimeType").toString(), row.mimeType);
        EXPECT_EQ(image.value("width").toInt(), 160);
        EXPECT_EQ(image.value("height").toInt(), 90);
        if (row.decodeAs)
            EXPECT_EQ(QImage::fromData(Data(image), row.decodeAs).size(), QSize(160, 90));
        else
            EXPECT_TRUE(Data(image).isEmpty());
    }
}

// A failed capture answers with a single text and no image. Each row also passes a file path, and
// comparing the whole array shows that no second text about saving is added.
TEST_F(ScreenshotToolTest, CaptureFailuresAnswerOneText)
{
    PictureRenderer noFramebuffer;
    noFramebuffer.hasFramebuffer = false;
    // Its picture stays a null QImage, which is the last failure in the table.
    PictureRenderer noPicture;
    const struct
    {
        const char* name;
        bool window;
        ICoreRenderer* renderer;
        bool viewportOnly;
        const char* text;
    } rows[] = {
        {"no window", false, &m_renderer, false, "Error: Could not capture application window."},
        {"no renderer", true, nullptr, true, "Error: 3D viewport is not available."},
        {"no framebuffer", true, &noFramebuffer, true, "Error: Failed to retrieve framebuffer object from renderer."},
        {"null picture", true, &noPicture, true, "Error: Captured framebuffer image is null."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new double for each row keeps the fixture's renderer and settings out of the case.
        PictureEditorAccess editor;
        editor.window = row.window ? m_editor.window : QImage();
        editor.renderer = row.renderer;
        const std::optional<QJsonObject> result = CallTool(
            QJsonObject{{"name", "take_screenshot"},
                        {"arguments", QJsonObject{{"viewport_only", row.viewportOnly}, {"file_path", "shot.png"}}}},
            &editor);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->value("content").toArray(), (QJsonArray{QJsonObject{{"type", "text"}, {"text", row.text}}}));
    }
    EXPECT_FALSE(QFileInfo::exists(Home("shot.png")));
}

TEST_F(ScreenshotToolTest, ViewportOnlyTakesTheRenderersPicture)
{
    m_editor.renderer = &m_renderer;
    // The renderer's picture is 320 x 240, so a height of 120 halves it to 160 x 120.
    const QJsonArray content = Call({{"viewport_only", true}, {"max_height", 120}});
    ASSERT_EQ(content.size(), 1);
    const QImage picture = QImage::fromData(Data(content.at(0).toObject()), "PNG");
    EXPECT_EQ(picture.size(), QSize(160, 120));
    // Red at the centre proves the source: the window picture would be dark cyan here.
    EXPECT_EQ(picture.pixelColor(80, 60), QColor(Qt::red));
}

// A bare name and a "~/" path both end up in the home folder, and the reply names the full path.
// Suffix and format must agree, but "JPEG" in capitals matches "jpeg".
TEST_F(ScreenshotToolTest, FilesLandInTheHomeFolderWhenItIsListed)
{
    ListFolders({m_home.path()});
    const struct
    {
        const char* filePath;
        const char* format;
        const char* name;
        const char* decodeAs;
    } rows[] = {
        {"shot.png", "png", "shot.png", "PNG"},    {"~/tilde.png", "png", "tilde.png", "PNG"},
        {"photo.jpg", "jpg", "photo.jpg", "JPEG"}, {"photo.JPEG", "jpeg", "photo.JPEG", "JPEG"},
        {"plain.bmp", "bmp", "plain.bmp", "BMP"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filePath);
        const QJsonArray content = Call({{"file_path", row.filePath}, {"format", row.format}, {"max_width", 200}});
        ASSERT_EQ(content.size(), 2);
        EXPECT_EQ(content.at(0).toObject().value("type").toString(), "image");
        EXPECT_EQ(content.at(1).toObject(),
                  (QJsonObject{{"type", "text"}, {"text", "Screenshot saved to: " + Home(row.name)}}));
        const QByteArray written = ReadBytes(Home(row.name));
        // The file holds the same bytes as the image in the reply; it is not a second encoding.
        EXPECT_EQ(written, Data(content.at(0).toObject()));
        // A width of 200 gives 200 * 900 / 1600 = 112.5, of which the half is dropped.
        EXPECT_EQ(QImage::fromData(written, row.decodeAs).size(), QSize(200, 112));
    }
}

TEST_F(ScreenshotToolTest, AnExistingPictureOfTheSameFormatIsReplacedWhole)
{
    ListFolders({m_home.path()});
    // The old picture is 1000 x 1000 and the new one 64 x 36. Bytes of the old file left behind
    // the new ones would break the comparison at the end.
    QImage large(1000, 1000, QImage::Format_RGB32);
    large.fill(Qt::yellow);
    ASSERT_TRUE(large.save(Home("shot.png"), "PNG", 0));
    const QJsonArray content = Call({{"file_path", Home("shot.png")}, {"max_width", 64}});
    ASSERT_EQ(content.size(), 2);
    EXPECT_EQ(content.at(1).toObject().value("text").toString(), "Screenshot saved to: " + Home("shot.png"));
    EXPECT_EQ(ReadBytes(Home("shot.png")), Data(content.at(0).toObject()));
}

// The document's folder and its subfolders take pictures without any folder listed; its parent does not.
TEST_F(ScreenshotToolTest, TheDocumentsFolderIsARoot)
{
    ASSERT_TRUE(QDir(m_home.path()).mkpath("docs/sub"));
    NamedDocument document;
    // The scene file itself is never created; its name alone makes docs a root.
    document.fileName = Home("docs/scene.mivo");
    m_editor.document = &document;
    const struct
    {
        const char* filePath;
        bool saved;
    } rows[] = {{"docs/shot.png", true}, {"~/docs/sub/shot.png", true}, {"shot.png", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filePath);
        const QJsonArray content = Call({{"file_path", row.filePath}});
        ASSERT_EQ(content.size(), 2);
        // Both notations resolve against home, so removing "~/" gives the path expected in the
        // message.
        const QString path = Home(QString(row.filePath).remove("~/"));
        EXPECT_EQ(content.at(1).toObject().value("text").toString(),
                  (row.saved ? "Screenshot saved to: " : "Error: Failed to save screenshot to: ") + path);
        EXPECT_EQ(QFileInfo::exists(path), row.saved);
    }
}

// Each row breaks one condition for saving. The capture itself still succeeds, so the image item
// stays and only the text reports the refusal.
TEST_F(ScreenshotToolTest, RefusedFilesKeepTheImageAndWriteNothing)
{
    // Starts with the PNG signature, so target.png counts as an existing PNG. The link and the
    // "jpg" row are then refused for their own reasons and not for the file's content.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + "kept";
    ASSERT_TRUE(WriteBytes(Home("target.png"), picture));
    ASSERT_TRUE(QFile::link(Home("target.png"), Home("link.png")));
    ASSERT_TRUE(WriteBytes(Home("x.png"), "just text"));
    ASSERT_TRUE(QDir(m_home.path()).mkdir(".hidden"));
    ASSERT_TRUE(QDir(m_home.path()).mkdir("folder.png"));
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // The link lies inside the listed home folder but leads out of it, so a check on the path text
    // alone would let "out/shot.png" through.
    ASSERT_TRUE(QFile::link(outside.path(), Home("out")));
    // Taken after all preparations, with hidden and system entries, so that a leftover temporary
    // file would show as well.
    const QStringList before = QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    const struct
    {
        const char* filePath;
        const char* format;
        bool homeListed;
    } rows[] = {
        {"shot.png", "png", false},  // home is not a root
        {"shot.jpg", "png", true},   // PNG bytes under a JPEG name
        {"shot", "png", true},       // no suffix
        {"link.png", "png", true},   // a symbolic link at the path
        {"x.png", "png", true},      // an existing file that is no PNG
        {"target.png", "jpg", true}, // the suffix names another format
        {"folder.png", "png", true}, // a folder
        {"missing/shot.png", "png", true},
        {".hidden/shot.png", "png", true},
        {".shot.png", "png", true},
        {"out/shot.png", "png", true},    // a link leading out of the roots
        {"out/../shot.png", "png", true}, // ".." after that link
        {"shot.xyz", "xyz", true},        // nothing encoded
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filePath);
        ListFolders(row.homeListed ? QStringList{m_home.path()} : QStringList());
        const QJsonArray content = Call({{"file_path", row.filePath}, {"format", row.format}});
        ASSERT_EQ(content.size(), 2);
        EXPECT_EQ(content.at(0).toObject().value("type").toString(), "image");
        // The message repeats the path as it was asked for: "out/../shot.png" is not shortened.
        EXPECT_EQ(content.at(1).toObject().value("text").toString(),
                  "Error: Failed to save screenshot to: " + Home(row.filePath));
        EXPECT_EQ(QDir(m_home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
        // The listing compares names in home only. Overwritten contents and files written into
        // .hidden or the outside folder need these checks of their own.
        EXPECT_EQ(ReadBytes(Home("target.png")), picture);
        EXPECT_EQ(ReadBytes(Home("x.png")), "just text");
        EXPECT_TRUE(QDir(Home(".hidden")).isEmpty());
        EXPECT_TRUE(QDir(outside.path()).isEmpty());
    }
    // A regular file put in place of the link would have the same name in the listing, so the link
    // is checked by its kind.
    EXPECT_TRUE(QFileInfo(Home("link.png")).isSymLink());
}

} // namespace
