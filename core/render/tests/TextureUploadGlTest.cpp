/*
 * Uploads pictures through TextureImpl into a live GL context and reads back the path taken, the
 * level sizes and some texels. The fixture fetches the image manager first and sets up GL after
 * it; its helpers bind a texture, query it and unbind it again. The other tests follow cube faces,
 * the sampling parameters and the life of a texture name when its texture is disabled or changes
 * or outlives its RenderContext.
 */
#include "GlTest.h"

#include "materials/textures/TextureImpl.h"
#include "render/RenderContext.h"
#include "render/TextureGl.h"

#include "LogCapture.h"
#include "RecordingOwner.h"
#include "TestDocument.h"

#include "IApplicationContext.h"
#include "IImageManager.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions_1_5>

#include <memory>
#include <vector>

namespace {

constexpr int LayerColorId = 180;

class TextureUploadGl : public GlTest
{
protected:
    void SetUp() override
    {
        // First: the application's start-up checks the graphics driver with a context of its own.
        IApplicationContext* context = TestApplicationContext();
        m_pImages = context ? context->GetImageManager() : nullptr;
        // A fatal failure here returns before GlTest::SetUp() and keeps the test body from running
        // with a null manager.
        ASSERT_TRUE(m_pImages);
        GlTest::SetUp();
    }

    std::shared_ptr<IImage> Picture(int width, int height, IImage::eFormat format,
                                    IImage::eDataType type = IImage::Byte)
    {
        return m_pImages->CreateImage(width, height, format, type);
    }

    // Reads whichever texture is bound to the target, so callers bind first. versionFunctions()
    // gives null on a context that does not offer the desktop 1.5 functions.
    GLint Level0(GLenum target, GLenum parameter)
    {
        GLint value = 0;
        auto* desktop = QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_1_5>();
        desktop->glGetTexLevelParameteriv(target, 0, parameter, &value);
        return value;
    }

    QSize TextureSize(GLuint texture)
    {
        Gl()->glBindTexture(GL_TEXTURE_2D, texture);
        const QSize size(Level0(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), Level0(GL_TEXTURE_2D, GL_TEXTURE_HEIGHT));
        Gl()->glBindTexture(GL_TEXTURE_2D, 0);
        return size;
    }

    GLint CubeFaceSide(GLuint cube)
    {
        Gl()->glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
        // Level queries take a single face, not GL_TEXTURE_CUBE_MAP itself. One face is enough,
        // since the faces of a complete cube are square and equal.
        const GLint side = Level0(GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_WIDTH);
        Gl()->glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        return side;
    }

    IImageManager* m_pImages = nullptr;
    // The textures in the tests are locals that point at this owner; as a fixture member it
    // outlives them.
    RecordingOwner m_owner;
};

} // namespace

TEST_F(TextureUploadGl, APictureOfNoPowerOfTwoIsResampledRowByRow)
{
    // Red grows along x and green along y, so a texel taken from a wrong column or row shows in
    // its colour. The sides round to 512 (768 covers 700) and 256 (384 covers 300).
    const std::shared_ptr<IImage> picture = Picture(700, 300, IImage::RGB);
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 700; ++x)
            picture->SetPixel(x, y, glm::vec4(float(x) / 699.0f, float(y) / 299.0f, 0.5f, 1.0f));
    }
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    texture.SetImage(picture);
    // Started after SetImage(), so the capture covers the update that allocates the texture.
    LogCapture log;
    texture.UpdateGLTexture(Context());

    EXPECT_EQ(texture.GetLastUploadPath(), TextureImpl::UploadResampled);
    EXPECT_TRUE(log.Captured().contains("INFO Allocating RGB8 texture(1) 512x256"));
    ASSERT_EQ(TextureSize(texture.GetGLTexture()), QSize(512, 256));
    std::vector<uint8_t> texels(512 * 256 * 3);
    Gl()->glBindTexture(GL_TEXTURE_2D, texture.GetGLTexture());
    // Texels are addressed below as (y * 512 + x) * 3, which leaves no room for padding at the end
    // of a row.
    Gl()->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_1_5>()->glGetTexImage(
        GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    Gl()->glBindTexture(GL_TEXTURE_2D, 0);
    const auto texel = [&texels](int x, int y) { return texels.data() + (size_t(y) * 512 + size_t(x)) * 3; };
    const auto pixel = [&picture](int x, int y) {
        return static_cast<uint8_t*>(picture->GetData()) + (y * 700 + x) * 3;
    };
    // Texel x and y, then picture x and y. The resampling must map the last texel to the last
    // pixel, 511 to 699 and 255 to 299; a difference of 1 is left for rounding.
    const int corners[4][4] = {{0, 0, 0, 0}, {511, 0, 699, 0}, {0, 255, 0, 299}, {511, 255, 699, 299}};
    for (const auto& corner : corners) {
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(texel(corner[0], corner[1])[channel], pixel(corner[2], corner[3])[channel], 1)
                << corner[0] << "," << corner[1] << " channel " << channel;
    }
}

