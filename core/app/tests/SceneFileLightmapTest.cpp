/*
 * Checks how a baked lightmap passes through saving, loading and importing a scene. One test saves
 * a lit scene, inspects the chunk list, loads the file into a second instance and saves it again
 * to compare bytes. Others cover a scene without a lightmap, a load over a lit document, and
 * hand-built files whose lightmap chunk holds an unusual or unusable picture. The tests share
 * files by name within the fixture's directory, so each file has to be written before the load
 * that names it.
 */
#include "NativeSceneFiles.h"

#include "app/Application.h"

#include "IImage.h"
#include "IImageManager.h"

#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr quint32 SettingsChunk = 0xFF000100;
constexpr quint32 LightmapChunk = 0xFF000130;

// The cast result is dereferenced directly, so these tests need the running application object to
// be an Application and not a plain QCoreApplication.
IImageManager& Images()
{
    return *qobject_cast<Application*>(QCoreApplication::instance())->GetImageManager();
}

// 64 x 32 grey bytes holding every byte value eight times.
std::shared_ptr<IImage> EveryByteLightmap()
{
    std::shared_ptr<IImage> picture = Images().CreateImage(64, 32, IImage::Gray, IImage::Byte);
    auto* bytes = static_cast<uchar*>(picture->GetData());
    // 7 and 256 share no factor, so each run of 256 steps visits every value once, and 2048 pixels
    // make eight runs. Index 37 gives 259 % 256 = 3.
    for (int index = 0; index < 64 * 32; ++index)
        bytes[index] = uchar(index * 7 % 256);
    return picture;
}

// Copies the pixels for comparison, taking one byte per channel and rows without padding. A 64 x
// 32 grey picture gives 2048 bytes; a format other than grey or RGB counts as four channels.
QByteArray Bytes(const std::shared_ptr<IImage>& picture)
{
    const int channels = picture->GetFormat() == IImage::Gray ? 1 : picture->GetFormat() == IImage::RGB ? 3 : 4;
    return QByteArray(static_cast<const char*>(picture->GetData()),
                      picture->GetWidth() * picture->GetHeight() * channels);
}

// A file whose settings hold only a lightmap chunk of the given bytes.
QByteArray LightmapFile(const QByteArray& lightmap)
{
    return RawFile([&](SceneChunkWriter& out) {
        out.BeginChunk(SettingsChunk);
        // The settings chunk's own data is this single zero. EndChunkData closes it, so the
        // lightmap that follows is a subchunk and not more data.
        out.WriteUint32(0);
        out.EndChunkData();
        out.WriteBytesChunk(LightmapChunk, lightmap);
        out.EndChunk();
        RawNode(out, 0xFF000401, "Root");
    });
}

using SceneFileLightmapTest = NativeSceneFileTest;

} // namespace

TEST_F(SceneFileLightmapTest, TheLightmapIsTheLastSettingAndComesBackByteForByte)
{
    const std::shared_ptr<IImage> lightmap = EveryByteLightmap();
    m_pInstance->GetSceneImpl().SetLightmap(lightmap);
    const QByteArray first = SavedBytes(*m_pInstance, "lit.mivoScene");

    const std::vector<sChunkEntry> chunks = ListChunks(first);
    const sChunkEntry* settings = FindChunk(chunks, SettingsChunk);
    ASSERT_TRUE(settings);
    const sChunkEntry* lightmapChunk = FindChunk(chunks, LightmapChunk);
    ASSERT_TRUE(lightmapChunk);
    // One level deeper and ending on the same byte as the settings chunk means a direct child with
    // nothing after it.
    EXPECT_EQ(lightmapChunk->depth, settings->depth + 1);
    EXPECT_EQ(lightmapChunk->offset + lightmapChunk->size, settings->offset + settings->size) << "the last one";

    const std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(Load(*loaded, "lit.mivoScene"));
    const std::shared_ptr<IImage> copy = loaded->GetSceneImpl().GetBakedLightmap();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetFormat(), IImage::Gray);
    EXPECT_EQ(copy->GetDataType(), IImage::Byte);
    ASSERT_EQ(QSize(copy->GetWidth(), copy->GetHeight()), QSize(64, 32));
    EXPECT_EQ(Bytes(copy), Bytes(lightmap));
    ASSERT_TRUE(loaded->GetSceneImpl().GetDisplayedLightmap());

    // Saving the loaded document must reproduce the whole file, not just the lightmap chunk.
    EXPECT_EQ(SavedBytes(*loaded, "again.mivoScene"), first);
}

