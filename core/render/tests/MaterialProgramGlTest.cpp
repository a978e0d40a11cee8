#include "GlTest.h"

#include "render/MaterialProgram.h"
#include "render/RenderState.h"
#include "render/DrawChunk.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int Size = 4;

// Constant values per stream, different in every stream, so that an attribute reading the wrong bytes shows
// the wrong colour.
const glm::vec2 Uv0(0.125f, 0.875f);
const glm::vec2 Uv1(0.25f, 0.5f);
const glm::vec2 Uv2(0.625f, 0.375f);
const glm::vec2 Uv3(0.75f, 1.0f);
const glm::vec4 Weights(0.2f, 0.4f, 0.6f, 0.8f);
const int32_t Joints[4] = {1, 2, 3, 4};

// A quad covering the viewport with the requested UV sets and a skin.
sDrawChunk FullScreenQuad(const std::vector<int>& uvSets)
{
    const glm::vec2 values[4] = {Uv0, Uv1, Uv2, Uv3};
    sDrawChunk chunk;
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
        chunk.vertices.push_back({glm::vec3(corner, 0.0f), glm::vec3(0, 0, 1)});
        for (int set : uvSets)
            chunk.uvSets[set].push_back(values[set]);
        sVertexSkinning record;
        for (int slot = 0; slot < 4; ++slot) {
            record.joints[slot] = Joints[slot];
            record.weights[slot] = Weights[slot];
        }
        chunk.skin.push_back(record);
    }
    chunk.indices = {0, 1, 2, 0, 2, 3};
    return chunk;
}

using Rgba = std::array<uint8_t, 4>;
const Rgba Red = {255, 0, 0, 255};
const Rgba Green = {0, 255, 0, 255};
const Rgba Blue = {0, 0, 255, 255};
const Rgba White = {255, 255, 255, 255};

} // namespace

class MaterialProgramGl : public GlTest
{
protected:
    // A 2 x 2 picture sampled nearest and clamped: first row red, green; second row blue, white.
    sMaterialTexture FourTexels()
    {
        const Rgba texels[4] = {Red, Green, Blue, White};
        sMaterialTexture texture;
        Gl()->glGenTextures(1, &texture.sampling.texture);
        Gl()->glBindTexture(GL_TEXTURE_2D, texture.sampling.texture);
        Gl()->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        Gl()->glBindTexture(GL_TEXTURE_2D, 0);
        texture.sampling.wrapX = 1;
        texture.sampling.wrapY = 1;
        texture.sampling.filtering = 0;
        m_textures.push_back(texture.sampling.texture);
        return texture;
    }

