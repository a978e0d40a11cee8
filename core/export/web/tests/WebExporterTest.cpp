/*
 * Exports small scenes to web pages and checks the returned map, which holds file contents under
 * their names. In the fixture's cases SetUp makes a fresh document, AddCubeNode and AddSnapshot
 * fill it, and Export passes it to the core instance together with Template. The packed scene
 * under ":share-with-us" is then taken apart by Unpack and InflateBlockAt, which follow its length
 * fields. ExportOnAPoolThread runs the same export away from the scene's thread and keeps this
 * thread's event loop turning meanwhile. The last case calls WebExporter directly, so that its
 * exception reaches the test.
 */
#include "export/web/WebExporter.h"

#include "WebTestCube.h"
#include "ZipArchiveReader.h"

#include "LogCapture.h"
#include "QtPrinters.h"
#include "TestDocument.h"

#include "app/Application.h"
#include "materials/ImageManager.h"
#include "materials/textures/TextureImpl.h"
#include "scene/Scene.h"
#include "scene/snapshots/SnapshotImpl.h"
#include "scene/snapshots/SnapshotManager.h"

#include "Exceptions.h"
#include "FileUtils.h"
#include "IApplicationContext.h"
#include "IGeometry.h"
#include "IColorParameter.h"
#include "IImageManager.h"
#include "IMaterialManager.h"
#include "IMeshNode.h"
#include "INode.h"
#include "PoolTasks.h"
#include "ThreadCalls.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSemaphore>
#include <QThreadPool>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

// The expected pages below are this text with both placeholders filled in. The attribute
// placeholder touches "<html" without a space, so the replacement brings its own leading space, or
// is empty and leaves a plain "<html>".
const QByteArray Template = "<html{{MIVO_DATA_SCENE_ATTRIBUTE}}><body>{{MIVO_SCRIPT}}</body></html>";

// The running application with its services and the picture plug-in's savers, started once.
Application& App()
{
    // Comes before the cast, since QCoreApplication::instance() is null until an application
    // object exists and the result is dereferenced at once.
    TestApplicationContext();
    auto& application = *qobject_cast<Application*>(QCoreApplication::instance());
    // The initialiser of a static local runs on the first call only, so each later App() skips the
    // plug-in start.
    static const bool started = [&] {
        application.StartPlugins();
        return true;
    }();
    (void)started;
    return application;
}

