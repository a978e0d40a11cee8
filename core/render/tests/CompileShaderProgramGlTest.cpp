/*
 * Builds shader programs on the real driver from a source name and a block of defines, or from a
 * feature mask, and checks that they link, what they log and which colours they draw. The drawing
 * test runs a table of probes: each row is compiled, drawn over a freshly cleared target and
 * compared with colours worked out on the CPU. The uniform setters act on the program in use, so a
 * row's draw function runs between glUseProgram with its program and glUseProgram with 0. Textures
 * made on the way live until the fixture's tear-down.
 */
#include "GlTest.h"
#include "LogCapture.h"
#include "ShaderVariants.h"

#include "render/CompileShaderProgram.h"
#include "render/MaterialProgram.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QRegularExpression>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Large enough that the edge rows of the gradients sit within 1/255 of the edge colours.
constexpr int Side = 256;

using Rgba = std::array<uint8_t, 4>;

// A byte texel as a shader samples it, so 51 becomes 0.2; expected colours are computed from these
// and not from rounded decimals.
glm::vec4 Normalized(const Rgba& texel)
{
    return glm::vec4(texel[0], texel[1], texel[2], texel[3]) / 255.0f;
}

// Where nothing is drawn, or a fragment is discarded.
const Rgba Clear = {51, 51, 51, 51};
// Of the four texels, A has the largest red and alpha, D the largest green and C the largest blue,
// so the maximum in the glow probe draws on more than one texture. A minus B falls below zero in
// green, which exercises the floor in the subtract probe.
const Rgba TexelA = {204, 153, 102, 255};
const Rgba TexelB = {51, 204, 26, 128};
const Rgba TexelC = {102, 51, 230, 64};
const Rgba TexelD = {0, 255, 128, 192};

const std::vector<glm::vec3> FullScreen = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
// Moved by 1 in x this covers exactly the right half, which is how the skinning probes tell a
// moved quad from one left in place.
const std::vector<glm::vec3> LeftHalf = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0}};
// The render context's line quad: x from 0 at the line's start to 1 at its end.
const std::vector<glm::vec3> LineQuad = {{0, -1, 0}, {1, -1, 0}, {1, 1, 0}, {0, 1, 0}};

} // namespace

class CompileShaderProgramGl : public GlTest
{
protected:
    void TearDown() override
    {
        // After a skipped set-up there is no context and so no GL to call. The textures go before
        // the base tear-down, while the context is still there.
        if (Context() && !m_textures.empty())
            Gl()->glDeleteTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
        GlTest::TearDown();
    }

    // One texel, bound to the unit and named by the sampler uniform.
    void BindTexel(GLuint program, const char* sampler, int unit, const Rgba& texel)
    {
        GLuint texture = 0;
        Gl()->glGenTextures(1, &texture);
        m_textures.push_back(texture);
        Gl()->glActiveTexture(GL_TEXTURE0 + unit);
        Gl()->glBindTexture(GL_TEXTURE_2D, texture);
        // The default minification filter wants mip-maps; with level 0 alone the texture would be
        // incomplete and would not sample its texel.
        Gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        Gl()->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        Gl()->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
        // Unit 0 is made active again for whatever binds next; the texture stays on its own unit,
        // which is how one draw can sample several.
        Gl()->glActiveTexture(GL_TEXTURE0);
        // A sampler takes the unit's number, such as 0 or 1, not the GL_TEXTURE0 constant.
        Gl()->glUniform1i(Location(program, sampler), unit);
    }