    Rgba Pixel(int x, int y)
    {
        Rgba pixel = {};
        Gl()->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    GLint Integer(GLenum name)
    {
        GLint value = -1;
        Gl()->glGetIntegerv(name, &value);
        return value;
    }

    void TearDown() override
    {
        if (Context()) {
            for (GLuint& texture : m_textures)
                Context()->DeleteTextureLater(texture);
        }
        GlTest::TearDown();
    }

private:
    std::vector<GLuint> m_textures;
};

TEST_F(MaterialProgramGl, AttributesReadTheirStreams)
{
    struct sRow
    {
        const char* name;
        std::vector<int> uvSets;
        const char* attribute; // its declaration
        const char* colour;    // what the vertex shader passes on
        glm::vec4 expected;
    };
    const std::vector<int> all = {0, 1, 2, 3};
    const std::vector<int> lightmapOnly = {3};
    const sRow rows[] = {
        {"UvSetZero", all, "vec2 aTC0", "vec4(aTC0, 0.0, 1.0)", glm::vec4(Uv0, 0, 1)},
        {"UvSetOne", all, "vec2 aTC1", "vec4(aTC1, 0.0, 1.0)", glm::vec4(Uv1, 0, 1)},
        {"UvSetThree", all, "vec2 aTC3", "vec4(aTC3, 0.0, 1.0)", glm::vec4(Uv3, 0, 1)},
        {"Joints", all, "vec4 aJI", "aJI / 4.0", glm::vec4(0.25f, 0.5f, 0.75f, 1.0f)},
        {"Weights", all, "vec4 aJW", "aJW", Weights},
        {"UvSetThreeWithoutEarlierSets", lightmapOnly, "vec2 aTC3", "vec4(aTC3, 0.0, 1.0)", glm::vec4(Uv3, 0, 1)},
        {"WeightsWithoutEarlierSets", lightmapOnly, "vec4 aJW", "aJW", Weights},
    };
    QOpenGLFramebufferObject target(Size, Size);
    ASSERT_TRUE(target.bind());
    Gl()->glViewport(0, 0, Size, Size);
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const GLuint name = LinkProgram(std::string("attribute vec3 aP;\nattribute ") + row.attribute +
                                            ";\nvarying vec4 vColour;\nvoid main() {\n    vColour = " + row.colour +
                                            ";\n    gl_Position = vec4(aP, 1.0);\n}\n",
                                        "varying vec4 vColour;\nvoid main() { gl_FragColor = vColour; }\n");
        ASSERT_NE(name, 0u);
        MaterialProgram program(Context(), name);
        sDrawChunk chunk = FullScreenQuad(row.uvSets);
        chunk.Upload(Gl());
        Gl()->glClearColor(0, 0, 0, 0);
        Gl()->glClear(GL_COLOR_BUFFER_BIT);

        ASSERT_TRUE(program.Begin(sRenderState(), sLayerProgramInputs()));
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, chunk.vertexBuffer);
        Gl()->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, chunk.indexBuffer);
        program.SetGeometryAttributes(chunk);
        Gl()->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        program.End();
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, 0);
        Gl()->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

        std::array<uint8_t, 4> pixel = {};
        Gl()->glReadPixels(Size / 2, Size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(pixel[channel], std::lround(255.0f * row.expected[channel]), 1) << "channel " << channel;
        Context()->DeleteBufferLater(chunk.vertexBuffer);
        Context()->DeleteBufferLater(chunk.indexBuffer);
    }
    target.release();
}

TEST_F(MaterialProgramGl, BeginRefusesANameThatIsNoLongerAProgram)
{
    const GLuint name = LinkProgram("attribute vec3 aP;\nvoid main() { gl_Position = vec4(aP, 1.0); }\n",
                                    "void main() { gl_FragColor = vec4(1.0); }\n");
    ASSERT_NE(name, 0u);
    MaterialProgram program(Context(), name);
    Gl()->glDeleteProgram(name);

    EXPECT_FALSE(program.Begin(sRenderState(), sLayerProgramInputs()));
    EXPECT_FALSE(program.BeginSimple(glm::mat4(1.0f), sMaterialTexture(), glm::vec4(1.0f)));

    GLint current = -1;
    Gl()->glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

// The quad as callouts lay out their vertices (x, y, z, u, v, then padding up to the stride), drawn as a fan.
TEST_F(MaterialProgramGl, SimpleDrawSamplesThroughTheTransformAndTintsWithTheColor)
{
    struct sRow
    {
        const char* name;
        int stride;
        float transform[6];
        Rgba topLeft, topRight, bottomLeft, bottomRight; // texels before the tint
    };
    const sRow rows[] = {
        {"FirstRowOnTop", 20, {1, 0, 0, 0, 1, 0}, Red, Green, Blue, White},
        {"MirroredU", 24, {-1, 0, 1, 0, 1, 0}, Green, Red, White, Blue},
        {"MirroredV", 20, {1, 0, 0, 0, -1, 1}, Blue, White, Red, Green},
    };
    constexpr int Side = 8;
    QOpenGLFramebufferObject target(Side, Side);
    ASSERT_TRUE(target.bind());
    Gl()->glViewport(0, 0, Side, Side);
    const GLuint name = LinkSimpleProgram();
    ASSERT_NE(name, 0u);
    MaterialProgram program(Context(), name);
    sMaterialTexture texture = FourTexels();
    // Half as wide: columns 2 to 5 of 8.
    const glm::mat4 mvp = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 1.0f, 1.0f));
    const glm::vec4 tint(0.5f, 1.0f, 1.0f, 1.0f);
    const auto tinted = [](Rgba texel) {
        texel[0] = uint8_t(std::lround(texel[0] * 0.5f));
        return texel;
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        const float corners[4][5] = {{-1, 1, 0, 0, 1}, {1, 1, 0, 1, 1}, {1, -1, 0, 1, 0}, {-1, -1, 0, 0, 0}};
        std::vector<float> vertices;
        for (const auto& corner : corners) {
            vertices.insert(vertices.end(), corner, corner + 5);
            vertices.resize(vertices.size() + size_t(row.stride) / sizeof(float) - 5, -7.0f);
        }
        GLuint buffer = 0;
        Gl()->glGenBuffers(1, &buffer);
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, buffer);
        Gl()->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                           GL_STATIC_DRAW);
        std::copy(row.transform, row.transform + 6, texture.transform);
        Gl()->glClearColor(0, 0, 0, 0);
        Gl()->glClear(GL_COLOR_BUFFER_BIT);

        ASSERT_TRUE(program.BeginSimple(mvp, texture, tint));
        program.SetSimpleAttributes(row.stride);
        Gl()->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        program.End();
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, 0);

        EXPECT_EQ(Pixel(2, 6), tinted(row.topLeft));
        EXPECT_EQ(Pixel(5, 6), tinted(row.topRight));
        EXPECT_EQ(Pixel(2, 1), tinted(row.bottomLeft));
        EXPECT_EQ(Pixel(5, 1), tinted(row.bottomRight));
        EXPECT_EQ(Pixel(1, 4), Rgba({0, 0, 0, 0}));
        EXPECT_EQ(Pixel(6, 4), Rgba({0, 0, 0, 0}));
        Context()->DeleteBufferLater(buffer);
    }
    target.release();
}

