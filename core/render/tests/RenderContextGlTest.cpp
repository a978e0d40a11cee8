#include "GlTest.h"

#include <QOpenGLExtraFunctions>

namespace {

class RenderContextGl : public GlTest
{
protected:
    GLuint MakeBuffer()
    {
        GLuint buffer = 0;
        Gl()->glGenBuffers(1, &buffer);
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, buffer);
        Gl()->glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, 0);
        return buffer;
    }

    GLuint MakeTexture()
    {
        GLuint texture = 0;
        Gl()->glGenTextures(1, &texture);
        Gl()->glBindTexture(GL_TEXTURE_2D, texture);
        Gl()->glBindTexture(GL_TEXTURE_2D, 0);
        return texture;
    }
};

} // namespace

TEST_F(RenderContextGl, PendingNamesAreDeletedOnceAndSkippedWhenNoLongerObjects)
{
    const GLuint buffer = MakeBuffer();
    const GLuint deletedBuffer = MakeBuffer();
    Gl()->glDeleteBuffers(1, &deletedBuffer);
    const GLuint texture = MakeTexture();
    const GLuint program = Gl()->glCreateProgram();
    GLuint names[] = {buffer, deletedBuffer, 0, texture, program};

    Context()->DeleteBufferLater(names[0]);
    Context()->DeleteBufferLater(names[1]);
    Context()->DeleteBufferLater(names[2]);
    Context()->DeleteTextureLater(names[3]);
    Context()->DeleteProgramLater(names[4]);

    for (GLuint name : names)
        EXPECT_EQ(name, 0u);
    EXPECT_TRUE(Gl()->glIsBuffer(buffer)) << "deleted before DeletePending";

    Context()->DeletePending();

    EXPECT_EQ(Gl()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(Gl()->glIsBuffer(buffer));
    EXPECT_FALSE(Gl()->glIsTexture(texture));
    EXPECT_FALSE(Gl()->glIsProgram(program));

    // The lists ended empty: objects made since, which may reuse the names, survive the next call.
    const GLuint laterBuffer = MakeBuffer();
    const GLuint laterTexture = MakeTexture();
    Context()->DeletePending();
    EXPECT_TRUE(Gl()->glIsBuffer(laterBuffer));
    EXPECT_TRUE(Gl()->glIsTexture(laterTexture));
    Gl()->glDeleteBuffers(1, &laterBuffer);
    Gl()->glDeleteTextures(1, &laterTexture);
}

TEST_F(RenderContextGl, ViewportSizeComesWithItsReciprocals)
{
    struct sRow
    {
        const char* name;
        int width;
        int height;
        float inverseWidth;
        float inverseHeight;
    };
    const sRow rows[] = {{"Landscape", 200, 100, 0.005f, 0.01f}, {"Empty", 0, 0, 0.0f, 0.0f}};
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);

        Context()->SetViewportSize(row.width, row.height);

        EXPECT_EQ(Context()->GetViewportWidth(), float(row.width));
        EXPECT_EQ(Context()->GetViewportHeight(), float(row.height));
        EXPECT_FLOAT_EQ(Context()->GetInverseViewportWidth(), row.inverseWidth);
        EXPECT_FLOAT_EQ(Context()->GetInverseViewportHeight(), row.inverseHeight);
    }
}
