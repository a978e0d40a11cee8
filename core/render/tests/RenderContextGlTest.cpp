/*
 * Tests RenderContext against a live GL context, together with GLMesh, GLProgram and the texture
 * helper. Results are read back from the driver, as object names, buffer sizes, bindings and
 * pixels, and compared with what the wrappers report. The fixture's small helpers create objects
 * and query state on whatever is bound at the time, so the tests depend on the order of binding
 * and unbinding. Tests that create objects or change bindings clean up after themselves, since the
 * GL state outlasts a single call.
 */
#include "GlTest.h"
#include "LogCapture.h"

#include "render/GLMesh.h"
#include "render/GLProgram.h"
#include "render/TextureGl.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_1_5>

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifndef GL_RGBA16F
// Defined here for GL headers that lack the half-float format.
#define GL_RGBA16F 0x881A
#endif

namespace {

class RenderContextGl : public GlTest
{
protected:
    GLuint MakeBuffer()
    {
        GLuint buffer = 0;
        Gl()->glGenBuffers(1, &buffer);
        // glGenBuffers only reserves a name; glIsBuffer reports true once the name has been bound.
        // Without this bind the deletion tests would prove nothing.
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, buffer);
        Gl()->glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, 0);
        return buffer;
    }

    GLuint MakeTexture()
    {
        GLuint texture = 0;
        Gl()->glGenTextures(1, &texture);
        // The first bind turns the reserved name into a 2D texture, which glIsTexture needs. It
        // gets no storage.
        Gl()->glBindTexture(GL_TEXTURE_2D, texture);
        Gl()->glBindTexture(GL_TEXTURE_2D, 0);
        return texture;
    }

    // Reads from the texture bound to the active unit, so the caller must have bound the right
    // one.
    GLint TextureParameter(GLenum parameter)
    {
        GLint value = 0;
        Gl()->glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        return value;
    }

    // Also works on the bound texture. A level that was never given an image reports width 0,
    // which is how the absence of mip-maps is detected.
    GLint LevelParameter(GLint level, GLenum parameter)
    {
        GLint value = 0;
        auto* desktop = QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_1_5>();
        desktop->glGetTexLevelParameteriv(GL_TEXTURE_2D, level, parameter, &value);
        return value;
    }

    GLint Integer(GLenum parameter)
    {
        GLint value = 0;
        Gl()->glGetIntegerv(parameter, &value);
        return value;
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
    // The Later calls set the variable they are given to 0. Handing them these copies keeps the
    // original names for the queries afterwards.
    GLuint names[] = {buffer, deletedBuffer, 0, texture, program};

    Context()->DeleteBufferLater(names[0]);
    Context()->DeleteBufferLater(names[1]);
    // Queuing the name 0 is allowed and must do no harm.
    Context()->DeleteBufferLater(names[2]);
    Context()->DeleteTextureLater(names[3]);
    Context()->DeleteProgramLater(names[4]);

    for (GLuint name : names)
        EXPECT_EQ(name, 0u);
    // Queuing clears the caller's variable but leaves the GL object alive until DeletePending
    // runs.
    EXPECT_TRUE(Gl()->glIsBuffer(buffer)) << "deleted before DeletePending";

    Context()->DeletePending();

    EXPECT_EQ(Gl()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(Gl()->glIsBuffer(buffer));
    EXPECT_FALSE(Gl()->glIsTexture(texture));
    EXPECT_FALSE(Gl()->glIsProgram(program));

    // The lists ended empty: objects made since, which may reuse the names, survive the next call.
    const GLuint laterBuffer = MakeBuffer();
    // GL may hand out a freed name again, so an entry left in a list could delete an unrelated new
    // object.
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
    // 1 / 200 = 0.005 and 1 / 100 = 0.01. An empty viewport gives 0 instead of the infinity a
    // plain division would yield.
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

TEST_F(RenderContextGl, OverlayMeshesHoldTwentyFourBytesAVertexAndTwoAnIndex)
{
    struct sRow
    {
        eOverlayMesh mesh;
        const char* name;
        int vertices;
        int indices;
    };
    // Some counts are sums. The arrow's 120 and 270 match a 12-segment cylinder (48, 132) plus a
    // 24-segment cone (72, 138), and the diamond's 24 and 36 match two 4-segment cones (12, 18
    // each).
    const sRow rows[] = {
        {eOverlayMesh::Arrow, "arrow", 120, 270},
        {eOverlayMesh::Cylinder, "cylinder", 48, 132},
        {eOverlayMesh::Cube, "cube", 24, 36},
        {eOverlayMesh::Sphere, "sphere", 642, 3840},
        {eOverlayMesh::Dome, "dome", 258, 1536},
        {eOverlayMesh::RingTorus, "ring torus", 455, 2304},
        {eOverlayMesh::InnerRingTorus, "inner ring torus", 455, 2304},
        {eOverlayMesh::RingFill, "ring fill", 128, 384},
        {eOverlayMesh::LineQuad, "line quad", 4, 6},
        {eOverlayMesh::Quad, "quad", 4, 6},
        {eOverlayMesh::Diamond, "diamond", 24, 36},
    };
    // Makes a mesh added to the enum fail here until it has a row.
    ASSERT_EQ(std::size(rows), size_t(OverlayMeshCount));
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const GLMesh& mesh = Context()->GetMesh(row.mesh);

        EXPECT_EQ(mesh.GetIndexCount(), row.indices);
        // 24 bytes are two vectors of three floats, position and normal, so the arrow's vertex
        // buffer takes 24 * 120 = 2880 bytes. Its 16-bit indices take 2 * 270 = 540.
        EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, mesh.GetVertexBuffer()), 24 * row.vertices);
        EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER, mesh.GetIndexBuffer()), 2 * row.indices);
    }

    // The literal meshes' windings, and the dome's origin with a zero normal rather than NaN.
    const GLuint lineQuad = Context()->GetMesh(eOverlayMesh::LineQuad).GetIndexBuffer();
    EXPECT_EQ(ReadBufferAs<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, lineQuad, 0, 6),
              (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    const GLuint quad = Context()->GetMesh(eOverlayMesh::Quad).GetIndexBuffer();
    EXPECT_EQ(ReadBufferAs<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, quad, 0, 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    const GLuint dome = Context()->GetMesh(eOverlayMesh::Dome).GetVertexBuffer();
    // The first six floats are the first vertex's position and normal. NaN compares unequal even
    // to itself, so a normal made by normalizing the origin would fail.
    EXPECT_EQ(ReadBufferAs<float>(GL_ARRAY_BUFFER, dome, 0, 6), (std::vector<float>(6, 0.0f)));
}

TEST_F(RenderContextGl, MatricesComeWithTheirProduct)
{
    const glm::mat4 view = glm::lookAt(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::mat4 projection = glm::perspective(0.8f, 1.5f, 0.25f, 100.0f);

    Context()->SetMatrices(view, projection, 0.25f);

    EXPECT_EQ(Context()->GetViewMatrix(), view);
    EXPECT_EQ(Context()->GetProjectionMatrix(), projection);
    // The order matters: the view is applied first, so it stands on the right. The product is
    // computed the same way here, which allows an exact comparison.
    EXPECT_EQ(Context()->GetViewProjectionMatrix(), projection * view);
    EXPECT_EQ(Context()->GetNearDistance(), 0.25f);
}

TEST_F(RenderContextGl, DestructionDeletesTheMeshesTheProgramsAndWhatWasQueued)
{
    // A context of its own, so that it can be destroyed while the underlying GL context stays
    // current for the queries that follow.
    auto context = std::make_unique<RenderContext>(QOpenGLContext::currentContext());
    std::vector<GLuint> meshBuffers;
    // Collects the names while the context lives, because its meshes and programs can't be asked
    // once it is gone.
    for (int mesh = 0; mesh < OverlayMeshCount; ++mesh) {
        meshBuffers.push_back(context->GetMesh(eOverlayMesh(mesh)).GetVertexBuffer());
        meshBuffers.push_back(context->GetMesh(eOverlayMesh(mesh)).GetIndexBuffer());
    }
    std::vector<GLuint> programs;
    for (int program = 0; program < OverlayProgramCount; ++program)
        programs.push_back(context->GetProgram(eOverlayProgram(program)).GetProgram());
    const GLuint buffer = MakeBuffer();
    const GLuint texture = MakeTexture();
    const GLuint program = Gl()->glCreateProgram();
    GLuint queued[] = {buffer, texture, program};
    context->DeleteBufferLater(queued[0]);
    context->DeleteTextureLater(queued[1]);
    context->DeleteProgramLater(queued[2]);
    // Without these checks the ones after the reset could pass on names that never were objects.
    for (GLuint name : meshBuffers)
        ASSERT_TRUE(Gl()->glIsBuffer(name)) << name;
    for (GLuint name : programs)
        ASSERT_TRUE(Gl()->glIsProgram(name)) << name;

    // No DeletePending comes before this, so the destructor has to empty the queues as well.
    context.reset();

    for (GLuint name : meshBuffers)
        EXPECT_FALSE(Gl()->glIsBuffer(name)) << name;
    for (GLuint name : programs)
        EXPECT_FALSE(Gl()->glIsProgram(name)) << name;
    EXPECT_FALSE(Gl()->glIsBuffer(buffer));
    EXPECT_FALSE(Gl()->glIsTexture(texture));
    EXPECT_FALSE(Gl()->glIsProgram(program));
}

TEST_F(RenderContextGl, OverlayProgramsLookUpTheirNamesInOrder)
{
    struct sRow
    {
        eOverlayProgram program;
        const char* name;
        std::vector<const char*> attributes;
        std::vector<const char*> uniforms;
    };
    // The order of the names is part of the contract: a location is found by its position in the
    // list, so uColor is uniform 1 in every row.
    const sRow rows[] = {
        {eOverlayProgram::Gizmo, "gizmo", {"aP"}, {"uMVPM", "uColor"}},
        {eOverlayProgram::TexturedGizmo, "textured gizmo", {"aP"}, {"uMVPM", "uColor", "uTM", "uT"}},
        {eOverlayProgram::TexturedGizmoSRGB, "textured gizmo, sRGB", {"aP"}, {"uMVPM", "uColor", "uTM", "uT"}},
        {eOverlayProgram::Object, "object", {"aP", "aN"}, {"uMVPM", "uColor", "uNM"}},
        {eOverlayProgram::Line, "line", {"aP"}, {"uMVPM", "uColor", "uDash"}},
    };
    ASSERT_EQ(std::size(rows), size_t(OverlayProgramCount));
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const GLProgram& program = Context()->GetProgram(row.program);
        const GLuint id = program.GetProgram();

        ASSERT_NE(id, 0u);
        ASSERT_EQ(program.GetAttributeLocations().size(), row.attributes.size());
        for (size_t i = 0; i < row.attributes.size(); ++i) {
            // GL answers -1 for a name that isn't active in the linked program. Checked first,
            // because two values of -1 would satisfy the comparison below.
            EXPECT_NE(program.GetAttributeLocations()[i], -1) << row.attributes[i];
            EXPECT_EQ(program.GetAttributeLocations()[i], Gl()->glGetAttribLocation(id, row.attributes[i]));
        }
        ASSERT_EQ(program.GetUniformLocations().size(), row.uniforms.size());
        for (size_t i = 0; i < row.uniforms.size(); ++i) {
            EXPECT_NE(program.GetUniformLocations()[i], -1) << row.uniforms[i];
            EXPECT_EQ(program.GetUniformLocations()[i], Gl()->glGetUniformLocation(id, row.uniforms[i]));
        }
    }
    // The sRGB variant is a program of its own.
    EXPECT_NE(Context()->GetProgram(eOverlayProgram::TexturedGizmo).GetProgram(),
              Context()->GetProgram(eOverlayProgram::TexturedGizmoSRGB).GetProgram());
}

TEST_F(RenderContextGl, AProgramThatFailsKeepsZeroAndNoLocations)
{
    // Must exist before the program is built, since the message is logged during construction.
    LogCapture log;

    const GLProgram program(Gl(), "gizmo", "garbage\n", {"aP"}, {"uMVPM", "uColor"});

    EXPECT_EQ(program.GetProgram(), 0u);
    // The list keeps one entry per requested name even on failure, so indexing by position stays
    // within bounds and yields -1.
    EXPECT_EQ(program.GetAttributeLocations(), std::vector<int>{-1});
    EXPECT_EQ(program.GetUniformLocations(), (std::vector<int>{-1, -1}));
    EXPECT_EQ(log.Captured().size(), 1) << "the compile error alone";
    // Asking program 0 for locations would raise a GL error, so a clean state shows that the
    // lookups were left out.
    EXPECT_EQ(Gl()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderContextGl, AMeshDrawsInTheProgramsColourAndLeavesNothingBound)
{
    constexpr int Side = 8;
    QOpenGLFramebufferObject target(Side, Side);
    ASSERT_TRUE(target.bind());
    Gl()->glViewport(0, 0, Side, Side);
    Gl()->glDisable(GL_DEPTH_TEST);
    Gl()->glDisable(GL_BLEND);
    Gl()->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    Gl()->glClear(GL_COLOR_BUFFER_BIT);
    const GLProgram& program = Context()->GetProgram(eOverlayProgram::Gizmo);
    // With identity matrices the quad's own coordinates are clip coordinates, and it has to cover
    // the middle pixel (4, 4) of the 8 x 8 target.
    const glm::mat4 identity(1.0f);

    Context()->GetMesh(eOverlayMesh::Quad).Draw(identity, identity, program, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));

    std::array<uint8_t, 4> pixel = {};
    Gl()->glReadPixels(Side / 2, Side / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    // 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 = 153, with one step allowed for rounding.
    EXPECT_NEAR(pixel[0], 51, 1);
    EXPECT_NEAR(pixel[1], 102, 1);
    EXPECT_NEAR(pixel[2], 153, 1);
    EXPECT_EQ(pixel[3], 255);
    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    const GLuint position = GLuint(program.GetAttributeLocations()[0]);
    GLint enabled = GL_FALSE;
    Gl()->glGetVertexAttribiv(position, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    // Drawing drops the program and the buffers but leaves the position array enabled, so the test
    // disables it before it ends.
    EXPECT_EQ(enabled, GL_TRUE);
    EXPECT_EQ(Gl()->glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Gl()->glDisableVertexAttribArray(position);
    target.release();
}

TEST_F(RenderContextGl, CreatedTexturesTakeTheirFiltersAndFormatAndStayBound)
{
    struct sRow
    {
        const char* name;
        GLint wrap;
        GLint filter;
        GLenum type;
        GLint magFilter;
        GLint internalFormat;
    };
    // The magnifying filter has no mip-map variants in GL, so the trilinear row expects plain
    // GL_LINEAR there.
    const sRow rows[] = {
        {"Trilinear bytes", GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_UNSIGNED_BYTE, GL_LINEAR, GL_RGBA8},
        {"Nearest floats", GL_CLAMP_TO_EDGE, GL_NEAREST, GL_FLOAT, GL_NEAREST, GL_RGBA16F},
        {"Linear bytes", GL_MIRRORED_REPEAT, GL_LINEAR, GL_UNSIGNED_BYTE, GL_LINEAR, GL_RGBA8},
    };
    // 4 x 2 texels of four channels make 32 floats. The byte rows read only the first 32 bytes of
    // the same memory, and the contents aren't checked.
    const std::vector<float> texels(4 * 4 * 2, 0.5f);
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);

        GLuint texture = CreateTexture2D(Gl(), 4, 2, texels.data(), row.wrap, row.filter, row.type);

        ASSERT_NE(texture, 0u);
        // The texture is still bound on return; the parameter queries below rely on that.
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(texture));
        EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_S), row.wrap);
        EXPECT_EQ(TextureParameter(GL_TEXTURE_WRAP_T), row.wrap);
        EXPECT_EQ(TextureParameter(GL_TEXTURE_MIN_FILTER), row.filter);
        EXPECT_EQ(TextureParameter(GL_TEXTURE_MAG_FILTER), row.magFilter);
        EXPECT_EQ(LevelParameter(0, GL_TEXTURE_INTERNAL_FORMAT), row.internalFormat);
        EXPECT_EQ(LevelParameter(0, GL_TEXTURE_WIDTH), 4);
        EXPECT_EQ(LevelParameter(0, GL_TEXTURE_HEIGHT), 2);
        // Even the trilinear filter creates no further levels, so a caller who wants mip-maps has
        // to generate them.
        EXPECT_EQ(LevelParameter(1, GL_TEXTURE_WIDTH), 0) << "no mip-maps";
        Gl()->glBindTexture(GL_TEXTURE_2D, 0);
        Gl()->glDeleteTextures(1, &texture);
    }
}

TEST_F(RenderContextGl, BindingATextureLeavesItsUnitActiveWithBothFilters)
{
    GLuint texture = MakeTexture();

    Context()->BindTexture(GL_TEXTURE0 + 3, GL_TEXTURE_2D, texture, GL_NEAREST);

    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GLint(GL_TEXTURE0 + 3));
    // This query answers for the active unit, so it sees the texture only because unit 3 is still
    // active.
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(texture));
    // A new texture starts with other values for both filters, so each must have been set by the
    // call.
    EXPECT_EQ(TextureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TextureParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // Unbinding acts on the active unit, so it has to come before the switch back to unit 0, where
    // other code expects to start.
    Gl()->glBindTexture(GL_TEXTURE_2D, 0);
    Gl()->glActiveTexture(GL_TEXTURE0);
    Gl()->glDeleteTextures(1, &texture);
}
