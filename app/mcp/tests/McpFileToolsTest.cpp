/*
 * Calls the MCP tools that touch files and compares their answers with exact texts, bytes and
 * JSON. Each test writes its own files into temporary folders, then sends a tool call through the
 * fixture, which pairs a fresh document with a context whose resources folder is one of those
 * folders. The document's folder, the library and the folders listed in the settings act as
 * permitted roots, and a third folder stands for what lies beyond them. The settings object
 * belongs to the running application and outlives a single test, so the fixture empties the folder
 * list afterwards.
 */
#include "FixedSceneAccess.h"
#include "McpToolCall.h"
#include "QtPrinters.h"
#include "ZipBytes.h"

#include "SceneFixtures.h"

#include "IApplicationContext.h"
#include "IColorParameter.h"
#include "ICoreInstance.h"
#include "IFileNameParameter.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "IScene.h"
#include "ISettings.h"
#include "IStringParameter.h"
#include "ITexture.h"
#include "StandardLocations.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// 32 shifted left by 20 is 33554432 bytes. The limit itself still counts as readable: the tests
// expect a file of this size to be read and one of 33554433 bytes to be refused.
constexpr qint64 ReadLimit = qint64(32) << 20;

// The running application's context with the resources folder moved to a folder of the test's own, so the library
// holds exactly the files the test writes.
class LibraryContext : public IApplicationContext
{
public:
    // Binds a reference to the running application's context, so that context has to exist before
    // the fixture is constructed and must outlive this object.
    explicit LibraryContext(const QString& resources) : m_real(*RunningApplicationContext()), m_sResources(resources) {}

    IImageManager* GetImageManager() override { return m_real.GetImageManager(); }
    IModelLoadersRegistry* GetModelLoadersRegistry() override { return m_real.GetModelLoadersRegistry(); }
    IModelSaversRegistry* GetModelSaversRegistry() override { return m_real.GetModelSaversRegistry(); }
    ILog* GetLog() override { return m_real.GetLog(); }
    ISettings* GetSettings() override { return m_real.GetSettings(); }
    QDir GetResourcesFolder() const override { return QDir(m_sResources); }
    QString GetShortResourcePath(const QString& path) const override { return path; }
    QString GetFullResourcePath(const QString& path) const override
    {
        if (path.startsWith(QLatin1String("mivo:///")))
            return m_sResources + QLatin1Char('/') + path.mid(8);
        return m_real.GetFullResourcePath(path);
    }
    bool IsInternalResource(const QString& path) const override { return path.startsWith(QLatin1String("mivo:")); }
    QString GetCorrectResourcePath(const QString& path, const QString& baseFolder) const override
    {
        return m_real.GetCorrectResourcePath(path, baseFolder);
    }
    ICoreInstance* CreateCoreInstance() override { return m_real.CreateCoreInstance(); }
    QByteArray GetCoreJS() const override { return m_real.GetCoreJS(); }
    sMaterialInformation LoadMaterialInformation(const QByteArray& data) const override
    {
        return m_real.LoadMaterialInformation(data);
    }

private:
    IApplicationContext& m_real;
    QString m_sResources;
};

// Hands the tools the fixture's document together with the test's own context; without this
// override they would not see the temporary library. It keeps a plain pointer, so the context must
// live at least as long.
class FileAccess : public FixedSceneAccess
{
public:
    FileAccess(ICoreInstance* document, IApplicationContext* context) : FixedSceneAccess(document), m_pContext(context)
    {
    }
    IApplicationContext* GetApplicationContext() override { return m_pContext; }

private:
    IApplicationContext* m_pContext;
};

// Encodes a 2 by 2 red picture in memory. Tests store the same bytes under different suffixes, so
// a differing answer can only come from the name.
QByteArray PngBytes()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// Creates the missing parent folders first, since opening a QFile does not create them. A failed
// ASSERT marks the test as failed but returns only from this helper, so the calling test runs on.
void Write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

// A document saved in its own folder, a library in another, and a folder outside every root.
class McpFileToolsTest : public ::testing::Test
{
protected:
    // The document gets a file name inside m_document but is not saved; the tests count on that
    // name to make the folder a permitted root. The undo stack is cleared last, after the material
    // exists, so a test can count steps from zero.
    void SetUp() override
    {
        m_pDocument = CreateDocument();
        ASSERT_NE(m_pDocument, nullptr);
        m_pDocument->SetFileName(Doc("Document.mivoScene"));
        m_pMaterial = m_pDocument->GetScene()->GetMaterialManager()->CreateMaterial("Mat");
        ASSERT_NE(m_pMaterial, nullptr);
        m_pDocument->GetScene()->GetUndoStack()->clear();
    }

