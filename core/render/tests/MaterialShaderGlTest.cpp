#include "GlTest.h"
#include "LogCapture.h"

#include "render/MaterialProgram.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Side = 8;

using Rgba = std::array<uint8_t, 4>;

// Where nothing is drawn, or a fragment is discarded.
const glm::vec4 Clear(0.2f, 0.2f, 0.2f, 0.2f);
const glm::vec4 Red(1, 0, 0, 1);

// An attribute with one value at every corner of the quad.
struct sAttribute
{
    const char* name;
    glm::vec4 value;
};

// The direction GL looks up for texel (x, y) of cube face 0-5 (+X, -X, +Y, -Y, +Z, -Z), size texels a side.
glm::vec3 CubeTexelDirection(int face, int x, int y, int size)
{
    const float s = 2.0f * (x + 0.5f) / size - 1.0f;
    const float t = 2.0f * (y + 0.5f) / size - 1.0f;
    const glm::vec3 directions[6] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
    return directions[face];
}

} // namespace

// Variants drawn over the whole framebuffer with their uniforms set by hand, read back where a switch shows: the
// reflections, with a constant Fresnel term. Real layers are probed in MaterialLayerDrawGlTest.cpp.
class MaterialShaderGl : public GlTest
{
protected:
    void TearDown() override
    {
        if (Context() && !m_textures.empty())
            Gl()->glDeleteTextures(static_cast<GLsizei>(m_textures.size()), m_textures.data());
        GlTest::TearDown();
    }

    // A probe's own uniforms must be in the variant; the shared frame's may be compiled out.
    GLint Location(const char* name, bool required = true)
    {
        const GLint location = Gl()->glGetUniformLocation(m_program, name);
        EXPECT_TRUE(location != -1 || !required) << name;
        return location;
    }
    void Set(const char* name, float value) { Gl()->glUniform1f(Location(name), value); }
    void Set(const char* name, const glm::vec3& value) { Gl()->glUniform3fv(Location(name), 1, glm::value_ptr(value)); }
    void Set(const char* name, const glm::vec4& value) { Gl()->glUniform4fv(Location(name), 1, glm::value_ptr(value)); }
    // One texel, bound to the unit and named by the sampler uniform.
    void BindTexel(const char* sampler, int unit, const Rgba& texel)
    {
        NewTexture(GL_TEXTURE_2D, unit);
        Gl()->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
        Gl()->glActiveTexture(GL_TEXTURE0);
        Gl()->glUniform1i(Location(sampler), unit);
    }

    // A cube map of 2 x 2 faces holding what is seen in each direction d at its texel of direction -d.
    void BindEnvironment(const char* sampler, int unit, const std::function<Rgba(const glm::vec3&)>& seen)
    {
        NewTexture(GL_TEXTURE_CUBE_MAP, unit);
        constexpr int Size = 2;
        for (int face = 0; face < 6; ++face) {
            std::vector<Rgba> texels;
            for (int y = 0; y < Size; ++y) {
                for (int x = 0; x < Size; ++x)
                    texels.push_back(seen(-CubeTexelDirection(face, x, y, Size)));
            }
            Gl()->glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0, GL_RGBA, Size, Size, 0,
                               GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        }
        Gl()->glActiveTexture(GL_TEXTURE0);
        Gl()->glUniform1i(Location(sampler), unit);
    }

    // The frame every lit probe shares: the quad in the plane z = 0 seen from above, model space = world space.
    void SetIdentityFrame()
    {
        const glm::mat4 identity(1.0f);
        const glm::mat3 normalMatrix(1.0f);
        Gl()->glUniformMatrix4fv(Location("uMVPM"), 1, GL_FALSE, glm::value_ptr(identity));
        Gl()->glUniformMatrix4fv(Location("uMM", false), 1, GL_FALSE, glm::value_ptr(identity));
        Gl()->glUniformMatrix3fv(Location("uNM", false), 1, GL_FALSE, glm::value_ptr(normalMatrix));
        Gl()->glUniform3f(Location("uCP", false), 0, 0, 5);
    }

