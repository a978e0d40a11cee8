/*
 * Checks how snapshots travel through scene files: the signals a load sends, which ids are kept,
 * how large pictures may be and what happens when an encoder fails. The tests load files into a
 * document and ask its snapshot manager for the result, or write snapshots into a buffer and walk
 * the chunks. RawSnapshot and SnapshotFile assemble files that a normal save would not give, such
 * as one with a repeated key. Signal spies and DocumentEvents have to exist before the action they
 * watch.
 */
#include "SceneFileFixture.h"

#include "DocumentEvents.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include "app/scenefile/SceneFileWriting.h"
#include "app/scenefile/chunks/SnapshotChunks.h"
#include "materials/ImageManager.h"

#include "ClassKeys.h"
#include "Exceptions.h"
#include "IImageSaver.h"
#include "IStringParameter.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

TEST_F(SceneFileTest, ALoadAnnouncesEachSnapshotThenTheListOnceAndAnImportReadsNone)
{
    Scene& source = m_pInstance->GetSceneImpl();
    // Saved before the snapshots are added, so one document gives both the empty and the filled
    // file.
    const QByteArray none = SavedBytes(*m_pInstance, "none.mivoScene");
    AddTwoSnapshots(source);
    Save(*m_pInstance, Path("two.mivoScene"));

    struct Row
    {
        const char* file;
        size_t count;
    };
    for (const Row row : {Row{"none.mivoScene", 0}, Row{"two.mivoScene", 2}}) {
        SCOPED_TRACE(row.file);
        const std::unique_ptr<CoreInstance> loaded = NewInstance();
        SnapshotManager& manager = Snapshots(loaded->GetSceneImpl());
        // Connected before the load, as a spy records only what is emitted after its creation.
        QSignalSpy announced(&manager, &ISnapshotManager::listChanged);
        ASSERT_TRUE(Load(*loaded, row.file));
        QCoreApplication::processEvents();
        ASSERT_EQ(manager.GetSnapshotCount(), row.count);
        std::vector<ISnapshot*> expected;
        for (size_t index = 0; index < row.count; ++index)
            expected.push_back(manager.GetSnapshot(index));
        // One signal with a null snapshot closes the series and stands for the list as a whole; an
        // empty list sends none.
        if (row.count > 0)
            expected.push_back(nullptr);
        std::vector<ISnapshot*> signalled;
        for (const QList<QVariant>& arguments : announced)
            signalled.push_back(arguments[0].value<ISnapshot*>());
        EXPECT_EQ(signalled, expected);
    }

    const std::unique_ptr<CoreInstance> target = NewInstance();
    SnapshotImpl* own = AppendSnapshot(target->GetSceneImpl(), "Own");
    QSignalSpy announced(&Snapshots(target->GetSceneImpl()), &ISnapshotManager::listChanged);
    // The last argument turns the load into an import, which leaves the file's two snapshots
    // unread.
    ASSERT_TRUE(Load(*target, "two.mivoScene", false));
    QCoreApplication::processEvents();
    ASSERT_EQ(Snapshots(target->GetSceneImpl()).GetSnapshotCount(), 1u);
    EXPECT_EQ(Snapshots(target->GetSceneImpl()).GetSnapshotImpl(0), own);
    EXPECT_EQ(announced.count(), 0);
}

