/*
 * Creates the noise texture on a live GL context and reads its size, wrap modes and filters back
 * from the driver.
 */
#include "GlTest.h"

#include "render/NoiseTexture.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions_1_5>

using NoiseTextureGl = GlTest;

TEST_F(NoiseTextureGl, IsARepeatingNearestTextureOfTheFullSide)
{
    GLuint texture = CreateNoiseTexture(Gl(), 16, 8);
    ASSERT_NE(texture, 0u);
    Gl()->glBindTexture(GL_TEXTURE_2D, texture);
    // versionFunctions returns null when the context can't supply these functions, hence the
    // assertion before the first use.
    auto* desktop = QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_1_5>();
    ASSERT_TRUE(desktop);
    GLint width = 0, height = 0;
    desktop->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    desktop->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // 16 cells of 8 texels give a side of 128.
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 128);
    // The minifying filter has to be set explicitly, because GL's default expects mip-maps.
    const struct
    {
        GLenum parameter;
        GLint expected;
    } rows[] = {
        {GL_TEXTURE_WRAP_S, GL_REPEAT},
        {GL_TEXTURE_WRAP_T, GL_REPEAT},
        {GL_TEXTURE_MIN_FILTER, GL_NEAREST},
        {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
    };
    for (const auto& row : rows) {
        GLint value = 0;
        Gl()->glGetTexParameteriv(GL_TEXTURE_2D, row.parameter, &value);
        EXPECT_EQ(value, row.expected) << row.parameter;
    }
    Gl()->glBindTexture(GL_TEXTURE_2D, 0);
    Gl()->glDeleteTextures(1, &texture);
}