    // The settings are shared with later tests, so a folder listed by one test would stay
    // permitted in the next without this reset.
    void TearDown() override { Settings()->SetValue("mcpAllowedFolders", QStringList()); }

    QString Doc(const QString& name) const { return m_document.filePath(name); }
    ISettings* Settings() { return m_context.GetSettings(); }

    // The first content item of the tool's answer.
    QJsonObject Call(const char* name, const QJsonObject& arguments)
    {
        // A new access object serves each call, so what carries over between two calls is the
        // document, the context and its settings.
        FileAccess editor(m_pDocument.get(), &m_context);
        const std::optional<QJsonObject> result =
            CallTool(QJsonObject{{"name", name}, {"arguments", arguments}}, &editor);
        // A missing result, or one without content, turns into an empty object here, and the
        // comparison in the test then fails instead of the helper crashing.
        return result ? result->value("content").toArray().at(0).toObject() : QJsonObject();
    }

    // An image item has no "text" member and therefore gives an empty string. A test that only
    // checks for a leading "Error" thus accepts an image as a success.
    QString Text(const char* name, const QJsonObject& arguments)
    {
        return Call(name, arguments).value("text").toString();
    }

    // Reads through to layer 0 of the material made in SetUp, the same layer that SetTexture
    // writes to.
    ITexture* Texture() const { return m_pMaterial->GetLayer(0)->GetDiffuseColorParameter()->GetTexture(); }

    // Sends an update that holds nothing but the file name of the diffuse texture in layer 0, and
    // returns the tool's text. The id "Mat" is the name given in SetUp.
    QString SetTexture(const QString& path)
    {
        return Text("update_material",
                    QJsonObject{{"id", "Mat"},
                                {"layers", QJsonArray{QJsonObject{
                                               {"index", 0}, {"diffuse_texture", QJsonObject{{"filename", path}}}}}}});
    }

    QTemporaryDir m_document;
    QTemporaryDir m_library;
    QTemporaryDir m_outside;
    LibraryContext m_context{m_library.path()};
    std::unique_ptr<ICoreInstance> m_pDocument;
    IMaterial* m_pMaterial = nullptr;
};

// The suffix alone decides the type: "a.jpg" holds PNG bytes and is still answered as image/jpeg,
// and the upper-case "x.PNG" counts as PNG. A name without a known image suffix gives a text item.
TEST_F(McpFileToolsTest, ReadFileAnswersImagesByTheirSuffixAndOtherBytesAsBase64)
{
    const QByteArray png = PngBytes();
    const QByteArray text("some text\n");
    Write(Doc("x.PNG"), png);
    Write(Doc("a.jpg"), png);
    Write(Doc("i.ico"), png);
    Write(Doc("t.txt"), text);
    Write(Doc("plain"), text);
    // A file inside an archive is addressed by its entry name in brackets after the archive's
    // path, here "pack.zip[maps/a.png]".
    Write(Doc("pack.zip"), ZipBytes({{"maps/a.png", png, QZipWriter::AutoCompress}}));
    const struct
    {
        const char* path;
        const char* type;
        const char* mimeType; // "" for a text item
        QByteArray bytes;
    } cases[] = {
        {"x.PNG", "image", "image/png", png},
        {"a.jpg", "image", "image/jpeg", png},
        {"i.ico", "image", "image/x-icon", png},
        {"t.txt", "text", "", text},
        {"plain", "text", "", text},
        {"pack.zip[maps/a.png]", "image", "image/png", png},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path);
        const QJsonObject item = Call("read_file", QJsonObject{{"file_path", Doc(row.path)}});
        EXPECT_EQ(item.value("type").toString(), row.type);
        // An absent member reads as an empty string, so rows with "" match an item that has no
        // MIME type.
        EXPECT_EQ(item.value("mimeType").toString(), row.mimeType);
        // The first character of mimeType picks the member: a null terminator means "text",
        // anything else "data". Both members hold base64, so one decoding serves both kinds of
        // row.
        const QString base64 = item.value(*row.mimeType ? "data" : "text").toString();
        EXPECT_EQ(QByteArray::fromBase64(base64.toLatin1()), row.bytes);
    }
    EXPECT_EQ(Text("read_file", QJsonObject{{"file_path", Doc("missing.txt")}}),
              "Error: Can't open the file\nFile: " + Doc("missing.txt"));
}