// Needs four readable bytes at the offset and does not check for them; Unpack tests the size
// before it reads the header. The offset need not be a multiple of four.
uint32_t ReadU32(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// A zlib stream inflated; qUncompress takes one behind a size hint, which it grows past as needed.
QByteArray InflateZlibStream(const QByteArray& stream)
{
    return qUncompress(QByteArray(4, '\0') + stream);
}

// The payload of the data block at offset: a little-endian length, then that many bytes of zlib stream.
QByteArray InflateBlockAt(const QByteArray& data, uint32_t offset)
{
    // The offset counts from the start of the data part, not of the packed file. With offset 100
    // and a stored length of 20, the stream is bytes 104 to 123.
    return InflateZlibStream(data.mid(int(offset) + 4, int(ReadU32(data, int(offset)))));
}

// The packed data file's parts: the description and the data part behind it.
struct sPacked
{
    QVariantMap description;
    QByteArray data;
};

// The file starts with two little-endian lengths, n1 and n2, followed by n1 bytes of compressed
// JSON and n2 bytes of data. With n1 = 100 and n2 = 50 the file has 158 bytes and the data part
// starts at 108. The blocks inside the data part stay compressed, as the offsets in the
// description refer to them in that form.
sPacked Unpack(const QByteArray& packed)
{
    sPacked result;
    if (packed.size() < 8) {
        // A non-fatal failure, because a function that returns a value cannot use ASSERT. The
        // caller goes on with an empty description and empty data.
        ADD_FAILURE() << "packed data of " << packed.size() << " bytes";
        return result;
    }
    const uint32_t n1 = ReadU32(packed, 0);
    const uint32_t n2 = ReadU32(packed, 4);
    // Summed in 64 bits, so two large 32-bit lengths cannot wrap round to a size that happens to
    // match.
    EXPECT_EQ(qint64(packed.size()), 8 + qint64(n1) + qint64(n2));
    result.description = QJsonDocument::fromJson(InflateZlibStream(packed.mid(8, int(n1)))).toVariant().toMap();
    result.data = packed.mid(8 + int(n1));
    return result;
}

// Google Test builds a new fixture object for each test, so neither nodes, snapshots nor the
// cached material carry over from one test to the next.
class WebExporterTest : public ::testing::Test
{
protected:
    // The driver's cases need no ground shadow and no full-size environment: both are traced or convolved again by
    // every export and made most of these tests' time; the scene-wide keys' own tests export them. A small
    // environment picture still takes every texture step.
    void SetUp() override
    {
        m_pDocument.reset(App().CreateCoreInstance());
        ASSERT_TRUE(m_pDocument);
        // Switched off without an undo entry; the pool test further down turns it on again because
        // it wants that work done.
        GetScene().GetFloorEnabledParameter()->SetValueNoUndo(false);
        SetEnvironment(64, 32);
    }

    void SetEnvironment(int width, int height)
    {
        // Replaces the picture inside the scene's existing environment texture, so the parameter
        // keeps pointing at the same texture object. The scene must already have one.
        auto* environment = static_cast<TextureImpl*>(GetScene().GetEnvironmentColorParameter()->GetTexture());
        environment->SetImage(App().GetImageManager()->CreateImage(width, height, IImage::RGB, IImage::Float));
    }

    // Runs the export on a pool thread while this thread's event loop turns, as the export window does.
    QVariantMap ExportOnAPoolThread(const sExportOptions& options)
    {
        QVariantMap result;
        std::atomic<bool> done{false};
        // The task holds references to these three locals. That works because exec() returns only
        // after the quit that the task posts as its last step.
        QEventLoop loop;
        StartPoolTask([&] {
            result = Export(options);
            // Stored after the result is complete, so a thread that reads true here also sees the
            // finished map.
            done.store(true);
            // Posted rather than called directly: a quit() made before exec() has started would be
            // lost and the loop would then run on, whereas a posted call waits in the queue.
            PostToThreadOf(&loop, [&loop] { loop.quit(); });
        });
        loop.exec();
        // The flag, not the loop's queue, orders the result for ThreadSanitizer.
        EXPECT_TRUE(done.load());
        return result;
    }

    Scene& GetScene() { return *static_cast<Scene*>(m_pDocument->GetScene()); }

    // The material is made for the first cube and reused for later ones. With the default centre
    // two cubes get identical arrays, which is what the block sharing test relies on; their names
    // make no difference to the geometry.
    IMeshNode* AddCubeNode(const QString& name, const glm::vec3& centre = glm::vec3(0.0f))
    {
        auto* node = dynamic_cast<IMeshNode*>(GetScene().GetRoot().CreateChildNode(name, SceneElementMeshNode, true));
        if (!m_pMaterial)
            m_pMaterial = GetScene().GetMaterialManager()->CreateMaterial(QStringLiteral("Red"));
        const sGeometryData cube = MakeTestCube(centre);
        IGeometry* geometry = node->AddGeometry(m_pMaterial);
        geometry->SetVertices(cube.vertices);
        geometry->SetIndices(cube.indices);
        geometry->SetUVSet(0, cube.uvSets[0]);
        return node;
    }

    // Appends at the end, the count being the first free index. Names may repeat, as the progress
    // test shows by adding three alike. The pointer is for reading the snapshot later; nothing
    // here deletes it.
    SnapshotImpl* AddSnapshot(const QString& name)
    {
        auto* snapshot = new SnapshotImpl(&GetScene(), name);
        SnapshotManager& manager = GetScene().GetSnapshotManagerImpl();
        manager.InsertSnapshot(snapshot, manager.GetSnapshotCount());
        return snapshot;
    }

    QVariantMap Export(const sExportOptions& options) { return m_pDocument->ExportWeb(Template, options); }

    std::unique_ptr<ICoreInstance> m_pDocument;
    IMaterial* m_pMaterial = nullptr;
};

// Sets the three fields that these tests vary and leaves any others at their defaults.
sExportOptions Options(const QString& name, bool forServer, bool zip)
{
    sExportOptions options;
    options.name = name;
    options.exportForServer = forServer;
    options.createZip = zip;
    return options;
}

} // namespace

