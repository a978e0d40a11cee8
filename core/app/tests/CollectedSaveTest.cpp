/*
 * Checks a save that copies the files a scene uses into the folder of the saved scene. The fixture
 * builds a document with two different pictures of one file name, and the environment picture of a
 * new document adds a third file from the library. One test saves, compares the copies and the
 * messages, then moves the folder, deletes the originals and loads the scene in a second document.
 * The other takes a source file away first and looks at what still gets written.
 */
#include "app/CoreInstance.h"

#include "DocumentEvents.h"
#include "TestFiles.h"
#include "QtPrinters.h"

#include "app/Application.h"
#include "materials/textures/TextureImpl.h"
#include "scene/Scene.h"

#include "Exceptions.h"
#include "IColorParameter.h"
#include "IFileNameParameter.h"
#include "IImage.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "IMaterialManager.h"
#include "ITexture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

Application& App()
{
    return *qobject_cast<Application*>(QCoreApplication::instance());
}

// The pictures all have one colour, so after loading it is the size that tells them apart.
void WritePng(const QString& path, const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkYellow);
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
}

ITexture* BackgroundOf(CoreInstance& instance)
{
    return instance.GetScene()->GetProperties()->GetBackgroundColorParameter()->GetTexture();
}

ITexture* EnvironmentOf(CoreInstance& instance)
{
    return instance.GetScene()->GetProperties()->GetEnvironmentColorParameter()->GetTexture();
}

ITexture* DiffuseOf(IMaterial* material)
{
    return material->GetLayer(0)->GetDiffuseColorParameter()->GetTexture();
}

// Relies on the texture being a TextureImpl. A texture without a picture gives an invalid size, so
// a comparison fails instead of following a null pointer.
QSize PictureSize(ITexture* texture)
{
    const std::shared_ptr<IImage>& picture = static_cast<TextureImpl*>(texture)->GetSourceImage();
    return picture ? QSize(picture->GetWidth(), picture->GetHeight()) : QSize();
}

// A new document whose background and one material's diffuse texture show pictures of the same file name from
// two folders, a/wood.png (4 x 2) and b/wood.png (8 x 8).
class CollectedSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App().Init(LoggingModeNowhere);
        // Follows Init, which sets up the services anew, and comes before the document is made.
        App().StartPlugins();
        ASSERT_TRUE(m_folder.isValid());
        for (const char* folder : {"a", "b", "out"})
            ASSERT_TRUE(QDir(m_folder.path()).mkpath(folder));
        WritePng(Path("a/wood.png"), QSize(4, 2));
        WritePng(Path("b/wood.png"), QSize(8, 8));

        m_pInstance = NewInstance();
        BackgroundOf(*m_pInstance)->GetFileNameParameter()->SetValue(Path("a/wood.png"));
        IMaterial* wood = m_pInstance->GetScene()->GetMaterialManager()->CreateMaterial("Wood");
        DiffuseOf(wood)->GetFileNameParameter()->SetValue(Path("b/wood.png"));
        // Proves that both pictures were really loaded from their own folders before a test builds
        // on it.
        ASSERT_EQ(PictureSize(BackgroundOf(*m_pInstance)), QSize(4, 2));
        ASSERT_EQ(PictureSize(DiffuseOf(wood)), QSize(8, 8));
    }

    static std::unique_ptr<CoreInstance> NewInstance()
    {
        return std::unique_ptr<CoreInstance>(qobject_cast<CoreInstance*>(App().CreateCoreInstance()));
    }
    // Native separators make the paths comparable with those in the messages and parameters.
    QString Path(const QString& name) const { return QDir::toNativeSeparators(m_folder.filePath(name)); }

    QTemporaryDir m_folder;
    // Declared after the folder and therefore destroyed before it, while the files the document
    // uses still exist.
    std::unique_ptr<CoreInstance> m_pInstance;
};

} // namespace