    // Builds the variant, lets the probe set it up, draws the full-framebuffer quad with aP per corner and the
    // other attributes constant. Every attribute is an array: compatibility contexts draw nothing unless
    // attribute 0 is one, and the linker chooses which attribute that is.
    void Draw(uint64_t mask, const std::function<void()>& setUp, const std::vector<sAttribute>& attributes)
    {
        LogCapture log;
        const std::unique_ptr<MaterialProgram> program = MaterialProgram::Build(Context(), mask);
        m_program = program->GetProgram();
        ASSERT_NE(m_program, 0u) << log.Captured().join("\n").toStdString();
        Gl()->glClearColor(Clear.r, Clear.g, Clear.b, Clear.a);
        Gl()->glClear(GL_COLOR_BUFFER_BIT);
        Gl()->glUseProgram(m_program);
        setUp();

        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        std::vector<glm::vec4> vertices;
        for (const glm::vec2& corner : corners) {
            vertices.emplace_back(corner, 0.0f, 1.0f);
            for (const sAttribute& attribute : attributes)
                vertices.push_back(attribute.value);
        }
        const GLsizei stride = static_cast<GLsizei>((attributes.size() + 1) * sizeof(glm::vec4));
        GLuint buffer = 0;
        Gl()->glGenBuffers(1, &buffer);
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, buffer);
        Gl()->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(glm::vec4)),
                           vertices.data(), GL_STATIC_DRAW);
        std::vector<GLuint> enabled;
        const auto point = [&](const char* name, size_t index) {
            const GLint location = Gl()->glGetAttribLocation(m_program, name);
            if (location < 0)
                return;
            enabled.push_back(static_cast<GLuint>(location));
            Gl()->glEnableVertexAttribArray(enabled.back());
            Gl()->glVertexAttribPointer(enabled.back(), 4, GL_FLOAT, GL_FALSE, stride,
                                        reinterpret_cast<const void*>(index * sizeof(glm::vec4)));
        };
        point("aP", 0);
        for (size_t index = 0; index < attributes.size(); ++index)
            point(attributes[index].name, index + 1);
        Gl()->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        for (GLuint location : enabled)
            Gl()->glDisableVertexAttribArray(location);
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, 0);
        Gl()->glDeleteBuffers(1, &buffer);
        Gl()->glUseProgram(0);
        EXPECT_TRUE(log.Captured().filter("ERROR").isEmpty()) << log.Captured().join("\n").toStdString();
    }

    Rgba Pixel(int x, int y)
    {
        Rgba pixel = {};
        Gl()->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

private:
    // Bound to the unit, sampled nearest and clamped; the unit stays active for the upload.
    void NewTexture(GLenum target, int unit)
    {
        GLuint texture = 0;
        Gl()->glGenTextures(1, &texture);
        m_textures.push_back(texture);
        Gl()->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        Gl()->glBindTexture(target, texture);
        Gl()->glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        Gl()->glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        Gl()->glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        Gl()->glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    GLuint m_program = 0;
    std::vector<GLuint> m_textures;
};

TEST_F(MaterialShaderGl, ProbesShowWhatEachSwitchDoes)
{
    struct sPixel
    {
        int x;
        int y;
        glm::vec4 expected;
    };
    struct sProbe
    {
        const char* name;
        uint64_t mask;
        std::function<void()> setUp;
        std::vector<sAttribute> attributes;
        std::vector<sPixel> pixels;
    };
    const auto centre = [](const glm::vec4& expected) { return std::vector<sPixel>{{Side / 2, Side / 2, expected}}; };
    const sAttribute up = {"aN", glm::vec4(0, 0, 1, 0)};
    const auto redAboveTheHorizon = [](const glm::vec3& seen) {
        return seen.z > 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    };

    const sProbe probes[] = {
        // Seen from above, a level mirror shows what lies above it.
        {"LevelMirrorReflectsTheSky",
         ProgramFeatureSpecular,
         [&] {
             SetIdentityFrame();
             Set("uEnC", glm::vec3(1.0f));
             Set("uRC", glm::vec4(1.0f));
             Set("uTC", glm::vec4(1.0f));
             BindEnvironment("uEnT", 0, redAboveTheHorizon);
             BindTexel("uRfT", 1, {255, 255, 255, 255});
         },
         {up},
         centre(Red)},
        // Sixteen directions around the mirror's, all still above the horizon, averaged and scaled by uEnC.
        {"SlightlyRoughMirrorAveragesItsSamples",
         ProgramFeatureSpecular | ProgramFeatureRoughness,
         [&] {
             SetIdentityFrame();
             Set("uEnC", glm::vec3(0.5f));
             Set("uRC", glm::vec4(1.0f));
             Set("uTC", glm::vec4(1.0f));
             Set("uRoL", 0.1f);
             Set("uFN", 3.0f);
             BindEnvironment("uEnT", 0, redAboveTheHorizon);
             BindTexel("uRfT", 1, {255, 255, 255, 255});
             BindTexel("uNoT", 2, {128, 64, 200, 30});
         },
         {up, {"aT", glm::vec4(1, 0, 0, 0)}, {"aB", glm::vec4(0, 1, 0, 0)}},
         centre(glm::vec4(0.5f, 0.0f, 0.0f, 1.0f))},
    };

    QOpenGLFramebufferObject target(Side, Side);
    ASSERT_TRUE(target.bind());
    Gl()->glViewport(0, 0, Side, Side);
    Gl()->glDisable(GL_DEPTH_TEST);
    Gl()->glDisable(GL_BLEND);
    Gl()->glDisable(GL_CULL_FACE);
    for (const sProbe& probe : probes) {
        SCOPED_TRACE(probe.name);
        Draw(probe.mask, probe.setUp, probe.attributes);
        for (const sPixel& pixel : probe.pixels) {
            const Rgba value = Pixel(pixel.x, pixel.y);
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_NEAR(value[channel], 255.0f * pixel.expected[channel], 1.0f)
                    << "pixel " << pixel.x << "," << pixel.y << " channel " << channel;
        }
    }
    target.release();
}