TEST_F(WebExporterTest, TheResultHoldsTheEntriesOfItsForm)
{
    AddCubeNode("Cube");
    struct Row
    {
        bool forServer;
        bool zip;
        QStringList files;
    };
    // The file lists are in the map's own order, since QVariantMap sorts its keys: the colon of
    // ":share-with-us" comes before letters, and "scene.html" before "scene.mivoDat".
    const Row rows[] = {
        {false, false, {"scene.html"}},
        {true, false, {"mivo-3.0.0.js", "scene.html", "scene.mivoDat"}},
        {false, true, {"scene.zip"}},
        {true, true, {"scene.zip"}},
    };
    // Filled by the first row and compared in each row, so the inline form without an archive has
    // to stay first in the table.
    QByteArray inlineShare;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.files.join(' ').toStdString());
        LogCapture log;
        const QVariantMap result = Export(Options("scene", row.forServer, row.zip));
        EXPECT_EQ(result.keys(), QStringList{":share-with-us"} + row.files) << "no renderer, no preview\n"
                                                                            << log.Captured().join('\n').toStdString();
        const QByteArray share = result.value(":share-with-us").toByteArray();
        // In the server form the shared bytes and the data file beside the page are the same
        // packing.
        if (row.forServer && !row.zip) {
            EXPECT_EQ(share, result.value("scene.mivoDat").toByteArray());
        }
        if (!row.forServer && !row.zip)
            inlineShare = share;
        // No quads or leader lines, whose ids are drawn anew: every form packs the same bytes.
        EXPECT_EQ(share, inlineShare);
    }
}

TEST_F(WebExporterTest, PagesCarryTheSceneInlineOrNameTheDataFile)
{
    AddCubeNode("Cube");
    const QByteArray inlinePage = Export(Options("scene", false, false)).value("scene.html").toByteArray();
    // The attribute placeholder has vanished without a trace here, and the script stands directly
    // in the body.
    EXPECT_TRUE(
        inlinePage.startsWith("<html><body><script type=\"text/javascript\">\nfunction mivoCreate(viewport) {"));
    EXPECT_TRUE(inlinePage.endsWith("</script></body></html>"));
    // The player script reads the attribute by name; the inline page itself carries none.
    EXPECT_FALSE(inlinePage.contains(" data-scene="));
    // A placeholder inside the player script, which must be gone from the page. The server form
    // below shows the value that such a setting gets.
    EXPECT_FALSE(inlinePage.contains("$SUPPORT_HI_DPI"));

    // A name with a space tells the two spellings apart: the map's keys keep the space, while the
    // attribute in the page holds it as %20 because it is read as a URL.
    const QVariantMap files = Export(Options("my scene", true, false));
    EXPECT_EQ(files.value("my scene.html").toByteArray(),
              "<html data-scene=\"my%20scene.mivoDat\"><body><script type=\"text/javascript\" "
              "src=\"mivo-3.0.0.js\"></script></body></html>");
    EXPECT_TRUE(files.contains("my scene.mivoDat"));
    EXPECT_TRUE(files.value("mivo-3.0.0.js").toByteArray().contains("supportHighDPI: true"));
}

TEST_F(WebExporterTest, TheArchiveHoldsTheSameEntriesAsTheExportWithoutIt)
{
    AddCubeNode("Cube");
    for (bool forServer : {false, true}) {
        const QVariantMap plain = Export(Options("scene", forServer, false));
        const QVariantMap zipped = Export(Options("scene", forServer, true));
        const QByteArray archive = zipped.value("scene.zip").toByteArray();
        // The shared packing is an entry of the result but not a file, so it is taken out before
        // the comparison with the archive. Two separate exports can be compared byte for byte here
        // because the scene does not change between them.
        QVariantMap expected = plain;
        expected.remove(":share-with-us");
        QVariantMap members;
        for (const auto& member : ReadZipMembers(archive))
            members.insert(member.first, member.second);
        EXPECT_EQ(members, expected) << "file form: " << forServer;
        EXPECT_EQ(zipped.value(":share-with-us"), plain.value(":share-with-us"));
    }
}