// RGB bytes make 2 * 3 = 6 bytes in a row of two pixels, no multiple of four, so that picture goes
// up row by row; 4 * 3 = 12 goes up whole. A width of 4096 is a power of two but still gets
// resampled, down to 2048.
TEST_F(TextureUploadGl, TheUploadPathFollowsTheSizeAndTheRowAlignment)
{
    struct sRow
    {
        const char* name;
        int width;
        int height;
        TextureImpl::eUploadPath path;
        QSize size;
    };
    // clang-format off
    const sRow rows[] = {
        {"PowersOfTwo", 512, 256, TextureImpl::UploadWhole, {512, 256}},
        {"JustBelow", 510, 256, TextureImpl::UploadResampled, {512, 256}},
        {"UnalignedRows", 2, 2, TextureImpl::UploadWholeByRows, {2, 2}},
        {"AlignedRows", 4, 4, TextureImpl::UploadWhole, {4, 4}},
        {"Wide", 4096, 1024, TextureImpl::UploadResampled, {2048, 1024}},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
        texture.SetImage(Picture(row.width, row.height, IImage::RGB));
        texture.UpdateGLTexture(Context());
        EXPECT_EQ(texture.GetLastUploadPath(), row.path);
        EXPECT_EQ(TextureSize(texture.GetGLTexture()), row.size);
        // Reading the error also resets it, so an error in one row is not reported again for the
        // next.
        EXPECT_EQ(Gl()->glGetError(), GLenum(GL_NO_ERROR));
    }
}

// The first two rows differ in the texture id alone: id 6 halves the 2048 wide panorama, id 3
// keeps it. A face spans a quarter of the panorama's width, brought to a power of two: 1024 / 4 =
// 256, 2048 / 4 = 512, and 100 / 4 = 25 becomes 32.
TEST_F(TextureUploadGl, CubeFacesAreSizedByTheTextureAndThePanorama)
{
    struct sRow
    {
        const char* name;
        int id;
        int width;
        int height;
        QSize source;
        int side;
    };
    // clang-format off
    const sRow rows[] = {
        {"Environment", 6, 2048, 1024, {1024, 512}, 256},
        {"BackgroundPanorama", 3, 2048, 1024, {2048, 1024}, 512},
        {"SmallEnvironment", 6, 100, 50, {100, 50}, 32},
    };
    // clang-format on
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        TextureImpl texture(&m_owner, row.id, TextureTypeColor);
        texture.SetImage(Picture(row.width, row.height, IImage::RGB, IImage::Float));
        texture.UpdateEnvironmentCubeMap(0.0f, glm::mat4(1.0f), Context());
        EXPECT_EQ(texture.GetLastCubeSource(), row.source);
        EXPECT_EQ(CubeFaceSide(texture.GetGLCubeTexture()), row.side);
    }
}