TEST_F(SceneFileLightmapTest, WithoutALightmapNoChunkIsWrittenAndAnImportTakesNone)
{
    EXPECT_FALSE(FindChunk(ListChunks(SavedBytes(*m_pInstance, "plain.mivoScene")), LightmapChunk));

    const std::unique_ptr<CoreInstance> lit = NewInstance();
    lit->GetSceneImpl().SetLightmap(EveryByteLightmap());
    SavedBytes(*lit, "lit.mivoScene");
    // The false argument makes this an import into the existing document, which leaves its missing
    // lightmap missing although the file has one.
    ASSERT_TRUE(Load(*m_pInstance, "lit.mivoScene", false));
    EXPECT_FALSE(m_pInstance->GetSceneImpl().GetBakedLightmap());
}

TEST_F(SceneFileLightmapTest, ALoadKeepsNoLightmapOfTheDocumentBefore)
{
    SavedBytes(*m_pInstance, "plain.mivoScene");
    const std::unique_ptr<CoreInstance> lit = NewInstance();
    Scene& scene = lit->GetSceneImpl();
    scene.SetLightmap(EveryByteLightmap());
    DocumentEvents events(lit.get(), &scene);
    // The spy is attached after SetLightmap, so the single signal expected below comes from the
    // load alone.
    QSignalSpy changed(&scene, &Scene::lightmapChanged);
    ASSERT_TRUE(Load(*lit, "plain.mivoScene"));
    EXPECT_FALSE(scene.GetBakedLightmap());
    EXPECT_FALSE(scene.GetDisplayedLightmap());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(FindChunk(ListChunks(SavedBytes(*lit, "again.mivoScene")), LightmapChunk));
}

TEST_F(SceneFileLightmapTest, LightmapChunksThatGiveNoGreyPictureLoadNoneAndTheDocumentLoads)
{
    QImage colour(3, 2, QImage::Format_RGB32);
    // The three channels differ, so the expected 200 can only be the red one; their mean would be
    // 80.
    colour.fill(QColor(200, 10, 30));
    // One row above the 16384 limit, which is the smallest height that must be skipped.
    QImage tall(1, 16385, QImage::Format_Grayscale8);
    tall.fill(Qt::gray);
    struct Row
    {
        const char* name;
        QByteArray bytes;
        int red; // the loaded lightmap's first byte, -1 for none
        const char* warning;
    };
    const Row rows[] = {
        {"colour picture: its red", PngBytes(colour), 200, nullptr},
        {"undecodable bytes", QByteArray("not a picture at all"), -1, nullptr},
        {"zero length", QByteArray(), -1, nullptr},
        {"taller than 16384", PngBytes(tall), -1, "WARNING Lightmap picture too large, skipped"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(Path("odd.mivoScene"), LightmapFile(row.bytes));
        const std::unique_ptr<CoreInstance> instance = NewInstance();
        Scene& scene = instance->GetSceneImpl();
        // A lightmap is in place before the load, so finding none afterwards proves that the load
        // removed it.
        scene.SetLightmap(EveryByteLightmap());
        DocumentEvents events(instance.get(), &scene);
        ASSERT_TRUE(Load(*instance, "odd.mivoScene"));
        const std::shared_ptr<IImage> lightmap = scene.GetBakedLightmap();
        if (row.red < 0) {
            EXPECT_FALSE(lightmap);
        } else {
            ASSERT_TRUE(lightmap);
            EXPECT_EQ(lightmap->GetFormat(), IImage::Gray);
            EXPECT_EQ(int(static_cast<const uchar*>(lightmap->GetData())[0]), row.red);
        }
        // Only warnings and errors are kept. Undecodable and empty chunks expect an empty list,
        // meaning they are dropped silently, while the oversized picture is reported once.
        const QStringList warnings = events.Messages().filter(QRegularExpression("^(WARNING|ERROR) "));
        EXPECT_EQ(warnings, row.warning ? QStringList{row.warning} : QStringList())
            << warnings.join('\n').toStdString();
    }
}