TEST_F(McpFileToolsTest, ReadTextFileDecodesUtf8)
{
    // Neither 0xE9 before a space nor 0xFC at the end forms valid UTF-8. Each becomes one U+FFFD,
    // while the "caf" and the space around them survive.
    Write(Doc("latin1.txt"), QByteArray("caf\xE9 \xFC"));
    Write(Doc("empty.txt"), QByteArray());
    Write(Doc("pack.zip"), ZipBytes({{"there.txt", "there", QZipWriter::AutoCompress}}));
    const struct
    {
        const char* path;
        QString text;
    } cases[] = {
        {"latin1.txt", QString("caf") + QChar(0xFFFD) + " " + QChar(0xFFFD)},
        {"empty.txt", ""},
        {"pack.zip[there.txt]", "there"},
        {"pack.zip[missing.txt]", ""},
    };
    // An entry missing from an existing archive reads as empty text, just like an empty file. Only
    // a missing file on disk, checked after the loop, gives an error.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(Text("read_text_file", QJsonObject{{"file_path", Doc(row.path)}}), row.text);
    }
    EXPECT_EQ(Text("read_text_file", QJsonObject{{"file_path", Doc("missing.txt")}}),
              "Error: Can't open the file\nFile: " + Doc("missing.txt"));
}