TEST_F(WebExporterTest, ThePackedDataHoldsTheDescriptionThenTheBlocks)
{
    // Exported before any node exists, so the first shader block sits at offset 0 of the data
    // part.
    const sPacked empty = Unpack(Export(Options("scene", true, false)).value(":share-with-us").toByteArray());
    const QVariantList shaders = empty.description.value("shaders").toList();
    ASSERT_EQ(shaders.size(), 6);
    EXPECT_EQ(shaders[0].toInt(), 0) << "nothing comes before the shaders in an empty scene";
    // In the order of the description's "shaders" list: a vertex and then a fragment shader for
    // background, material and blend. Each list entry is a block offset, and the block must
    // inflate to exactly the resource's bytes.
    const char* const sources[] = {":/background.vs", ":/background.fs", ":/material.vs",
                                   ":/material.fs",   ":/blend.vs",      ":/blend.fs"};
    for (int index = 0; index < 6; ++index)
        EXPECT_EQ(InflateBlockAt(empty.data, uint32_t(shaders[index].toInt())), ReadAllFile(sources[index]));

    AddCubeNode("Cube");
    const sPacked cube = Unpack(Export(Options("scene", true, false)).value(":share-with-us").toByteArray());
    EXPECT_EQ(cube.description.value("version").toString(), "3.0.0");
    const QVariantMap root = cube.description.value("root").toMap();
    EXPECT_EQ(cube.description.value("rId"), root.value("id"));
    EXPECT_FALSE(root.value("id").toString().isEmpty());
    EXPECT_EQ(root.value("children").toList().size(), 1);
}

TEST_F(WebExporterTest, TwoIdenticalCubesShareTheirBlocks)
{
    AddCubeNode("Left");
    AddCubeNode("Right");
    LogCapture log;
    const sPacked packed = Unpack(Export(Options("scene", true, false)).value(":share-with-us").toByteArray());
    // The first number of each pair counts what was written, the second what the scene uses. A
    // cube has 12 triangles and 24 vertices, so two cubes use 24 and 48 while one set is stored.
    EXPECT_TRUE(log.Captured().contains("INFO HTML info: 2 geometries, 12/24 triangles, 24/48 vertices"))
        << log.Captured().join('\n').toStdString();
    const QVariantList children = packed.description.value("root").toMap().value("children").toList();
    ASSERT_EQ(children.size(), 2);
    // Reads the first geometry's "data" as a map, the form it has when the geometry fits into one
    // draw chunk.
    const auto part = [&](int child) {
        return children[child].toMap().value("geometries").toList().value(0).toMap().value("data").toMap();
    };
    // The values are offsets into the data part, so equal values mean that both cubes point at the
    // same block.
    for (const char* key : {"vertices", "normals", "indices"})
        EXPECT_EQ(part(0).value(key), part(1).value(key)) << key;
}