TEST_F(CollectedSaveTest, EveryUsedFileTravelsWithTheSavedScene)
{
    const QString environment = QDir(QCoreApplication::applicationDirPath())
                                    .filePath(QStringLiteral("Library/Environments/Basic/Environment 02.exr"));
    ASSERT_TRUE(QFile::exists(environment));
    DocumentEvents events(m_pInstance.get(), &m_pInstance->GetSceneImpl());

    // The flags wait for the end of the save, copy the used files and leave the document's own
    // file name alone.
    m_pInstance->SaveScene(Path("out/Scene.mivoScene"), {true, true, false});

    EXPECT_EQ(ReadFile(Path("out/wood.png")), ReadFile(Path("a/wood.png")));
    // Path a/wood.png comes first and keeps its name. The second file of that name has other
    // contents and gets "-1" before its extension.
    EXPECT_EQ(ReadFile(Path("out/wood-1.png")), ReadFile(Path("b/wood.png")));
    EXPECT_EQ(ReadFile(Path("out/Environment 02.exr")), ReadFile(environment));
    // Copied in the order of the stored paths.
    const QStringList expected{
        "INFO About to copy '" + Path("a/wood.png") + "' to '" + Path("out/wood.png") + "'",
        "INFO   - OK",
        "INFO About to copy '" + Path("b/wood.png") + "' to '" + Path("out/wood-1.png") + "'",
        "INFO   - OK",
        "INFO About to copy 'mivo:///Library/Environments/Basic/Environment 02.exr' to '" +
            Path("out/Environment 02.exr") + "'",
        "INFO   - OK",
    };
    const QStringList messages = events.Messages();
    // Other messages may come earlier. The block is looked up by its first line and must then
    // follow without a gap.
    const int first = messages.indexOf(expected.first());
    ASSERT_GE(first, 0) << messages.join('\n').toStdString();
    EXPECT_EQ(messages.mid(first, expected.size()), expected);

    // The scene refers to its copies alone: moved away from the originals, it loads every picture.
    ASSERT_TRUE(QDir(m_folder.path()).rename("out", "moved"));
    for (const char* folder : {"a", "b"})
        ASSERT_TRUE(QDir(m_folder.filePath(folder)).removeRecursively());
    // A second document does the loading, and the first stays alive so that its environment
    // picture can be compared at the end.
    std::unique_ptr<CoreInstance> loaded = NewInstance();
    ASSERT_TRUE(loaded->LoadScene(Path("moved/Scene.mivoScene"), {true, true}));

    EXPECT_EQ(QDir::toNativeSeparators(BackgroundOf(*loaded)->GetFileNameParameter()->GetValue()),
              Path("moved/wood.png"));
    EXPECT_EQ(PictureSize(BackgroundOf(*loaded)), QSize(4, 2));
    IMaterial* wood = loaded->GetScene()->GetMaterialManager()->FindMaterial("Wood");
    ASSERT_TRUE(wood);
    EXPECT_EQ(QDir::toNativeSeparators(DiffuseOf(wood)->GetFileNameParameter()->GetValue()), Path("moved/wood-1.png"));
    EXPECT_EQ(PictureSize(DiffuseOf(wood)), QSize(8, 8));
    EXPECT_EQ(QDir::toNativeSeparators(EnvironmentOf(*loaded)->GetFileNameParameter()->GetValue()),
              Path("moved/Environment 02.exr"));
    // Larger than the stand-in a missing picture gets.
    EXPECT_GT(PictureSize(EnvironmentOf(*loaded)).width(), 1);
    EXPECT_EQ(PictureSize(EnvironmentOf(*loaded)), PictureSize(EnvironmentOf(*m_pInstance)));
}

TEST_F(CollectedSaveTest, AMissingPictureReachesTheWaitingCaller)
{
    // The document loaded this picture during SetUp, so the failure comes from the copying alone.
    ASSERT_TRUE(QFile::remove(Path("a/wood.png")));
    DocumentEvents events(m_pInstance.get(), &m_pInstance->GetSceneImpl());
    const QString error = "Source file '" + Path("a/wood.png") +
                          "' does not exist, so cannot be copied. Use Tools->Resource Manager in the main menu to fix "
                          "that.";

    // As the save is waited for, the copy error reaches the caller as an exception, whose text is
    // compared here.
    EXPECT_EQ(ErrorText([&] { m_pInstance->SaveScene(Path("out/Scene.mivoScene"), {true, true, false}); }), error);

    EXPECT_TRUE(events.Messages().contains("ERROR   - ERROR: " + error));
    // One missing file doesn't stop the rest: the scene and the other files are still written. The
    // second picture is named wood-1.png although no wood.png was copied.
    EXPECT_TRUE(QFile::exists(Path("out/Scene.mivoScene")));
    EXPECT_EQ(ReadFile(Path("out/wood-1.png")), ReadFile(Path("b/wood.png")));
    EXPECT_TRUE(QFile::exists(Path("out/Environment 02.exr")));
}