// Runs each path through four tools, because reading bytes, reading text, loading a material and
// setting a texture must all keep to the same policy.
TEST_F(McpFileToolsTest, PathPolicyAllowsTheRootsAndRefusesEverythingElse)
{
    const QByteArray png = PngBytes();
    // Allowed places.
    Write(m_library.filePath("Library/Textures/lib.png"), png);
    Write(Doc("doc.png"), png);
    Write(Doc("maps/sub.png"), png);
    // This folder is outside the document and the library, so only its entry in mcpAllowedFolders
    // makes it permitted.
    QTemporaryDir listed;
    Write(listed.filePath("listed.png"), png);
    Settings()->SetValue("mcpAllowedFolders", QStringList{listed.path()});
    const QString data = StandartDataLocation() + "/mcp-policy-test.png";
    Write(data, png);
    // Refused places.
    Write(m_outside.filePath("inner/x.png"), png);
    Write(m_outside.filePath("x.png"), png);
    Write(Doc(".secret/x.png"), png);
    // The link lies in the document's folder and has an image suffix, but its target is elsewhere.
    // The refusal shows that the target counts, not the place of the link.
    ASSERT_TRUE(QFile::link("/etc/hostname", Doc("hostname.png")));
    // Since "link" points to m_outside/inner, "link/../x.png" leads to m_outside/x.png. Shortening
    // the text alone would give x.png in the document's folder and wrongly look permitted.
    ASSERT_TRUE(QFile::link(m_outside.filePath("inner"), Doc("link")));
    // Opening a pipe for reading normally blocks until a writer appears. The tools have to refuse
    // it beforehand, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Doc("fifo.png")).constData(), 0600), 0);
    const int socketHandle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketHandle, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(Doc("socket.png"));
    // sun_path is a fixed array. The strict comparison leaves one byte for the terminator that
    // qstrcpy writes.
    ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path));
    qstrcpy(address.sun_path, socketPath.constData());
    // Binding is what creates the socket's entry in the folder, so the row for "socket.png" needs
    // it.
    ASSERT_EQ(::bind(socketHandle, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

    const struct
    {
        const char* name;
        QString path;
        bool allowed;
    } cases[] = {
        {"Library", "mivo:///Library/Textures/lib.png", true},
        {"QtResource", ":/mcp/tools.json", true},
        {"DataFolder", data, true},
        {"DocumentFolder", Doc("doc.png"), true},
        {"DocumentSubfolder", Doc("maps/sub.png"), true},
        {"ListedFolder", listed.filePath("listed.png"), true},
        {"FileUrlInTheDocumentFolder", "file://" + Doc("doc.png"), true},
        {"OutsideEveryRoot", "/etc/hostname", false},
        {"LinkLeadingOut", Doc("hostname.png"), false},
        {"ParentThroughALinkLeadingOut", Doc("link/../x.png"), false},
        {"ParentOfTheDocumentFolder", Doc("../x.png"), false},
        {"HiddenBelowARoot", Doc(".secret/x.png"), false},
        {"Fifo", Doc("fifo.png"), false},
        {"Socket", Doc("socket.png"), false},
        {"Device", "/dev/zero", false},
        {"Folder", Doc("maps"), false},
        {"MissingOutsideEveryRoot", m_outside.filePath("missing.png"), false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QString readFile = Text("read_file", QJsonObject{{"file_path", row.path}});
        const QString readText = Text("read_text_file", QJsonObject{{"file_path", row.path}});
        // None of the permitted paths names a material file, so for those rows only the access
        // message is ruled out and success is not required.
        const QString setMaterial =
            Text("set_material", QJsonObject{{"material", row.path}, {"geometries", QJsonArray{"x"}}});
        const QString texture = SetTexture(row.path);
        if (row.allowed) {
            EXPECT_FALSE(readFile.startsWith("Error")) << readFile.toStdString();
            EXPECT_FALSE(readText.startsWith("Error")) << readText.toStdString();
            EXPECT_FALSE(setMaterial.contains("Access is not allowed")) << setMaterial.toStdString();
            // Setting a texture asks only that the path be permitted: even the row for tools.json,
            // which is no picture, succeeds.
            EXPECT_EQ(texture, "Successfully updated material 'Mat'.");
        } else {
            // The slash at the end of the expected prefix requires the answer to name an absolute
            // path.
            EXPECT_TRUE(readFile.startsWith("Error: Access is not allowed\nFile: /")) << readFile.toStdString();
            EXPECT_TRUE(readText.startsWith("Error: Access is not allowed\nFile: /")) << readText.toStdString();
            EXPECT_TRUE(setMaterial.startsWith("Error loading material from path: Access is not allowed\nFile: /"))
                << setMaterial.toStdString();
            EXPECT_TRUE(texture.startsWith("Error: Access is not allowed\nFile: /")) << texture.toStdString();
        }
    }
    // The refusal names the resolved path.
    EXPECT_EQ(Text("read_file", QJsonObject{{"file_path", Doc("link/../x.png")}}),
              "Error: Access is not allowed\nFile: " + QFileInfo(m_outside.path()).canonicalFilePath() + "/x.png");
    ::close(socketHandle);
    // The data folder is a real one and not temporary, so its file has to be removed by hand.
    QFile::remove(data);
}

// Covers both sides of the limit, on disk and inside an archive, for both read tools.
TEST_F(McpFileToolsTest, ReadsStopAt32MiBAndMissingFilesInsideARootCannotBeOpened)
{
    Write(Doc("big.bin"), QByteArray(int(ReadLimit + 1), 'x'));
    Write(Doc("limit.bin"), QByteArray(int(ReadLimit), 'x'));
    // A run of one repeated byte packs to a tiny archive, far below the limit. The refusal
    // therefore has to come from the unpacked size, 33554433 bytes.
    Write(Doc("big.zip"), ZipBytes({{"big.bin", QByteArray(int(ReadLimit + 1), 'x'), QZipWriter::AlwaysCompress}}));
    for (const char* tool : {"read_file", "read_text_file"}) {
        SCOPED_TRACE(tool);
        EXPECT_EQ(Text(tool, QJsonObject{{"file_path", Doc("big.bin")}}),
                  "Error: File is too large\nFile: " + Doc("big.bin"));
        EXPECT_EQ(Text(tool, QJsonObject{{"file_path", Doc("big.zip[big.bin]")}}),
                  "Error: File is too large\nFile: " + Doc("big.zip[big.bin]"));
        EXPECT_FALSE(Text(tool, QJsonObject{{"file_path", Doc("limit.bin")}}).startsWith("Error"));
        EXPECT_EQ(Text(tool, QJsonObject{{"file_path", Doc("missing.bin")}}),
                  "Error: Can't open the file\nFile: " + Doc("missing.bin"));
    }
    // A missing file inside a root passes the access check and fails on opening. Outside the roots
    // a missing file gets the access message instead, so the answer does not tell whether it
    // exists.
    EXPECT_EQ(Text("set_material", QJsonObject{{"material", Doc("missing.mivoMaterial")}}),
              "Error loading material from path: Can't open the file\nFile: " + Doc("missing.mivoMaterial"));
}

// The new name is applied before the texture is refused, and the refusal does not roll it back.
// The edit stays on the undo stack as a single step, counted from the stack SetUp cleared.
TEST_F(McpFileToolsTest, ARefusedTextureEndsUpdateMaterialAfterOneStep)
{
    QUndoStack* stack = m_pDocument->GetScene()->GetUndoStack();
    const QString before = Texture()->GetFileNameParameter()->GetValue();
    const QString answer = Text(
        "update_material",
        QJsonObject{{"id", "Mat"},
                    {"name", "Renamed"},
                    {"layers", QJsonArray{QJsonObject{
                                   {"index", 0},
                                   {"diffuse_texture", QJsonObject{{"filename", "/etc/hostname"}, {"gamma", 3}}}}}}});
    EXPECT_TRUE(answer.startsWith("Error: Access is not allowed\nFile: /")) << answer.toStdString();
    EXPECT_EQ(Texture()->GetFileNameParameter()->GetValue(), before);
    EXPECT_EQ(m_pMaterial->GetNameParameter()->GetValue(), "Renamed");
    // The macro closed: one step, which one undo takes back.
    EXPECT_EQ(stack->count(), 1);
    EXPECT_TRUE(stack->canUndo());
    stack->undo();
    EXPECT_EQ(m_pMaterial->GetNameParameter()->GetValue(), "Mat");
    // An empty name is no path; it clears the texture.
    EXPECT_EQ(SetTexture(""), "Successfully updated material 'Mat'.");
}

TEST_F(McpFileToolsTest, ListLibraryFilesListsTheKnownCategoriesWithLibraryPaths)
{
    Write(m_library.filePath("Library/Materials/Metal/Gold.mivoMaterial"), "m");
    Write(m_library.filePath("Library/Materials/Glass/Clear.MIVOMATERIAL"), "m");
    Write(m_library.filePath("Library/Materials/readme.txt"), "m");
    QDir().mkpath(m_library.filePath("Library/Materials/Empty.mivoMaterial"));
    Write(m_library.filePath("Library/Shapes/Box.mivoScene"), "s");
    // Text that is not a JSON object, such as an error, comes out as an empty object here.
    const auto list = [this](const QJsonArray& categories) {
        return QJsonDocument::fromJson(Text("list_library_files", QJsonObject{{"categories", categories}}).toUtf8())
            .object();
    };
    // Sorts the paths so that the test does not depend on the order in which the folders are
    // walked.
    const auto sorted = [](const QJsonValue& value) {
        QStringList texts;
        for (const QJsonValue& text : value.toArray())
            texts << text.toString();
        texts.sort();
        return texts;
    };

    // "Materials" is recognised in spite of its capital and answered under the lower-case key,
    // while the unknown "cars" is dropped without an error.
    const QJsonObject materials = list(QJsonArray{"Materials", "cars"});
    EXPECT_EQ(materials.keys(), QStringList{"materials"});
    EXPECT_EQ(sorted(materials.value("materials")), (QStringList{"mivo:///Library/Materials/Glass/Clear.MIVOMATERIAL",
                                                                 "mivo:///Library/Materials/Metal/Gold.mivoMaterial"}));
    // Both names read the Shapes folder, so one request can return the same list under two keys.
    const QJsonObject shapes = list(QJsonArray{"models", "shapes"});
    EXPECT_EQ(shapes.keys(), (QStringList{"models", "shapes"}));
    EXPECT_EQ(shapes.value("models").toArray(), QJsonArray{"mivo:///Library/Shapes/Box.mivoScene"});
    EXPECT_EQ(shapes.value("shapes"), shapes.value("models"));
    // A known category without files keeps its key with an empty list. Unknown names and
    // non-string entries, as in the next check, leave no key at all.
    EXPECT_EQ(list(QJsonArray{"textures"}), (QJsonObject{{"textures", QJsonArray()}}));
    EXPECT_EQ(Text("list_library_files", QJsonObject{{"categories", QJsonArray{"cars", 3}}}), "{}");
}

} // namespace