    // A misspelt uniform, or one the linker dropped as unused, gives -1, and GL ignores a set to
    // -1 without an error; the expectation names the uniform instead of leaving a wrong colour to
    // explain.
    GLint Location(GLuint program, const char* name)
    {
        const GLint location = Gl()->glGetUniformLocation(program, name);
        EXPECT_NE(location, -1) << name;
        return location;
    }
    void Set(GLuint program, const char* name, float value) { Gl()->glUniform1f(Location(program, name), value); }
    void Set(GLuint program, const char* name, const glm::vec2& value)
    {
        Gl()->glUniform2fv(Location(program, name), 1, glm::value_ptr(value));
    }
    void Set(GLuint program, const char* name, const glm::vec3& value)
    {
        Gl()->glUniform3fv(Location(program, name), 1, glm::value_ptr(value));
    }
    void Set(GLuint program, const char* name, const glm::vec4& value)
    {
        Gl()->glUniform4fv(Location(program, name), 1, glm::value_ptr(value));
    }
    void Set(GLuint program, const char* name, const glm::mat4& value)
    {
        Gl()->glUniformMatrix4fv(Location(program, name), 1, GL_FALSE, glm::value_ptr(value));
    }
    // An attribute with one value for every vertex.
    void SetConstant(GLuint program, const char* name, const glm::vec4& value)
    {
        const GLint location = Gl()->glGetAttribLocation(program, name);
        ASSERT_NE(location, -1) << name;
        // With the array off, the vertex shader reads the attribute's current value. That value
        // belongs to the context and not to the program, so it outlives the draw, and a draw
        // function that relies on it sets it anew.
        Gl()->glDisableVertexAttribArray(static_cast<GLuint>(location));
        Gl()->glVertexAttrib4fv(static_cast<GLuint>(location), glm::value_ptr(value));
    }

    // The corners as a triangle fan through aP.
    void DrawFan(GLuint program, const std::vector<glm::vec3>& corners)
    {
        const GLint location = Gl()->glGetAttribLocation(program, "aP");
        ASSERT_NE(location, -1);
        GLuint buffer = 0;
        Gl()->glGenBuffers(1, &buffer);
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, buffer);
        Gl()->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(glm::vec3)), corners.data(),
                           GL_STATIC_DRAW);
        Gl()->glEnableVertexAttribArray(static_cast<GLuint>(location));
        Gl()->glVertexAttribPointer(static_cast<GLuint>(location), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        Gl()->glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(corners.size()));
        // Off again before the buffer is deleted, since the next program may have a different
        // attribute, or none, at this location.
        Gl()->glDisableVertexAttribArray(static_cast<GLuint>(location));
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, 0);
        Gl()->glDeleteBuffers(1, &buffer);
    }

    // Rows count from the bottom, so y = Side - 1 is the top row of the bound framebuffer.
    Rgba Pixel(int x, int y)
    {
        Rgba pixel = {};
        Gl()->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

private:
    std::vector<GLuint> m_textures;
};

TEST_F(CompileShaderProgramGl, EveryVariantCompilesAndLinksWithoutAnError)
{
    for (const sShaderVariant& variant : ShaderVariants()) {
        SCOPED_TRACE(std::string(variant.source) + " with \"" + variant.defines + "\"");
        LogCapture log;
        GLuint program = CompileShaderProgram(Gl(), variant.source, variant.defines);
        EXPECT_NE(program, 0u);
        EXPECT_TRUE(log.Captured().isEmpty()) << log.Captured().join("\n").toStdString();
        Gl()->glDeleteProgram(program);
    }
}

// The variants of MaterialVariantMasks compile and link without an error line. The validator test covers them
// and every switch alone in both dialects.
TEST_F(CompileShaderProgramGl, MaterialVariantsBuildWithoutAnErrorLine)
{
    for (uint64_t mask : MaterialVariantMasks()) {
        SCOPED_TRACE(GetProgramFeatureNames(mask).toStdString());
        LogCapture log;
        const std::unique_ptr<MaterialProgram> program = MaterialProgram::Build(Context(), mask);
        EXPECT_NE(program->GetProgram(), 0u);
        EXPECT_EQ(program->GetMask(), mask);
        const QStringList lines = log.Captured();
        // A good build writes an INFO line, so the log is not expected to be empty; the filter
        // picks out lines that begin with ERROR or WARNING.
        EXPECT_EQ(lines.filter(QRegularExpression("^(ERROR|WARNING) ")), QStringList())
            << lines.join("\n").toStdString();
    }
}

