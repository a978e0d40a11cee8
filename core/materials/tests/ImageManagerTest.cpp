/*
 * Exercises an ImageManager built on a test factory and a recording log: which codecs it lists and
 * supports, how it makes savers and pictures, what it refuses, and which methods its meta-object
 * exposes. The fixture gives each test a fresh manager without codecs, so a test that needs some
 * registers them first and queries afterwards. Refusals go through one helper, which ties the text
 * of the exception to the single line logged for it. Pictures are made or decoded in memory, and
 * file paths serve as text alone.
 */
#include "materials/ImageManager.h"

#include "RecordingLog.h"
#include "TestImageCodecs.h"
#include "TestObjectsFactory.h"

#include "ClassKeys.h"
#include "Exceptions.h"
#include "IImageSaver.h"

#include <QMetaMethod>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ImageManagerTest : public ::testing::Test
{
protected:
    // Runs the call, expects ImageFormatException with the text, and the same text logged as an error.
    template <typename Call>
    void ExpectLoggedFormatError(Call call, const QString& text)
    {
        // Drops the lines of earlier calls, since the whole log has to equal one error line below.
        m_log.Clear();
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const ImageFormatException& error) {
            EXPECT_EQ(error.GetErrorText(), text);
        }
        // Compares the full list, so an extra line or another level fails just as a missing line
        // does. It stands after the try block and so also runs when the call threw nothing.
        EXPECT_EQ(m_log.Lines(), QStringList{"ERROR " + text});
    }

    TestObjectsFactory m_factory;
    RecordingLog m_log;
    // Receives the addresses of the factory and the log, so it is declared after them: both exist
    // before it and are destroyed after it.
    ImageManager m_manager{&m_factory, &m_log, false};
};

} // namespace

TEST_F(ImageManagerTest, WithoutCodecsNothingIsSupportedAndNoSaverIsFound)
{
    EXPECT_TRUE(m_manager.GetLoaderInfos().isEmpty());
    EXPECT_TRUE(m_manager.GetSaverInfos().isEmpty());
    EXPECT_FALSE(m_manager.IsSupportedImageFile("picture.png"));
    ExpectLoggedFormatError([&] { m_manager.CreateImageSaver("image/png"); },
                            "Can't find saving plugin for MIME type 'image/png'");
}

TEST_F(ImageManagerTest, CodecsAreListedInRegistrationOrderAndTwiceWhenRegisteredTwice)
{
    RegisterTestImageCodecs(m_manager);
    // Repeats a MIME type that the test codecs already brought. The entry goes to the end instead
    // of replacing the first one, which gives png, jpeg, png.
    m_manager.RegisterLoader("images.loading.png", {"image/png", "PNG files", {"png"}});

    const QList<sImageLoaderInfo> loaders = m_manager.GetLoaderInfos();
    // Ends the test on a wrong size, because the indexed reads below would run past the list.
    ASSERT_EQ(loaders.size(), 3);
    EXPECT_EQ(loaders[0].mimeType, "image/png");
    EXPECT_EQ(loaders[0].description, "PNG files");
    EXPECT_EQ(loaders[0].extensions, QStringList{"png"});
    EXPECT_EQ(loaders[1].mimeType, "image/jpeg");
    EXPECT_EQ(loaders[1].description, "JPG files");
    EXPECT_EQ(loaders[1].extensions, (QStringList{"jpg", "jpeg"}));
    EXPECT_EQ(loaders[2].mimeType, "image/png");

    const QList<sImageSaverInfo> savers = m_manager.GetSaverInfos();
    ASSERT_EQ(savers.size(), 2);
    EXPECT_EQ(savers[0].mimeType, "image/png");
    EXPECT_EQ(savers[0].extension, "png");
    EXPECT_EQ(savers[1].mimeType, "image/jpeg");
    EXPECT_EQ(savers[1].description, "JPG files");
    EXPECT_EQ(savers[1].dataType, IImage::Byte);
}

TEST_F(ImageManagerTest, IsSupportedImageFileComparesOnlyTheSuffixIgnoringCase)
{
    RegisterTestImageCodecs(m_manager);
    struct sCase
    {
        const char* path;
        bool supported;
    };
    // The suffix follows the last dot of the file name: "Photo.JPEG" counts as jpeg, "png" has no
    // suffix although it spells one, and the dot in the folder name of "archive.png/readme" is
    // ignored.
    const sCase cases[] = {
        {"C:/pictures/Photo.JPEG", true},
        {"/missing/folder/a.PnG", true},
        {"x.jpg", true},
        {"x.zip", false},
        {"png", false},
        {"archive.png/readme", false},
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(m_manager.IsSupportedImageFile(row.path), row.supported);
    }
}

