/*
 * Checks the picture a texture derives from its source: pixel format, brightness and contrast,
 * normals made from heights, crop, padding, the white fallback and the preview. Each test builds a
 * TextureImpl on the recording owner and, where a picture is needed, gives it one through SetImage
 * or a file name, then reads the derived picture back. The id and type passed to the constructor
 * matter, since layer, image node and environment textures are held to different expectations.
 * Values that shape the result are set before the SetImage whose outcome is read.
 */
#include "materials/textures/TextureImpl.h"

#include "RecordingOwner.h"
#include "TextureTestSupport.h"

#include "IImageManager.h"
#include "IModelLoader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int LayerColorId = 180;
// One level of an 8-bit channel in the 0 to 1 range, about 0.0039. It serves as the tolerance for
// values that were rounded to bytes.
constexpr float ByteStep = 1.0f / 255.0f;

// Leaves the crop full, the repeat at 1, the offset and rotation at 0 and the normal-map flag
// clear, so a changed pixel can come from these four adjustments alone.
void Adjust(TextureImpl& texture, float brightness, float contrast, float gamma, bool invert)
{
    texture.SetValues(true, QString(), glm::vec4(0, 0, 1, 1), 0, 0, 0, glm::vec2(1), glm::vec2(0), 0, invert,
                      brightness, contrast, gamma, false, 1, 0);
}

class TextureImageTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the bodies use the manager without
    // checking it again.
    void SetUp() override { ASSERT_TRUE(TestImageManager()); }

    // A fixture member outlives the textures, which are locals of the test bodies and are given
    // its address.
    RecordingOwner m_owner;
};

} // namespace