TEST_F(WebExporterTest, ProgressRisesThroughTheStages)
{
    struct Row
    {
        int snapshots;
        std::vector<float> expected; // in order, among the values emitted
    };
    // Three snapshots split the span from 0.15 to 0.7 into four steps of 0.1375: 0.2875, 0.425,
    // 0.5625 and 0.7. Without snapshots that span stays silent.
    const Row rows[] = {
        {0, {0.0f, 0.1f, 0.15f, 1.0f}},
        {3, {0.0f, 0.1f, 0.15f, 0.2875f, 0.425f, 0.5625f, 0.7f, 1.0f}},
    };
    AddCubeNode("Cube");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.snapshots);
        // Tops up the one document that all rows share, so the rows have to be in rising order of
        // snapshots.
        while (int(GetScene().GetSnapshotManagerImpl().GetSnapshotCount()) < row.snapshots)
            AddSnapshot(QStringLiteral("Snapshot"));
        // A new spy for each row, connected before the export starts, so it holds that run's
        // values alone.
        QSignalSpy spy(m_pDocument.get(), &ICoreInstance::exportProgress);
        ASSERT_FALSE(Export(Options("scene", true, false)).isEmpty());
        std::vector<float> values;
        for (const QList<QVariant>& arguments : spy)
            values.push_back(arguments.at(0).toFloat());
        ASSERT_FALSE(values.empty());
        for (size_t index = 1; index < values.size(); ++index)
            EXPECT_GE(values[index], values[index - 1]) << "at " << index;
        // Looks for the expected values as a subsequence: next moves on at a match and stays at
        // other values. Emitted values 0, 0.05 and 0.1 would take it to 1, leave it there, then
        // take it to 2. Only a run that meets them all in order reaches the size of the list.
        size_t next = 0;
        for (float value : values) {
            if (next < row.expected.size() && std::abs(value - row.expected[next]) < 1e-6f)
                ++next;
            if (row.snapshots == 0) {
                EXPECT_FALSE(value > 0.15f + 1e-6f && value < 0.7f - 1e-6f) << value;
            }
        }
        EXPECT_EQ(next, row.expected.size());
        EXPECT_FLOAT_EQ(values.back(), 1.0f);
    }
}

TEST_F(WebExporterTest, TheDocumentIsAsBeforeAndUnlockedAfterEveryExport)
{
    AddCubeNode("Cube");
    AddSnapshot(QStringLiteral("First"));
    const QVariantMap before = GetScene().GetSceneState(1);
    // One name that exports and one that is refused because it leads out of the folder. Both ways
    // out must leave the scene's state and lock count untouched.
    for (const QString& name : {QStringLiteral("scene"), QStringLiteral("../bad")}) {
        SCOPED_TRACE(name.toStdString());
        LogCapture log;
        const QVariantMap result = Export(Options(name, true, false));
        // A refused name shows as an empty map, not as an exception.
        EXPECT_EQ(result.isEmpty(), name != "scene");
        if (result.isEmpty()) {
            EXPECT_TRUE(log.Captured().contains("ERROR Invalid export name"))
                << log.Captured().join('\n').toStdString();
        }
        EXPECT_EQ(GetScene().GetSceneState(1), before);
        EXPECT_EQ(GetScene().GetLockCount(), 0);
    }
}

TEST_F(WebExporterTest, SnapshotsHoldTheirFlagsAfterAnExportOnAnyThread)
{
    AddCubeNode("Cube");
    SnapshotImpl* snapshot = AddSnapshot(QStringLiteral("First"));
    // Without this the checks below would prove nothing, as the flags could have been there before
    // the export wrote them.
    ASSERT_FALSE(snapshot->GetState().contains("flags"));
    Export(Options("scene", true, false));
    EXPECT_EQ(snapshot->GetState().value("flags").toUInt(), snapshot->GetFlags()) << "at once on the scene's thread";

    SnapshotImpl* second = AddSnapshot(QStringLiteral("Second"));
    const QVariantMap pooled = ExportOnAPoolThread(Options("scene", true, false));
    EXPECT_FALSE(pooled.isEmpty());
    // From a pool thread the flags reach the snapshot through this thread's event queue, possibly
    // after the result is back, so events are processed until the key appears.
    while (!second->GetState().contains("flags"))
        QCoreApplication::processEvents(); // one turn of this thread's loop
    EXPECT_EQ(second->GetState().value("flags").toUInt(), second->GetFlags());
}