TEST_F(ImageManagerTest, CreateImageSaverMatchesTheMimeTypeExactly)
{
    RegisterTestImageCodecs(m_manager);
    // Wrong case, a trailing blank and an unregistered type all miss, unlike file suffixes, where
    // case does not matter.
    for (const char* mimeType : {"IMAGE/PNG", "image/png ", "image/gif"}) {
        SCOPED_TRACE(mimeType);
        ExpectLoggedFormatError([&] { m_manager.CreateImageSaver(mimeType); },
                                QString("Can't find saving plugin for MIME type '%1'").arg(mimeType));
    }

    const std::shared_ptr<IImageSaver> saver = m_manager.CreateImageSaver("image/jpeg");
    ASSERT_TRUE(saver);
    const std::shared_ptr<IImage> picture = m_manager.CreateImage(3, 2, IImage::RGB, IImage::Byte);
    // Tests the saver by decoding what it wrote, with no file in between. Pixel values are not
    // compared, because JPEG is lossy and may shift them.
    const std::shared_ptr<IImage> decoded = m_manager.LoadImageFromMemory(saver->Save(picture, &m_manager, 90), false);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->GetFormat(), IImage::RGB);
    EXPECT_EQ(decoded->GetWidth(), 3);
}

TEST_F(ImageManagerTest, AKeyThatMakesNoSaverIsRefusedLikeAMissingOne)
{
    // The key exists but makes a loader. RegisterSaver takes it without complaint; the mismatch
    // shows in CreateImageSaver, which answers as if the MIME type were unknown.
    RegisterClassKey<PngTestLoader>("test.saving.loaderinstead");
    m_manager.RegisterSaver("test.saving.loaderinstead", {"image/x-test", "Test files", "test", IImage::Byte});
    ExpectLoggedFormatError([&] { m_manager.CreateImageSaver("image/x-test"); },
                            "Can't find saving plugin for MIME type 'image/x-test'");
}

TEST_F(ImageManagerTest, CreationRefusesTheWordTypeNamingTheType)
{
    // One byte for each of the 4 x 2 x 4 components, so the word type has to be refused before any
    // pixel is read.
    const uint8_t pixels[32] = {};
    ExpectLoggedFormatError([&] { m_manager.CreateImage(4, 2, IImage::RGBA, IImage::Word); },
                            "Image format 1 is not supported");
    ExpectLoggedFormatError([&] { m_manager.CreateImageFromData(4, 2, pixels, IImage::RGBA, IImage::Word); },
                            "Image format 1 is not supported");
}

TEST_F(ImageManagerTest, CreateImageGivesAFilledPicture)
{
    const std::shared_ptr<IImage> picture = m_manager.CreateImage(4, 2, IImage::RGB, IImage::Float);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 4);
    EXPECT_EQ(picture->GetHeight(), 2);
    EXPECT_EQ(picture->GetFormat(), IImage::RGB);
    EXPECT_EQ(picture->GetDataType(), IImage::Float);
    const auto* floats = static_cast<const float*>(picture->GetData());
    // 24 is 4 x 2 pixels times 3 channels. A new picture is filled with 1.0 rather than zeroed.
    for (int index = 0; index < 24; ++index)
        EXPECT_EQ(floats[index], 1.0f) << "float " << index;
    EXPECT_TRUE(m_log.Lines().isEmpty());
}

TEST_F(ImageManagerTest, CreateImageFromDataCopiesItsInput)
{
    uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::shared_ptr<IImage> bytePicture = m_manager.CreateImageFromData(2, 1, bytes, IImage::RGBA, IImage::Byte);
    // Changes the caller's buffer after creation: a picture that merely kept the pointer would now
    // begin with 200.
    bytes[0] = 200;
    EXPECT_EQ(std::memcmp(bytePicture->GetData(), "\x01\x02\x03\x04\x05\x06\x07\x08", 8), 0);

    float floats[] = {0.25f, 4.0f};
    const std::shared_ptr<IImage> floatPicture =
        m_manager.CreateImageFromData(1, 2, floats, IImage::Gray, IImage::Float);
    floats[1] = 0.0f;
    EXPECT_EQ(floatPicture->GetDataType(), IImage::Float);
    // Gray reads back as (v, v, v, 1), and 4.0 comes through unclamped.
    EXPECT_EQ(floatPicture->GetPixel(0, 1), glm::vec4(4.0f, 4.0f, 4.0f, 1.0f));
}

TEST_F(ImageManagerTest, SignalAndSlotsKeepTheirMetaMethodOrder)
{
    // Text-signature connections and queued invocations find them by these signatures.
    const QMetaObject& meta = ImageManager::staticMetaObject;
    // Starting at methodOffset() leaves out what the base classes declare, so the list holds the
    // manager's own methods in index order.
    QStringList own;
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index)
        own.append(QString::fromLatin1(meta.method(index).methodSignature()));
    // The two forms of onImageDelete are separate entries, so either signature can be named in a
    // connection. Adding, renaming or moving a signal or slot changes this list.
    EXPECT_EQ(own, (QStringList{"fileChanged(QString)", "onFileChanged(QString)", "onImageAdd(QString)",
                                "onImageDelete(QObject*)", "onImageDelete()", "reloadImage(QString)",
                                "onProcessWaitFiles()"}));
    // qt_metacast() returns the object itself for its own class name and null for a name outside
    // its class hierarchy.
    EXPECT_EQ(m_manager.qt_metacast("ImageManager"), &m_manager);
    EXPECT_NE(m_manager.CreateImage(1, 1, IImage::Gray, IImage::Byte)->qt_metacast("ImageImpl"), nullptr);
}