TEST_F(TextureImageTest, OnlyByteAlphaBelowOpaqueKeepsTheAlphaChannel)
{
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    std::shared_ptr<IImage> opaque = FilledPicture(4, 4, IImage::RGBA, IImage::Byte, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    texture.SetImage(opaque);
    EXPECT_EQ(texture.GetWorkingImage()->GetFormat(), IImage::RGB);
    EXPECT_FALSE(texture.HasAlpha());

    // 254/255 is the highest byte alpha below opaque, and one such pixel among sixteen must be
    // enough. The picture is changed in place, so setting the same object again has to derive the
    // working picture anew.
    opaque->SetPixel(3, 3, glm::vec4(0.5f, 0.5f, 0.5f, 254.0f / 255.0f));
    texture.SetImage(opaque);
    EXPECT_EQ(texture.GetWorkingImage()->GetFormat(), IImage::RGBA);
    EXPECT_TRUE(texture.HasAlpha());

    // Format and HasAlpha answer different questions: a float picture stays RGBA, yet even an
    // alpha of 0.1 does not make HasAlpha true.
    texture.SetImage(FilledPicture(2, 2, IImage::RGBA, IImage::Float, glm::vec4(0.5f, 0.5f, 0.5f, 0.1f)));
    EXPECT_EQ(texture.GetWorkingImage()->GetFormat(), IImage::RGBA);
    EXPECT_FALSE(texture.HasAlpha());
}

TEST_F(TextureImageTest, AnUnadjustedRgbByteSourceIsItselfTheWorkingPicture)
{
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    const std::shared_ptr<IImage> source = FilledPicture(3, 3, IImage::RGB, IImage::Byte, glm::vec4(0.2f));
    texture.SetImage(source);
    // Compares pointers, not pixels: with nothing to convert, crop or adjust, no copy is made, so
    // a later change to the source shows in the working picture too.
    EXPECT_EQ(texture.GetWorkingImage(), source);
}

TEST_F(TextureImageTest, ContrastScalesAroundTheMiddleAndBrightnessShifts)
{
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    const std::shared_ptr<IImage> source = FilledPicture(2, 1, IImage::RGB, IImage::Float, glm::vec4(0.5f));
    source->SetPixel(1, 0, glm::vec4(0.501f));
    texture.SetImage(source);

    // Contrast 1: k = 129.5, so 0.5 stays and a thousandth above it lands 0.1295 higher.
    Adjust(texture, 0.0f, 1.0f, 1.0f, false);
    // The picture is handed over again after the values, so what is read below was derived with
    // them.
    texture.SetImage(source);
    EXPECT_NEAR(texture.GetWorkingImage()->GetPixel(0, 0).r, 0.5f, 1e-4f);
    EXPECT_NEAR(texture.GetWorkingImage()->GetPixel(1, 0).r, 0.6295f, 1e-3f);

    // Contrast -1: k = 0, every channel brightness + 0.5.
    Adjust(texture, 0.2f, -1.0f, 1.0f, false);
    texture.SetImage(source);
    EXPECT_NEAR(texture.GetWorkingImage()->GetPixel(1, 0).g, 0.7f, 1e-5f);
    // Alpha stays out of the formula, which would have given 0.7 here as well.
    EXPECT_EQ(texture.GetWorkingImage()->GetPixel(1, 0).a, 1.0f);
}

TEST_F(TextureImageTest, AFlatHeightMapGivesUpNormalsWithTheHeightInAlpha)
{
    TextureImpl texture(&m_owner, 194, TextureTypeBump);
    // The flag starts set. It is cleared so that the gray picture is taken as heights to turn into
    // normals.
    texture.GetNormalMapParameter()->SetValue(false);
    texture.SetImage(FilledPicture(4, 4, IImage::Gray, IImage::Byte, glm::vec4(0.6f)));
    const std::shared_ptr<IImage> working = texture.GetWorkingImage();
    ASSERT_EQ(working->GetFormat(), IImage::RGBA);
    // A flat surface points straight up, (0, 0, 1), and n * 0.5 + 0.5 stores that as (0.5, 0.5,
    // 1). In bytes 0.5 lies between levels 127 and 128, hence the tolerance of one level.
    const glm::vec4 normal = working->GetPixel(1, 2);
    EXPECT_NEAR(normal.r, 0.5f, ByteStep);
    EXPECT_NEAR(normal.g, 0.5f, ByteStep);
    EXPECT_NEAR(normal.b, 1.0f, ByteStep);
    EXPECT_NEAR(normal.a, 0.6f, 2 * ByteStep);
}

TEST_F(TextureImageTest, AnImageNodePictureIsPaddedToPowersOfTwoAndStaysSo)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Neither side is a power of two: 300 grows to 512 and 200 to 256. The crop then marks the
    // real picture inside the padded one, 300/512 = 0.586 to the right and 200/256 = 0.781 to the
    // bottom.
    const QString picture = WritePng(folder.filePath("node.png"), 300, 200);
    TextureImpl texture(&m_owner, 99, TextureTypeColor);
    texture.GetFileNameParameter()->SetValue(picture);

    // A failed ASSERT leaves just this lambda, not the test, so later steps still run; the trace
    // tells which step failed.
    const auto expectPadded = [&texture](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(texture.GetWorkingImage());
        EXPECT_EQ(texture.GetWorkingImage()->GetWidth(), 512);
        EXPECT_EQ(texture.GetWorkingImage()->GetHeight(), 256);
        EXPECT_FLOAT_EQ(texture.GetCropRightParameter()->GetValue(), 300.0f / 512.0f);
        EXPECT_FLOAT_EQ(texture.GetCropBottomParameter()->GetValue(), 200.0f / 256.0f);
    };
    expectPadded("loaded");
    sModelLoadingContext context;
    context.folder = folder.path();
    // The pasted XML names neither a file nor a crop, so both must survive. Worked out from the
    // padded size instead of the file's, the crop would come to 1.
    texture.LoadFromXml("<texture><brightness>0.1</brightness></texture>", context);
    expectPadded("pasted");
    m_owner.Stack().undo();
    expectPadded("undone");
}