TEST_F(WebExporterTest, AnExportOnAPoolThreadEndsWhileEveryOtherPoolThreadWaits)
{
    AddCubeNode("Cube");
    // The ground shadow's rows too go to the pool.
    GetScene().GetFloorEnabledParameter()->SetValueNoUndo(true);
    SetEnvironment(512, 256);

    // Every pool thread but one waits, so the export's parallel picture steps find no helper free.
    const int blockers = std::max(QThreadPool::globalInstance()->maxThreadCount() - 1, 0);
    // Both semaphores are captured by reference, so the tasks have to end before this scope does;
    // WaitForPoolTasks below sees to that.
    QSemaphore started;
    QSemaphore release;
    for (int index = 0; index < blockers; ++index) {
        StartPoolTask([&] {
            started.release();
            release.acquire();
        });
    }
    // Waits until each blocker really occupies its thread. With a pool of 8 threads, 7 are then
    // held and the export gets the last one; with a single thread there are no blockers and this
    // returns at once.
    started.acquire(blockers);
    const QVariantMap result = ExportOnAPoolThread(Options("scene", true, false));
    release.release(blockers);
    WaitForPoolTasks();
    const sPacked packed = Unpack(result.value(":share-with-us").toByteArray());
    // The environment names its texture by id, and the size stands in the entry of the "textures"
    // list with that id. A picture 512 wide gives faces of 128.
    const QString key = packed.description.value("environment").toMap().value("texture").toString();
    bool found = false;
    for (const QVariant& texture : packed.description.value("textures").toList()) {
        const QVariantMap object = texture.toMap();
        if (object.value("id").toString() == key) {
            found = true;
            EXPECT_EQ(object.value("w").toInt(), 128) << "faces a quarter of the picture's width";
        }
    }
    EXPECT_TRUE(found) << key.toStdString();
}

TEST(WebExporter, WithoutAJpegSaverTheExportFailsBeforeLockingAnything)
{
    // A document whose image manager knows no saver at all: the first one asked for ends the export.
    class ContextWithoutSavers : public IApplicationContext
    {
    public:
        // Hands each service on to the running application except the image manager, which is its
        // own.
        ContextWithoutSavers() : m_running(App()), m_images(App().GetMainFactory(), App().GetLog(), false) {}
        IImageManager* GetImageManager() override { return &m_images; }
        IModelLoadersRegistry* GetModelLoadersRegistry() override { return m_running.GetModelLoadersRegistry(); }
        IModelSaversRegistry* GetModelSaversRegistry() override { return m_running.GetModelSaversRegistry(); }
        ILog* GetLog() override { return m_running.GetLog(); }
        ISettings* GetSettings() override { return m_running.GetSettings(); }
        QDir GetResourcesFolder() const override { return m_running.GetResourcesFolder(); }
        QString GetShortResourcePath(const QString& path) const override
        {
            return m_running.GetShortResourcePath(path);
        }
        QString GetFullResourcePath(const QString& path) const override { return m_running.GetFullResourcePath(path); }
        bool IsInternalResource(const QString& path) const override { return m_running.IsInternalResource(path); }
        QString GetCorrectResourcePath(const QString& path, const QString& folder) const override
        {
            return m_running.GetCorrectResourcePath(path, folder);
        }
        ICoreInstance* CreateCoreInstance() override { return nullptr; }
        QByteArray GetCoreJS() const override { return m_running.GetCoreJS(); }
        sMaterialInformation LoadMaterialInformation(const QByteArray& data) const override
        {
            return m_running.LoadMaterialInformation(data);
        }

    private:
        IApplicationContext& m_running;
        ImageManager m_images;
    } context;
    // Declared after the context and so destroyed before it, which keeps the context alive for as
    // long as the document may use it.
    TestDocument document(&context);
    Scene& scene = document.GetSceneImpl();
    WebExporter exporter;
    try {
        // Called without the core instance in between, which would log the error instead of
        // letting it through.
        exporter.Export(&scene, nullptr, Template, Options("scene", false, false));
        ADD_FAILURE() << "exported without savers";
    } catch (const Exception& exception) {
        // The text the core instance logs as the export's error.
        EXPECT_EQ(exception.GetErrorText(), "Can't find saving plugin for MIME type 'image/jpeg'");
    }
    EXPECT_EQ(scene.GetLockCount(), 0);
    scene.GetRoot().CreateChildNode(QStringLiteral("After"), SceneElementNode, true);
    EXPECT_EQ(scene.GetRoot().GetChildCount(SceneElementAllNodes), 1u) << "a following edit is not blocked";
}