TEST_F(CompileShaderProgramGl, MaterialBuildLogsItsProgramAndFeatureNames)
{
    {
        LogCapture log;
        const std::unique_ptr<MaterialProgram> program = MaterialProgram::Build(Context(), ProgramFeatureDiffuse);
        EXPECT_EQ(log.Captured(), QStringList(QString("INFO Compile shader program[%1] ( DIFFUSE ) successfully done")
                                                  .arg(program->GetProgram())));
    }
    {
        LogCapture log;
        // Bit 45 has no feature name and is listed as x; the build goes on regardless. The 1 is
        // widened before the shift, since shifting a 32-bit int by 45 is undefined.
        const std::unique_ptr<MaterialProgram> program =
            MaterialProgram::Build(Context(), ProgramFeatureDiffuse | uint64_t(1) << 45);
        ASSERT_EQ(log.Captured().size(), 1) << log.Captured().join("\n").toStdString();
        EXPECT_TRUE(log.Captured().front().endsWith("( DIFFUSE x ) successfully done"))
            << log.Captured().front().toStdString();
    }
}

// Each failing step logs its own message with the driver's text and stops there.
TEST_F(CompileShaderProgramGl, AFailureLogsOneErrorWithTheDriversMessage)
{
    struct sRow
    {
        const char* defines;
        const char* message;
    };
    // The defines go into both stages. Stray text breaks the vertex stage first, a number in place
    // of uColor breaks its declaration in the fragment stage, and renaming main lets both stages
    // compile but leaves the link without an entry point.
    const sRow rows[] = {
        {"garbage\n", "Error in gizmo vertex shader compilation:\n"},
        // The vertex stage has no uColor to break.
        {"#define uColor 1\n", "Error in gizmo fragment shader compilation:\n"},
        {"#define main unused\n", "Error in gizmo program link:\n"},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.defines);
        LogCapture log;
        EXPECT_EQ(CompileShaderProgram(Gl(), "gizmo", row.defines), 0u);
        const QStringList lines = log.Captured();
        ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
        const QString expected = QString("ERROR ") + row.message;
        EXPECT_TRUE(lines.front().startsWith(expected)) << lines.front().toStdString();
        EXPECT_GT(lines.front().size(), expected.size()) << "no driver message";
    }
}