TEST_F(MaterialProgramGl, EndUnbindsEveryBoundUnitAndLeavesUnitZeroActive)
{
    const GLuint name = LinkProgram("attribute vec3 aP;\nvoid main() { gl_Position = vec4(aP, 1.0); }\n",
                                    "uniform sampler2D uDT;\nuniform sampler2D uET;\n"
                                    "void main() { gl_FragColor = texture2D(uDT, vec2(0.5)) + texture2D(uET, "
                                    "vec2(0.5)); }\n");
    ASSERT_NE(name, 0u);
    MaterialProgram program(Context(), name);
    const sMaterialTexture diffuse = FourTexels();
    const sMaterialTexture emissive = FourTexels();

    ASSERT_TRUE(program.BeginSimple(glm::mat4(1.0f), diffuse, glm::vec4(1.0f)));
    EXPECT_TRUE(program.BindMaterialTexture(MaterialProgram::UniformEmissiveTexture, emissive));
    EXPECT_FALSE(program.BindMaterialTexture(MaterialProgram::UniformMaskTexture, emissive)) << "not in the variant";
    EXPECT_FALSE(program.BindMaterialTexture(MaterialProgram::UniformEmissiveTexture, sMaterialTexture()))
        << "no texture";
    const GLuint bound[2] = {diffuse.sampling.texture, emissive.sampling.texture};
    for (GLuint unit = 0; unit < 2; ++unit) {
        Gl()->glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(GLuint(Integer(GL_TEXTURE_BINDING_2D)), bound[unit]) << "unit " << unit;
    }
    GLint samplers[2] = {-1, -1};
    Gl()->glGetUniformiv(name, Gl()->glGetUniformLocation(name, "uDT"), &samplers[0]);
    Gl()->glGetUniformiv(name, Gl()->glGetUniformLocation(name, "uET"), &samplers[1]);
    EXPECT_EQ(samplers[0], 0);
    EXPECT_EQ(samplers[1], 1);
    Gl()->glActiveTexture(GL_TEXTURE0 + 3);

    program.End();

    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    for (GLuint unit = 0; unit < 2; ++unit) {
        Gl()->glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0) << "unit " << unit;
    }
    Gl()->glActiveTexture(GL_TEXTURE0);
}