namespace {

// A snapshot chunk by hand: the key only when given, the state text as the file stores it.
void RawSnapshot(SceneChunkWriter& out, const QString& name, const QString* key, const QByteArray& json,
                 const std::function<void(SceneChunkWriter&)>& body = {})
{
    out.BeginChunk(0xFF000A01);
    // 0x1DF is 479, or binary 1 1101 1111: of the nine low bits only bit 5 is clear.
    out.WriteUint32(0x1DF);
    out.WriteString(name);
    if (key)
        out.WriteString(*key);
    out.EndChunkData();
    out.BeginChunk(0xFF000A02);
    // The state is stored as a compressed stream, so even text that is no JSON unpacks correctly
    // and fails only when parsed.
    out.WriteBytes(SceneChunkWriter::CompressStream(json.constData(), size_t(json.size()), 1, 1));
    out.EndChunkData();
    out.EndChunk();
    if (body)
        body(out);
    out.EndChunk();
}

QByteArray SnapshotFile(const std::function<void(SceneChunkWriter&)>& snapshots)
{
    return RawFile([&](SceneChunkWriter& out) {
        out.BeginChunk(0xFF000A00);
        // The count stays 1 for any number of snapshots written by the callback; the key test puts
        // four behind it and expects all four.
        out.WriteUint32(1);
        out.EndChunkData();
        snapshots(out);
        out.EndChunk();
        RawNode(out, 0xFF000401, "Root");
    });
}

// A PSD file whose header alone claims the size: nothing after it decodes.
QByteArray PsdHeader(const QSize& size)
{
    QByteArray file("8BPS\0\1\0\0\0\0\0\0\0\3", 14);
    // Height comes before width in a PSD header, each as four bytes with the highest first, so
    // 4097 is written as 0, 0, 16, 1.
    for (const int side : {size.height(), size.width()})
        file.append(char(side >> 24)).append(char(side >> 16)).append(char(side >> 8)).append(char(side));
    return file + QByteArray("\0\x08\0\3", 4) + QByteArray(12, '\0');
}

bool IsFreshId(const QString& id)
{
    // The anchors make it exactly eight lower-case hexadecimal digits; an empty id does not match.
    return QRegularExpression("^[0-9a-f]{8}$").match(id).hasMatch();
}

} // namespace

TEST_F(SceneFileTest, SnapshotKeysAreKeptOnlyWhenUsableAndBadStateTextGivesAnEmptyState)
{
    const QString key = "0badc0de";
    const QString empty;
    WriteFile(Path("keys.mivoScene"), SnapshotFile([&](SceneChunkWriter& out) {
                  RawSnapshot(out, "Keyed", &key, R"({"name":"Keyed","flags":479})");
                  RawSnapshot(out, "Older", nullptr, "{}");
                  RawSnapshot(out, "Empty key", &empty, "{}");
                  // The key is already taken by the first snapshot and the text is cut off, so
                  // both a new id and an empty state are expected.
                  RawSnapshot(out, "Twin", &key, "{not json");
              }));
    ASSERT_TRUE(Load(*m_pInstance, "keys.mivoScene"));
    SnapshotManager& manager = Snapshots(m_pInstance->GetSceneImpl());
    ASSERT_EQ(manager.GetSnapshotCount(), 4u);
    EXPECT_EQ(manager.GetSnapshotImpl(0)->GetId(), key);
    EXPECT_EQ(manager.GetSnapshotImpl(0)->GetState(), QVariantMap({{"name", "Keyed"}, {"flags", 479}}));
    std::set<QString> ids{key};
    for (size_t index = 1; index < 4; ++index) {
        SnapshotImpl& snapshot = *manager.GetSnapshotImpl(index);
        SCOPED_TRACE(snapshot.GetNameParameter()->GetValue().toStdString());
        EXPECT_TRUE(IsFreshId(snapshot.GetId())) << snapshot.GetId().toStdString();
        EXPECT_TRUE(ids.insert(snapshot.GetId()).second);
    }
    EXPECT_TRUE(manager.GetSnapshotImpl(3)->GetState().isEmpty());
    // The kept key is never issued afterwards, even when it is the first candidate.
    Scene& scene = m_pInstance->GetSceneImpl();
    // Offers the kept key once and random ids afterwards. A scene that had not registered the key
    // would hand it out on the first call.
    scene.SetIdSource([key, offered = false]() mutable {
        const bool first = !offered;
        offered = true;
        return first ? key : QUuid::createUuid().toString(QUuid::Id128).left(8);
    });
    EXPECT_NE(scene.CreateUniqueId(), key);
}

