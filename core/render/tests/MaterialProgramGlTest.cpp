#include "GlTest.h"

#include "render/MaterialProgram.h"
#include "render/RenderState.h"
#include "render/DrawChunk.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <array>
#include <cmath>
#include <string>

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

} // namespace

using MaterialProgramGl = GlTest;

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

        ASSERT_TRUE(program.Begin(sRenderState(), nullptr));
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

    EXPECT_FALSE(program.Begin(sRenderState(), nullptr));

    GLint current = -1;
    Gl()->glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}