TEST_F(CompileShaderProgramGl, ProbeDrawsShowEachProgramsFormula)
{
    struct sPixel
    {
        int x;
        int y;
        glm::vec4 expected;
        float tolerance = 1.0f; // in 1/255 steps
    };
    struct sProbe
    {
        const char* name;
        const char* source;
        const char* defines;
        std::function<void(GLuint)> draw;
        std::vector<sPixel> pixels;
    };
    const glm::mat4 identity(1.0f);
    const glm::vec4 clear = Normalized(Clear);
    const glm::vec4 green(0, 1, 0, 1);
    // The object probes expect the full colour for a normal along this direction. The other
    // normal, (2, 1, 0), is at right angles to it, as 2 - 2 + 0 = 0, and there 0.65 of the colour
    // is expected: 0.8 × 0.65 = 0.52.
    const glm::vec3 light = glm::normalize(glm::vec3(1, -2, 3));
    const glm::vec4 a = Normalized(TexelA), b = Normalized(TexelB), c = Normalized(TexelC), d = Normalized(TexelD);
    // Stretches the quad's 0..1 to 0..2, then shifts it to -1..1, so the line crosses the whole
    // width.
    const glm::mat4 lineMatrix = glm::scale(glm::translate(identity, glm::vec3(-1, 0, 0)), glm::vec3(2, 1, 1));
    const auto line = [&](const glm::vec2& dash) {
        // Captured by copy: the returned function runs in the loop at the end, long after a dash
        // passed as a temporary has gone.
        return [=](GLuint program) {
            Set(program, "uMVPM", lineMatrix);
            Set(program, "uColor", green);
            Set(program, "uDash", dash);
            DrawFan(program, LineQuad);
        };
    };
    // Columns at the middle of each tenth of the line: with five dashes the even ones are drawn.
    std::vector<sPixel> solid, dashed;
    for (int tenth = 0; tenth < 10; ++tenth) {
        // A tenth is 25.6 pixels, so the columns are 12, 38, 64 and so on up to 243. Five dashes
        // repeat every 51.2 pixels, a drawn half and then a gap.
        const int x = static_cast<int>((tenth + 0.5f) * Side / 10.0f);
        solid.push_back({x, Side / 2, green});
        dashed.push_back({x, Side / 2, tenth % 2 == 0 ? green : clear});
    }
    // No matrix is set here, as the corners already lie in clip space. The rows expect uColor at
    // the top or in the middle, depending on the define, and uColor2 at the far edge.
    const auto background = [&](GLuint program) {
        Set(program, "uColor", glm::vec4(1, 0, 0, 1));
        Set(program, "uColor2", glm::vec3(0, 0, 1));
        DrawFan(program, FullScreen);
    };
    const glm::vec4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
    const auto object = [&](const glm::vec3& normal) {
        return [=](GLuint program) {
            Set(program, "uMVPM", identity);
            Set(program, "uNM", identity);
            Set(program, "uColor", glm::vec4(0.8f, 0.6f, 0.4f, 1.0f));
            SetConstant(program, "aN", glm::vec4(normal, 1.0f));
            DrawFan(program, FullScreen);
        };
    };
    // The named joint alone gets a matrix. The others keep the zeros a fresh link gives them, so a
    // shader that picked another joint would collapse the quad and leave both probe pixels clear.
    const auto skinned = [&](const glm::vec4& joints, const glm::vec4& weights, const char* joint) {
        return [=](GLuint program) {
            Set(program, "uMVPM", identity);
            Set(program, "uGBT", identity);
            Set(program, "uC", green);
            Set(program, joint, glm::translate(identity, glm::vec3(1, 0, 0)));
            SetConstant(program, "aJI", joints);
            SetConstant(program, "aJW", weights);
            DrawFan(program, LeftHalf);
        };
    };
    const std::vector<sPixel> movedRight = {{Side / 4, Side / 2, clear}, {3 * Side / 4, Side / 2, green}};
    const std::vector<sPixel> keptLeft = {{Side / 4, Side / 2, green}, {3 * Side / 4, Side / 2, clear}};
    const auto blend = [&](std::function<void(GLuint)> uniforms) {
        return [=](GLuint program) {
            uniforms(program);
            DrawFan(program, FullScreen);
        };
    };
    const auto centre = [](const glm::vec4& expected) { return std::vector<sPixel>{{Side / 2, Side / 2, expected}}; };
    const auto sprite = [&](const Rgba& texel) {
        return [=](GLuint program) {
            Set(program, "uMVPM", identity);
            // Scale in the first two values, offset in the last two: x × 0.5 + 0.5 takes -1..1 to
            // 0..1, and the negative scale turns y over. With a single texel the mapping does not
            // alter the colour.
            Set(program, "uTM", glm::vec4(0.5f, -0.5f, 0.5f, 0.5f));
            Set(program, "uColor", glm::vec4(1.0f, 0.5f, 1.0f, 1.0f));
            BindTexel(program, "uT", 0, texel);
            DrawFan(program, FullScreen);
        };
    };

    const sProbe probes[] =
        {
            {"PlainGizmo", "gizmo", "",
             [&](GLuint program) {
                 Set(program, "uMVPM", identity);
                 Set(program, "uColor", glm::vec4(0.2f, 0.4f, 0.6f, 0.8f));
                 DrawFan(program, FullScreen);
             },
             centre(glm::vec4(0.2f, 0.4f, 0.6f, 0.8f))},
            {"SrgbGizmoEncodesLinearHalf", "gizmo", "#define TEXTURE\n#define sRGB\n",
             [&](GLuint program) {
                 Set(program, "uMVPM", identity);
                 Set(program, "uColor", glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
                 Set(program, "uTM", glm::vec4(0.5f, -0.5f, 0.5f, 0.5f));
                 BindTexel(program, "uT", 0, {255, 255, 255, 255});
                 DrawFan(program, FullScreen);
             },
             // 1.055 × 0.5^(1/2.4) − 0.055 = 0.7354: byte 187 or 188.
             centre(glm::vec4(glm::vec3(187.5f / 255.0f), 1.0f))},
            {"SolidLine", "line", "", line(glm::vec2(0, 0)), solid},
            {"FiveDashesStartingWithADash", "line", "", line(glm::vec2(5, 0)), dashed},
            {"ObjectLitAlongTheLight", "object", "", object(light), centre(glm::vec4(0.8f, 0.6f, 0.4f, 1.0f))},
            {"ObjectLitAcrossTheLight", "object", "", object(glm::normalize(glm::vec3(2, 1, 0))),
             centre(glm::vec4(0.52f, 0.39f, 0.26f, 1.0f))},
            {"SkinnedColorMovedByItsJoint", "color", "#define SKINNING\n",
             skinned({2, 0, 0, 0}, {1, 0, 0, 0}, "uSM[2]"), movedRight},
            {"SkinnedColorClampsAJointPastTheArray", "color", "#define SKINNING\n",
             skinned({300, 0, 0, 0}, {1, 0, 0, 0}, "uSM[127]"), movedRight},
            {"SkinnedColorWithoutWeightsKeepsItsPlace", "color", "#define SKINNING\n",
             skinned({2, 0, 0, 0}, {0, 0, 0, 0}, "uSM[2]"), keptLeft},
            {"VerticalGradient",
             "background",
             "#define D3\n",
             background,
             {{0, Side - 1, red}, {Side - 1, Side - 1, red}, {0, 0, blue}, {Side - 1, 0, blue}}},
            {"RadialGradient",
             "background",
             "#define D2\n",
             background,
             {{Side / 2, Side / 2, red}, {0, 0, blue, 2.0f}, {Side - 1, Side - 1, blue, 2.0f}}},
            {"HorizontalGradient",
             "background",
             "#define D4\n",
             background,
             {{Side / 2, 0, red}, {Side / 2, Side - 1, red}, {0, Side / 2, blue}, {Side - 1, Side / 2, blue}}},
            {"Copy", "blend", "", blend([&](GLuint program) { BindTexel(program, "uT", 0, TexelA); }), centre(a)},
            {"Subtract", "blend", "#define SUB\n", blend([&](GLuint program) {
                 // Red gives (204 - 51) × 0.5 = 76.5; green, 153 - 204, is negative and ends at 0.
                 BindTexel(program, "uT1", 0, TexelA);
                 BindTexel(program, "uT2", 1, TexelB);
                 Set(program, "uColor", glm::vec4(0.5f, 1.0f, 1.0f, 1.0f));
             }),
             centre(glm::max(a - b, 0.0f) * glm::vec4(0.5f, 1.0f, 1.0f, 1.0f))},
            {"Clip", "blend", "#define CLIP\n", blend([&](GLuint program) {
                 BindTexel(program, "uT", 0, TexelA);
                 // TexelA is (0.8, 0.6, 0.4, 1.0), so red, green and alpha are held to the limit
                 // while blue, 0.4 under 0.9, passes unchanged.
                 Set(program, "uColor", glm::vec4(0.5f, 0.5f, 0.9f, 0.7f));
             }),
             centre(glm::min(a, glm::vec4(0.5f, 0.5f, 0.9f, 0.7f)))},
            {"BlurWithLevel", "blend", "#define BLUR\n#define LEVEL\n", blend([&](GLuint program) {
                 BindTexel(program, "uT", 0, TexelA);
                 // Any offset finds the same texel, so what shows is whether the sample weights
                 // add up to 1, not the shape of the blur.
                 Set(program, "uOffset", glm::vec4(0.25f, 0.0f, 0.0f, 0.25f));
                 Set(program, "uLevel", 0.5f);
             }),
             centre(a * 0.5f)},
            {"BlurWithThreshold", "blend", "#define BLUR\n#define THRESHOLD\n", blend([&](GLuint program) {
                 BindTexel(program, "uT", 0, TexelA);
                 Set(program, "uOffset", glm::vec4(0.25f, 0.0f, 0.0f, 0.25f));
                 // The threshold is taken off the colour and is no mere cut: red 0.8 becomes 0.5
                 // and green 0.6 becomes 0.3.
                 Set(program, "uThreshold", 0.3f);
             }),
             centre(glm::max(a - 0.3f, 0.0f))},
            {"Glow", "blend", "#define GLOW\n", blend([&](GLuint program) {
                 BindTexel(program, "uT1", 0, TexelA);
                 BindTexel(program, "uT2", 1, TexelB);
                 BindTexel(program, "uT3", 2, TexelC);
                 BindTexel(program, "uT4", 3, TexelD);
                 Set(program, "uLevel", 0.5f);
             }),
             centre(glm::max(glm::max(a, b), glm::max(c, d)) * 0.5f)},
            {"Mix", "blend", "#define MIX\n", blend([&](GLuint program) {
                 BindTexel(program, "uT1", 0, TexelA);
                 BindTexel(program, "uT2", 1, TexelB);
                 // A quarter of the way from A to B: red is 0.8 × 0.75 + 0.2 × 0.25 = 0.65.
                 Set(program, "uBlend", 0.25f);
             }),
             centre(glm::mix(a, b, 0.25f))},
            {"AreaCopiesIntoTheTopRightQuarter",
             "blend",
             "#define AREA\n",
             blend(
                 [&](GLuint program) {
                     BindTexel(program, "uT", 0, TexelA);
                     // Scale and offset for the corners: -1..1 becomes 0..1, the top right
                     // quarter, so pixel 192,192 holds the texel and 64,64 keeps the clear colour.
                     Set(program, "uM", glm::vec4(0.5f, 0.5f, 0.5f, 0.5f));
                     Set(program, "uTM", glm::vec4(0.5f, 0.5f, 0.5f, 0.5f));
                 }),
             {{3 * Side / 4, 3 * Side / 4, a}, {Side / 4, Side / 4, clear}}},
            // A sprite texel of alpha 1/255 lies below the 0.004 cut; 2/255 lies above it.
            {"SpriteDiscardsAlmostTransparentTexels", "blend", "#define SPRITE\n", sprite({255, 0, 0, 1}),
             centre(clear)},
            {"SpriteTintsTheRest", "blend", "#define SPRITE\n", sprite({255, 255, 0, 2}),
             centre(glm::vec4(1.0f, 0.5f, 0.0f, 2.0f / 255.0f))},
        };

    QOpenGLFramebufferObject target(Side, Side);
    ASSERT_TRUE(target.bind());
    Gl()->glViewport(0, 0, Side, Side);
    Gl()->glDisable(GL_DEPTH_TEST);
    // Without blending the shader's output, alpha included, lands in the target as it is; several
    // rows write an alpha below 1, and blending could mix the clear colour into them.
    Gl()->glDisable(GL_BLEND);
    for (const sProbe& probe : probes) {
        SCOPED_TRACE(probe.name);
        LogCapture log;
        const GLuint program = CompileShaderProgram(Gl(), probe.source, probe.defines);
        ASSERT_NE(program, 0u) << log.Captured().join("\n").toStdString();
        // Each row starts from the clear colour, so nothing drawn by the row before can satisfy
        // its checks.
        Gl()->glClearColor(clear.r, clear.g, clear.b, clear.a);
        Gl()->glClear(GL_COLOR_BUFFER_BIT);
        Gl()->glUseProgram(program);
        probe.draw(program);
        Gl()->glUseProgram(0);
        Gl()->glDeleteProgram(program);
        for (const sPixel& pixel : probe.pixels) {
            const Rgba value = Pixel(pixel.x, pixel.y);
            // An expected value can fall between two bytes, such as 76.5; the default tolerance of
            // 1 lets both 76 and 77 pass.
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_NEAR(value[channel], 255.0f * pixel.expected[channel], pixel.tolerance)
                    << "pixel " << pixel.x << "," << pixel.y << " channel " << channel;
        }
    }
    target.release();
}