TEST_F(TextureImageTest, ALayerTextureIsActiveWhileEnabledWithAWorkingPicture)
{
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    EXPECT_FALSE(texture.IsActive()) << "no picture";
    texture.SetImage(FilledPicture(2, 2, IImage::RGB, IImage::Byte, glm::vec4(0.5f)));
    EXPECT_TRUE(texture.IsActive());
    texture.GetEnabledParameter()->SetValue(false);
    EXPECT_FALSE(texture.IsActive()) << "disabled";
    texture.GetEnabledParameter()->SetValue(true);
    EXPECT_TRUE(texture.IsActive());
    // The texture was enabled again above, so the missing picture alone accounts for it being
    // inactive.
    texture.SetImage(nullptr);
    EXPECT_FALSE(texture.GetWorkingImage());
    EXPECT_FALSE(texture.IsActive()) << "the picture went";
}

TEST_F(TextureImageTest, TheEnvironmentFallsBackToWhite)
{
    TextureImpl texture(&m_owner, 6, TextureTypeColor);
    texture.SetValues(true, QString(), glm::vec4(0, 0, 1, 1), 0, 0, 0, glm::vec2(1), glm::vec2(0), 0, false, 0, 0, 1,
                      false, 1, 0);
    const auto expectWhite = [&texture]() {
        const std::shared_ptr<IImage> working = texture.GetWorkingImage();
        ASSERT_TRUE(working);
        EXPECT_EQ(working->GetWidth(), 1);
        EXPECT_EQ(working->GetFormat(), IImage::RGB);
        EXPECT_EQ(working->GetDataType(), IImage::Float);
        EXPECT_EQ(working->GetPixel(0, 0), glm::vec4(1.0f));
        EXPECT_TRUE(texture.IsActive());
    };
    expectWhite();
    texture.SetImage(FilledPicture(4, 2, IImage::RGB, IImage::Float, glm::vec4(0.2f)));
    // Unlike a layer texture, a disabled environment stays active: the white pixel takes the place
    // of the 4 by 2 picture.
    texture.GetEnabledParameter()->SetValue(false);
    expectWhite();
}

TEST_F(TextureImageTest, PreviewsFitFourHundredPixels)
{
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    EXPECT_TRUE(texture.GetPreview().isNull());
    texture.SetImage(FilledPicture(1000, 500, IImage::RGB, IImage::Byte, glm::vec4(0.5f)));
    // The longer side sets the scale: 400/1000 = 0.4, which turns 500 into 200. The smaller
    // picture below already fits and is not enlarged.
    EXPECT_EQ(texture.GetPreview().size(), QSize(400, 200));
    texture.SetImage(FilledPicture(300, 100, IImage::RGB, IImage::Byte, glm::vec4(0.5f)));
    EXPECT_EQ(texture.GetPreview().size(), QSize(300, 100));
}

TEST_F(TextureImageTest, ASingleValueTextureKeepsItsChannelAndItsCrop)
{
    TextureImpl texture(&m_owner, 193, TextureTypeSingleValue);
    const std::shared_ptr<IImage> source = TestImageManager()->CreateImage(4, 1, IImage::RGB, IImage::Float);
    // Red is set to one minus green, so reading the wrong channel shows: the third pixel would
    // give 0.2 instead of 0.8.
    const float greens[4] = {0.1f, 0.2f, 0.8f, 0.9f};
    for (int x = 0; x < 4; ++x)
        source->SetPixel(x, 0, glm::vec4(1.0f - greens[x], greens[x], 0.0f, 1.0f));
    // A left crop of 0.5 on four columns starts at column 2 and leaves the greens 0.8 and 0.9. The
    // last argument, 1, picks the green channel.
    texture.SetValues(true, QString(), glm::vec4(0.5f, 0, 1, 1), 0, 0, 0, glm::vec2(1), glm::vec2(0), 0, false, 0, 0, 1,
                      false, 1, 1);
    texture.SetImage(source);

    const std::shared_ptr<IImage> working = texture.GetWorkingImage();
    ASSERT_EQ(working->GetFormat(), IImage::Gray);
    EXPECT_EQ(working->GetDataType(), IImage::Byte);
    ASSERT_EQ(working->GetWidth(), 2);
    // Each gray store loses up to a level (the luma weights sum to 0.9999).
    EXPECT_NEAR(working->GetPixel(0, 0).r, 0.8f, 3 * ByteStep);
    EXPECT_NEAR(working->GetPixel(1, 0).r, 0.9f, 3 * ByteStep);
}