TEST_F(TextureUploadGl, IrradianceFacesAreThirtyTwoTexelsOfBytes)
{
    TextureImpl texture(&m_owner, 6, TextureTypeColor);
    texture.SetImage(Picture(64, 32, IImage::RGB, IImage::Float));
    texture.UpdateIrradianceCubeMap(glm::mat4(1.0f), Context());
    // The irradiance cube is found under GetGLTexture(), whereas the environment cube above is
    // read from GetGLCubeTexture().
    ASSERT_NE(texture.GetGLTexture(), 0u);
    Gl()->glBindTexture(GL_TEXTURE_CUBE_MAP, texture.GetGLTexture());
    // The last of the six faces in GL's order. Its side does not follow the source, where a
    // quarter of 64 would be 16, and the float picture ends up in byte texels.
    EXPECT_EQ(Level0(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_WIDTH), 32);
    EXPECT_EQ(Level0(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_INTERNAL_FORMAT), GL_RGB8);
    Gl()->glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

TEST_F(TextureUploadGl, ADisabledTextureLosesItsNameAtTheNextUpdate)
{
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    texture.SetImage(Picture(4, 4, IImage::RGB));
    texture.UpdateGLTexture(Context());
    const GLuint name = texture.GetGLTexture();
    ASSERT_NE(name, 0u);
    texture.GetEnabledParameter()->SetValue(false);
    texture.UpdateGLTexture(Context());
    EXPECT_EQ(texture.GetGLTexture(), 0u);
    // The test runs no DeletePending() itself, so the name has to be gone by the end of the
    // update.
    EXPECT_FALSE(Gl()->glIsTexture(name));
}

TEST_F(TextureUploadGl, ATextureOutlivingItsRenderContextTouchesNothing)
{
    // Held by pointer so that it can be destroyed after the inner scope has ended the
    // RenderContext it was uploaded with.
    auto texture = std::make_unique<TextureImpl>(&m_owner, LayerColorId, TextureTypeColor);
    texture->SetImage(Picture(4, 4, IImage::RGB));
    {
        RenderContext gone(QOpenGLContext::currentContext());
        texture->UpdateGLTexture(&gone);
        EXPECT_NE(texture->GetGLTexture(), 0u);
    }
    // The address sanitizer build checks that the destructor queues nothing on the dead context.
    texture.reset();
}

TEST_F(TextureUploadGl, ANewContextRebuildsTheNamesAndTheOldQueueDeletesThem)
{
    TextureImpl texture(&m_owner, LayerColorId, TextureTypeColor);
    texture.SetImage(Picture(4, 4, IImage::RGB));
    // Declared after the texture and so destroyed before it; by then the texture has its names
    // from Context().
    RenderContext first(QOpenGLContext::currentContext());
    texture.UpdateGLTexture(&first);
    const GLuint old = texture.GetGLTexture();

    texture.UpdateGLTexture(Context());

    EXPECT_NE(texture.GetGLTexture(), 0u);
    // GL gives out no name that is still in use, so the two differ as long as the old one waits in
    // the queue.
    EXPECT_NE(texture.GetGLTexture(), old);
    EXPECT_TRUE(Gl()->glIsTexture(old)) << "deleted only by its own queue";
    first.DeletePending();
    EXPECT_FALSE(Gl()->glIsTexture(old));
    EXPECT_TRUE(Gl()->glIsTexture(texture.GetGLTexture()));
}

TEST_F(TextureUploadGl, SamplingAppliesWrapAndFilteringAtTheBind)
{
    GLuint name = 0;
    Gl()->glGenTextures(1, &name);
    sTextureSampling sampling;
    sampling.texture = name;
    sampling.wrapX = 2;
    sampling.wrapY = 1;
    sampling.filtering = 1;
    // Leaves the texture bound, which the parameter queries below rely on. Wrap 2 mirrors, wrap 1
    // clamps, filtering 1 blends between mipmaps and 0 takes the nearest texel.
    ApplyTextureSampling(Gl(), sampling);
    GLint value = 0;
    Gl()->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_MIRRORED_REPEAT);
    Gl()->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    Gl()->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
    sampling.filtering = 0;
    ApplyTextureSampling(Gl(), sampling);
    Gl()->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    EXPECT_EQ(GetTextureInternalFormat(GL_RGB8), GLenum(GL_RGB8));
    Gl()->glBindTexture(GL_TEXTURE_2D, 0);
    Gl()->glDeleteTextures(1, &name);
}