TEST_F(SceneFileTest, SnapshotPicturesAboveTheirLimitsAreSkippedByTheirHeader)
{
    struct Row
    {
        const char* name;
        quint32 chunk;
        QSize size;
        bool kept;
        // The PNG of that size when empty. Qt cannot measure the others, so only their decoder can refuse them
        // before decoding.
        QByteArray file;
    };
    // Each limit is tried by a single pixel: 4096 passes for a preview and 4097 does not. A
    // lightmap may be 4097 wide but not 16385.
    const Row rows[] = {
        {"preview at the limit", 0xFF000A03, QSize(4096, 1), true, {}},
        {"preview too wide", 0xFF000A03, QSize(4097, 1), false, {}},
        {"preview too high", 0xFF000A03, QSize(1, 4097), false, {}},
        {"lightmap above the preview limit", 0xFF000A10, QSize(4097, 2), true, {}},
        {"lightmap too wide", 0xFF000A10, QSize(16385, 1), false, {}},
        {"PSD preview too wide", 0xFF000A03, QSize(4097, 1), false, PsdHeader(QSize(4097, 1))},
        {"Radiance lightmap too high", 0xFF000A10, QSize(1, 16385), false,
         "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 16385 +X 1\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows without bytes of their own get a real PNG of the stated size.
        const QByteArray file = row.file.isEmpty() ? Png(row.size) : row.file;
        WriteFile(Path("picture.mivoScene"), SnapshotFile([&](SceneChunkWriter& out) {
                      RawSnapshot(out, "Pictured", nullptr, "{}",
                                  [&](SceneChunkWriter& snapshot) { snapshot.WriteBytesChunk(row.chunk, file); });
                  }));
        DocumentEvents events(m_pInstance.get(), &m_pInstance->GetSceneImpl());
        ASSERT_TRUE(Load(*m_pInstance, "picture.mivoScene"));
        SnapshotImpl& snapshot = *Snapshots(m_pInstance->GetSceneImpl()).GetSnapshotImpl(0);
        const QImage preview = snapshot.GetPreview();
        const std::shared_ptr<IImage> lightmap = snapshot.GetLightmap();
        // Stays an invalid size unless the picture arrived, which is what a skipped row expects.
        QSize loaded;
        if (row.chunk == 0xFF000A03 && !preview.isNull())
            loaded = preview.size();
        if (row.chunk == 0xFF000A10 && lightmap)
            loaded = QSize(lightmap->GetWidth(), lightmap->GetHeight());
        EXPECT_EQ(loaded, row.kept ? row.size : QSize());
        EXPECT_EQ(events.Messages().count("WARNING Snapshot picture too large, skipped"), row.kept ? 0 : 1);
    }
}

namespace {

// An encoder that always fails, as a broken plug-in would.
class FailingPngSaver : public IImageSaver
{
public:
    QByteArray Save(std::shared_ptr<IImage>, IImageManager*, int) override
    {
        // The exception type matters, as its text is expected to return inside a warning and not
        // to end the save.
        throw ImageFormatException(QStringLiteral("Encoder out of order"));
    }
};

} // namespace

TEST_F(SceneFileTest, APreviewThatCannotBeEncodedIsLeftOutWithAWarning)
{
    RegisterClassKey<FailingPngSaver>("images.saving.failingPng");
    // A separate manager keeps the failing encoder away from the application's own one.
    ImageManager images(App().GetMainFactory(), App().GetLog(), false);
    images.RegisterSaver("images.saving.failingPng", {"image/png", "PNG files", "png", IImage::Byte});
    Scene& scene = m_pInstance->GetSceneImpl();
    SnapshotImpl* snapshot = AppendSnapshot(scene, "Broken preview");
    QImage preview(4, 4, QImage::Format_ARGB32);
    preview.fill(Qt::red);
    snapshot->SetPreview(preview);

    DocumentEvents events(m_pInstance.get(), &scene);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SceneChunkWriter out(&buffer);
    sSceneWriting writing(out);
    // Writing into a buffer directly lets the test pass in this manager.
    WriteSnapshots(writing, Snapshots(scene), &images);

    EXPECT_TRUE(events.Messages().contains("WARNING Error while saving snapshot preview: Encoder out of order"))
        << events.All().join('\n').toStdString();
    std::vector<quint32> ids;
    SceneChunkReader reader(buffer.data());
    // Goes down two levels, list and snapshot, passing over the own fields of each to reach the
    // snapshot's parts.
    ASSERT_EQ(reader.OpenChunk(), 0xFF000A00u);
    reader.SkipToSubchunks();
    ASSERT_EQ(reader.OpenChunk(), 0xFF000A01u);
    reader.SkipToSubchunks();
    while (reader.IsInsideChunk()) {
        ids.push_back(reader.OpenChunk());
        reader.CloseChunk();
    }
    // The preview chunk 0xFF000A03 is absent while the parts after it are present, so the failure
    // costs only the picture.
    EXPECT_EQ(ids, (std::vector<quint32>{0xFF000A02, 0xFF000A04, 0xFF000A05}));
}
