/*
 * Draws with MaterialProgram on a live GL context and inspects the result: how vertex streams
 * reach attributes, which unit a sampler gets, what Begin writes to uniforms and what End and the
 * destructor give up. Each test links a shader pair and hands its name to a MaterialProgram, which
 * then owns it. Work goes between Begin or BeginSimple and End. Results come back as pixels of an
 * offscreen target or through GL queries; a program object keeps its uniform values, so they can
 * be read after End.
 */
#include "GlTest.h"
#include "LogCapture.h"

#include "render/MaterialProgram.h"
#include "render/RenderState.h"
#include "render/DrawChunk.h"

#include "ISkeleton.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Side of the target for the attribute test. The quad has one colour throughout, so a few pixels
// are enough.
constexpr int Size = 4;

// Constant values per stream, different in every stream, so that an attribute reading the wrong bytes shows
// the wrong colour.
const glm::vec2 Uv0(0.125f, 0.875f);
const glm::vec2 Uv1(0.25f, 0.5f);
// No row reads this set back. It is there so that a wrong offset for another stream meets a value
// of its own.
const glm::vec2 Uv2(0.625f, 0.375f);
const glm::vec2 Uv3(0.75f, 1.0f);
// The weights add up to 2, which does no harm: the shaders here pass them on and do not blend with
// them.
const glm::vec4 Weights(0.2f, 0.4f, 0.6f, 0.8f);
// Divided by 4 in the shader they become 0.25 to 1, which fits the range of a colour channel.
const int32_t Joints[4] = {1, 2, 3, 4};

// A quad covering the viewport with the requested UV sets and a skin.
sDrawChunk FullScreenQuad(const std::vector<int>& uvSets)
{
    const glm::vec2 values[4] = {Uv0, Uv1, Uv2, Uv3};
    sDrawChunk chunk;
    // The corners run counter-clockwise from the bottom left, so the two index triples below share
    // the diagonal from corner 0 to corner 2.
    for (const glm::vec2 corner : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
        chunk.vertices.push_back({glm::vec3(corner, 0.0f), glm::vec3(0, 0, 1)});
        // A set that was not asked for stays empty. A set that was gets one value per corner, in
        // step with the vertices.
        for (int set : uvSets)
            chunk.uvSets[set].push_back(values[set]);
        sVertexSkinning record;
        for (int slot = 0; slot < 4; ++slot) {
            record.joints[slot] = Joints[slot];
            record.weights[slot] = Weights[slot];
        }
        // The skin is filled whichever UV sets were requested, so joints and weights can be tested
        // behind a varying number of streams.
        chunk.skin.push_back(record);
    }
    chunk.indices = {0, 1, 2, 0, 2, 3};
    return chunk;
}

using Rgba = std::array<uint8_t, 4>;
// Channels are either 0 or 255, so nearest sampling returns them exactly and the texels can be
// compared without a tolerance.
const Rgba Red = {255, 0, 0, 255};
const Rgba Green = {0, 255, 0, 255};
const Rgba Blue = {0, 0, 255, 255};
const Rgba White = {255, 255, 255, 255};

// Every uniform of the material variants, each read so that the linker keeps it; uSM is indexed by an attribute,
// so all 128 of it stay.
const char* const EveryUniformVertexShader = R"(
attribute vec3 aP;
attribute vec4 aJI;
uniform mat4 uMVPM;
uniform mat4 uMM;
uniform mat3 uNM;
uniform vec3 uCP;
uniform float uFN;
uniform vec2 uISS;
uniform vec3 uEnC;
uniform vec3 uMTM[2];
uniform vec3 uEC;
uniform vec3 uETM[2];
uniform vec4 uDC;
uniform vec3 uDTM[2];
uniform vec4 uRC;
uniform vec3 uRTM[2];
uniform vec4 uTC;
uniform vec3 uTTM[2];
uniform float uRoL;
uniform vec3 uRoTM[2];
uniform float uBL;
uniform vec3 uNmTM[2];
uniform float uAL;
uniform float uAA;
uniform vec3 uATM[2];
uniform vec3 uAATM[2];
uniform vec3 uThTM[2];
uniform vec4 uClP;
uniform vec4 uFRM[3];
uniform vec4 uFSM;
uniform vec2 uEta;
uniform vec4 uRfrM[3];
uniform mat4 uGBT;
uniform mat4 uSM[128];
varying vec4 vSum;
void main() {
    vec4 p = vec4(aP, 1.0);
    vec4 sum = uMM * p + uGBT * p + uSM[int(aJI.x)] * p + vec4(uNM * aP, uFN);
    sum += vec4(uCP + uEnC + uEC, uRoL + uBL + uAL + uAA) + vec4(uISS, uEta) + uDC + uRC + uTC + uClP + uFSM;
    sum.xyz += uMTM[0] + uMTM[1] + uETM[0] + uETM[1] + uDTM[0] + uDTM[1] + uRTM[0] + uRTM[1] + uTTM[0] + uTTM[1];
    sum.xyz += uRoTM[0] + uRoTM[1] + uNmTM[0] + uNmTM[1] + uATM[0] + uATM[1] + uAATM[0] + uAATM[1];
    sum.xyz += uThTM[0] + uThTM[1];
    sum += uFRM[0] + uFRM[1] + uFRM[2] + uRfrM[0] + uRfrM[1] + uRfrM[2];
    vSum = sum;
    gl_Position = uMVPM * p;
}
)";

// Two cube samplers and sixteen 2D ones, so linking needs 18 texture units in the fragment stage.
// The program is for queries, not for drawing: samplers of different types that still share unit 0
// would make a draw call fail.
const char* const EveryUniformFragmentShader = R"(
uniform samplerCube uEnT;
uniform samplerCube uDEnT;
uniform sampler2D uNoT;
uniform sampler2D uMT;
uniform sampler2D uET;
uniform sampler2D uDT;
uniform sampler2D uRT;
uniform sampler2D uTT;
uniform sampler2D uRoT;
uniform sampler2D uNmT;
uniform sampler2D uAT;
uniform sampler2D uAAT;
uniform sampler2D uRfT;
uniform sampler2D uThT;
uniform sampler2D uFRT;
uniform sampler2D uFST;
uniform sampler2D uRfrT;
uniform sampler2D uLMT;
varying vec4 vSum;
void main() {
    vec2 t = vSum.xy + vSum.zw;
    vec4 sum = textureCube(uEnT, vSum.xyz) + textureCube(uDEnT, vSum.xyz) + texture2D(uNoT, t) + texture2D(uMT, t);
    sum += texture2D(uET, t) + texture2D(uDT, t) + texture2D(uRT, t) + texture2D(uTT, t) + texture2D(uRoT, t);
    sum += texture2D(uNmT, t) + texture2D(uAT, t) + texture2D(uAAT, t) + texture2D(uRfT, t) + texture2D(uThT, t);
    sum += texture2D(uFRT, t) + texture2D(uFST, t) + texture2D(uRfrT, t) + texture2D(uLMT, t);
    gl_FragColor = sum;
}
)";

// Joint matrices and nothing else.
class JointsOnlySkeleton : public ISkeleton
{
public:
    explicit JointsOnlySkeleton(int joints)
    {
        // Each joint gets its own translation, for example (2, 4, -1) for joint 2, so a matrix
        // sent to the wrong slot shows up.
        for (int joint = 0; joint < joints; ++joint)
            m_matrices.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(float(joint), 2.0f * joint, -1.0f)));
    }
    ISkeletalAnimation* AddAnimation(const std::vector<std::string>&) override { return nullptr; }
    const QString& GetName() override { return m_name; }
    INode* GetNode() override { return nullptr; }
    const std::vector<std::string>& GetJointNames() override { return m_jointNames; }
    const std::vector<glm::mat4>& GetBindMatrices() override { return m_matrices; }
    const std::vector<glm::mat4>& GetInverseBindMatrices() override { return m_matrices; }
    const std::vector<glm::mat4>& GetRestLocalMatrices() override { return m_matrices; }
    const std::vector<glm::mat4>& GetWorldMatrices() override { return m_matrices; }
    const std::vector<glm::mat4>& GetLocalMatrices() override { return m_matrices; }
    // The other matrix getters return this same list, so these tests cannot tell which of them a
    // caller used.
    const std::vector<glm::mat4>& GetSkinningMatrices() override { return m_matrices; }
    int FindJoint(const char*) override { return -1; }
    int GetParentJoint(size_t) override { return -1; }
    // Leaves the matrices alone, so the expected values stay valid whether or not a skeleton is
    // updated.
    void Update(float) override {}

private:
    QString m_name;
    std::vector<std::string> m_jointNames;
    std::vector<glm::mat4> m_matrices;
};

// Column by column, as glm stores a matrix and as glGetUniformfv returns one, so the two lists
// compare element by element.
std::vector<float> Floats(const glm::mat4& value)
{
    return std::vector<float>(glm::value_ptr(value), glm::value_ptr(value) + 16);
}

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
        // Level 0 is the only one given, and the filter is not set here. GL's default minification
        // filter wants mip levels, so the texture is usable only once the settings stored below
        // have been applied to it.
        Gl()->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        Gl()->glBindTexture(GL_TEXTURE_2D, 0);
        texture.sampling.wrapX = 1;
        texture.sampling.wrapY = 1;
        texture.sampling.filtering = 0;
        // Recording the name hands it to TearDown; the tests do not delete it themselves.
        m_textures.push_back(texture.sampling.texture);
        return texture;
    }

    // Reads from the framebuffer bound at the time, with y counted from the bottom row.
    Rgba Pixel(int x, int y)
    {
        Rgba pixel = {};
        Gl()->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    GLint Integer(GLenum name)
    {
        // Starts at -1, so a query that wrote nothing is not mistaken for 0, the value many of the
        // checks expect.
        GLint value = -1;
        Gl()->glGetIntegerv(name, &value);
        return value;
    }

    // A program with every uniform of the material variants, for a MaterialProgram to own.
    GLuint LinkEveryUniformProgram()
    {
        const GLuint name = LinkProgram(EveryUniformVertexShader, EveryUniformFragmentShader);
        GLint active = 0;
        if (name)
            Gl()->glGetProgramiv(name, GL_ACTIVE_UNIFORMS, &active);
        // GL counts an array of a basic type as one active uniform, so the 128 matrices of uSM add
        // one. A uniform added to the class must be added to the shaders above as well, or this
        // count fails. A failed link leaves the count at 0 and fails here too.
        EXPECT_EQ(active, MaterialProgram::UniformCount);
        return name;
    }

    // The name is generated but not bound. Its first binding decides whether it is a 2D or a cube
    // texture, which is why one helper can supply both kinds.
    GLuint NewTexture()
    {
        GLuint texture = 0;
        Gl()->glGenTextures(1, &texture);
        m_textures.push_back(texture);
        return texture;
    }

    std::vector<float> UniformFloats(GLuint program, const char* name, size_t count)
    {
        // GL writes the whole uniform whatever the caller wants, so there is room for a 4 by 4
        // matrix, the largest kind read here. The list is cut to count afterwards, so count must
        // not exceed 16. The filler marks components that were not written.
        std::vector<float> values(16, -99.0f);
        const GLint location = Gl()->glGetUniformLocation(program, name);
        EXPECT_GE(location, 0) << name;
        if (location >= 0)
            Gl()->glGetUniformfv(program, location, values.data());
        values.resize(count);
        return values;
    }

    // For a sampler the integer is its texture unit. A name the program lacks leaves the result at
    // -1.
    GLint UniformInteger(GLuint program, const char* name)
    {
        GLint value = -1;
        Gl()->glGetUniformiv(program, Gl()->glGetUniformLocation(program, name), &value);
        return value;
    }

    void TearDown() override
    {
        // The context can be missing if the set-up failed. The textures are queued before the base
        // class tears down, while there is still a context to queue them on.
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
        // Must be a vec4 with components from 0 to 1, or the 8-bit target would clamp it.
        const char* colour;    // what the vertex shader passes on
        glm::vec4 expected;
    };
    const std::vector<int> all = {0, 1, 2, 3};
    // With sets 0 to 2 absent, the streams that follow have to be found without room being counted
    // for them.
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
        // The row's text is pasted into the source: the Joints row declares aJI and writes vColour
        // = aJI / 4.0. The shader has no attribute besides aP and the tested one, so the program
        // also has to cope with streams that no attribute reads.
        const GLuint name = LinkProgram(std::string("attribute vec3 aP;\nattribute ") + row.attribute +
                                            ";\nvarying vec4 vColour;\nvoid main() {\n    vColour = " + row.colour +
                                            ";\n    gl_Position = vec4(aP, 1.0);\n}\n",
                                        "varying vec4 vColour;\nvoid main() { gl_FragColor = vColour; }\n");
        ASSERT_NE(name, 0u);
        MaterialProgram program(Context(), name);
        sDrawChunk chunk = FullScreenQuad(row.uvSets);
        chunk.Upload(Gl());
        // The clear value is zero in every channel and the rows expect a non-zero alpha, so a draw
        // that covers nothing cannot pass.
        Gl()->glClearColor(0, 0, 0, 0);
        Gl()->glClear(GL_COLOR_BUFFER_BIT);

        ASSERT_TRUE(program.Begin(sRenderState(), sLayerProgramInputs()));
        // An attribute pointer refers to the array buffer bound when it is set, so both buffers
        // are bound before the attributes are set up.
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, chunk.vertexBuffer);
        Gl()->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, chunk.indexBuffer);
        program.SetGeometryAttributes(chunk);
        // Six 16-bit indices for two triangles; the null pointer is offset 0 in the bound index
        // buffer.
        Gl()->glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        program.End();
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, 0);
        Gl()->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

        std::array<uint8_t, 4> pixel = {};
        Gl()->glReadPixels(Size / 2, Size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        // The 8-bit target rounds, hence the tolerance of 1: 0.125 is 31.875 of 255 and is
        // expected as 32.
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
    // Deleted behind the back of its owner. The program is not in use, so GL drops the name at
    // once and the owner is left holding a stale number.
    Gl()->glDeleteProgram(name);

    EXPECT_FALSE(program.Begin(sRenderState(), sLayerProgramInputs()));
    EXPECT_FALSE(program.BeginSimple(glm::mat4(1.0f), sMaterialTexture(), glm::vec4(1.0f)));

    // A refused begin must not leave a program in use. The start value of -1 tells a failed query
    // from the expected 0.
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
        // In bytes: 20 is five floats with no padding, 24 leaves one spare float after each
        // vertex.
        int stride;
        // Two rows of three: u' = t0 * u + t1 * v + t2, and likewise for v. The row {-1, 0, 1}
        // gives u' = 1 - u, which swaps left and right.
        float transform[6];
        Rgba topLeft, topRight, bottomLeft, bottomRight; // texels before the tint
    };
    // GL keeps the first row of a picture at v = 0, yet with the identity transform the top
    // corners, at v = 1, are expected to show it. A flip of v therefore belongs to the simple draw
    // itself, and MirroredV undoes it.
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
    // Only red is changed, so the tint shows on the red and white texels and leaves green and blue
    // as they were.
    const glm::vec4 tint(0.5f, 1.0f, 1.0f, 1.0f);
    const auto tinted = [](Rgba texel) {
        // 255 * 0.5 is 127.5 and rounds to 128, so white is expected as (128, 255, 255, 255).
        texel[0] = uint8_t(std::lround(texel[0] * 0.5f));
        return texel;
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Fan order: top left, top right, bottom right, bottom left. The expected colours are
        // listed in a different order, bottom left before bottom right.
        const float corners[4][5] = {{-1, 1, 0, 0, 1}, {1, 1, 0, 1, 1}, {1, -1, 0, 1, 0}, {-1, -1, 0, 0, 0}};
        std::vector<float> vertices;
        for (const auto& corner : corners) {
            vertices.insert(vertices.end(), corner, corner + 5);
            // Appends stride / 4 - 5 filler floats: none for 20, one for 24. The filler lies
            // outside the range of positions and coordinates, so a wrong stride that reads it
            // distorts the picture.
            vertices.resize(vertices.size() + size_t(row.stride) / sizeof(float) - 5, -7.0f);
        }
        GLuint buffer = 0;
        Gl()->glGenBuffers(1, &buffer);
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, buffer);
        Gl()->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(),
                           GL_STATIC_DRAW);
        // The transform travels with the texture and must be in place before BeginSimple receives
        // it.
        std::copy(row.transform, row.transform + 6, texture.transform);
        Gl()->glClearColor(0, 0, 0, 0);
        Gl()->glClear(GL_COLOR_BUFFER_BIT);

        ASSERT_TRUE(program.BeginSimple(mvp, texture, tint));
        program.SetSimpleAttributes(row.stride);
        Gl()->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        program.End();
        Gl()->glBindBuffer(GL_ARRAY_BUFFER, 0);

        // The quad fills columns 2 to 5 and all 8 rows, so each texel covers 2 columns by 4 rows
        // and these four pixels lie one in each.
        EXPECT_EQ(Pixel(2, 6), tinted(row.topLeft));
        EXPECT_EQ(Pixel(5, 6), tinted(row.topRight));
        EXPECT_EQ(Pixel(2, 1), tinted(row.bottomLeft));
        EXPECT_EQ(Pixel(5, 1), tinted(row.bottomRight));
        // Columns 1 and 6 are just outside the quad and must keep the clear value, which shows
        // that the matrix was applied.
        EXPECT_EQ(Pixel(1, 4), Rgba({0, 0, 0, 0}));
        EXPECT_EQ(Pixel(6, 4), Rgba({0, 0, 0, 0}));
        Context()->DeleteBufferLater(buffer);
    }
    target.release();
}

TEST_F(MaterialProgramGl, EndUnbindsEveryBoundUnitAndLeavesUnitZeroActive)
{
    // The shader reads the diffuse and the emissive sampler and has no mask sampler, so one bind
    // below can be refused for want of a uniform.
    const GLuint name = LinkProgram("attribute vec3 aP;\nvoid main() { gl_Position = vec4(aP, 1.0); }\n",
                                    "uniform sampler2D uDT;\nuniform sampler2D uET;\n"
                                    "void main() { gl_FragColor = texture2D(uDT, vec2(0.5)) + texture2D(uET, "
                                    "vec2(0.5)); }\n");
    ASSERT_NE(name, 0u);
    MaterialProgram program(Context(), name);
    const sMaterialTexture diffuse = FourTexels();
    const sMaterialTexture emissive = FourTexels();

    // The diffuse texture takes unit 0 here, so the next successful bind gets unit 1.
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
    // Moves the active unit away on purpose, so that End has to put it back itself and the check
    // below cannot pass by chance.
    Gl()->glActiveTexture(GL_TEXTURE0 + 3);

    program.End();

    EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    for (GLuint unit = 0; unit < 2; ++unit) {
        Gl()->glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0) << "unit " << unit;
    }
    // The loop left unit 1 active; later GL calls should find unit 0 again.
    Gl()->glActiveTexture(GL_TEXTURE0);
}

TEST_F(MaterialProgramGl, BeginBindsUnitsInOrderAndEndReleasesThem)
{
    const GLuint irradiance = NewTexture();
    const GLuint environment = NewTexture();
    const GLuint diffuse = NewTexture();
    const GLuint roughness = NewTexture();
    const GLuint reflectance = NewTexture();
    const GLuint thickness = NewTexture();
    const GLuint noise = NewTexture();
    const GLuint floorReflection = NewTexture();
    const GLuint groundShadow = NewTexture();
    const GLuint lightmap = NewTexture();
    const GLuint refraction = NewTexture();
    struct sBinding
    {
        const char* sampler;
        GLenum target;
        GLuint texture;
    };
    struct sRow
    {
        const char* name;
        bool environment;
        GLuint diffuse; // 0: the slot holds no texture
        GLuint reflectance;
        // The position in the list is the expected unit, so the order is part of what is tested.
        std::vector<sBinding> bound; // unit by unit
    };
    const sBinding environmentBindings[2] = {{"uDEnT", GL_TEXTURE_CUBE_MAP, irradiance},
                                             {"uEnT", GL_TEXTURE_CUBE_MAP, environment}};
    const sBinding stateBindings[5] = {{"uNoT", GL_TEXTURE_2D, noise},
                                       {"uFRT", GL_TEXTURE_2D, floorReflection},
                                       {"uFST", GL_TEXTURE_2D, groundShadow},
                                       {"uLMT", GL_TEXTURE_2D, lightmap},
                                       {"uRfrT", GL_TEXTURE_2D, refraction}};
    const sBinding diffuseBinding = {"uDT", GL_TEXTURE_2D, diffuse};
    const sBinding roughnessBinding = {"uRoT", GL_TEXTURE_2D, roughness};
    const sBinding reflectanceBinding = {"uRfT", GL_TEXTURE_2D, reflectance};
    const sBinding thicknessBinding = {"uThT", GL_TEXTURE_2D, thickness};
    // Puts the expected order together: environment maps first, then the layer's textures, then
    // those of the render state. A missing texture leaves no gap, so the later ones move down. The
    // three rows below use 11, 8 and 9 units.
    const auto join = [&](std::vector<sBinding> middle, bool withEnvironment) {
        std::vector<sBinding> all;
        if (withEnvironment)
            all.assign(environmentBindings, environmentBindings + 2);
        all.insert(all.end(), middle.begin(), middle.end());
        all.insert(all.end(), stateBindings, stateBindings + 5);
        return all;
    };
    const sRow rows[] = {
        {"Everything", true, diffuse, reflectance,
         join({diffuseBinding, roughnessBinding, reflectanceBinding, thicknessBinding}, true)},
        {"NoEnvironmentNoDiffuseName", false, 0, reflectance,
         join({roughnessBinding, reflectanceBinding, thicknessBinding}, false)},
        {"ThicknessOnlyAfterTheReflectance", true, diffuse, 0, join({diffuseBinding, roughnessBinding}, true)},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new program for each row, so its samplers start at 0 and no value is left over from
        // the row before.
        const GLuint name = LinkEveryUniformProgram();
        ASSERT_NE(name, 0u);
        MaterialProgram program(Context(), name);
        sLayerProgramInputs inputs;
        if (row.environment) {
            inputs.irradianceCubeMap = irradiance;
            inputs.environmentCubeMap = environment;
        }
        inputs.textures[sLayerProgramInputs::TextureDiffuse].sampling.texture = row.diffuse;
        inputs.textures[sLayerProgramInputs::TextureRoughness].sampling.texture = roughness;
        // The thickness texture is supplied in every row, but it is bound only along with a
        // reflectance table. The third row passes 0 here and expects no unit for either.
        inputs.reflectanceTexture = row.reflectance;
        inputs.thickness.sampling.texture = thickness;
        sRenderState state;
        state.noiseTexture = noise;
        state.floorReflectionTexture = floorReflection;
        state.groundShadowTexture = groundShadow;
        state.lightmapTexture = lightmap;
        state.refractionCopyTexture = refraction;

        ASSERT_TRUE(program.Begin(state, inputs));

        for (size_t unit = 0; unit < row.bound.size(); ++unit) {
            const sBinding& binding = row.bound[unit];
            SCOPED_TRACE(binding.sampler);
            EXPECT_EQ(UniformInteger(name, binding.sampler), GLint(unit));
            Gl()->glActiveTexture(GL_TEXTURE0 + GLenum(unit));
            const bool cube = binding.target == GL_TEXTURE_CUBE_MAP;
            EXPECT_EQ(GLuint(Integer(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D)), binding.texture);
        }
        // For the first row this is unit 11. Something bound here would mean that a texture
        // outside the list had been given a unit.
        Gl()->glActiveTexture(GL_TEXTURE0 + GLenum(row.bound.size()));
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0) << "one unit past the last";
        // The linker sets samplers to 0, so 0 shows that this one was not written. A unit really
        // given to it would come after the environment maps and be higher.
        if (!row.reflectance) {
            EXPECT_EQ(UniformInteger(name, "uThT"), 0) << "its sampler keeps its value";
        }

        program.End();

        EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        // Goes through every unit the class may use, not just those of this row, and checks both
        // targets, since one unit can hold a 2D and a cube texture at once.
        for (GLuint unit = 0; unit < GLuint(MaterialProgram::MaxTextureUnits); ++unit) {
            Gl()->glActiveTexture(GL_TEXTURE0 + unit);
            EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0) << "unit " << unit;
            EXPECT_EQ(Integer(GL_TEXTURE_BINDING_CUBE_MAP), 0) << "unit " << unit;
        }
        Gl()->glActiveTexture(GL_TEXTURE0);
    }
}

TEST_F(MaterialProgramGl, BeginSetsTheLayerAndStateUniforms)
{
    const GLuint name = LinkEveryUniformProgram();
    ASSERT_NE(name, 0u);
    MaterialProgram program(Context(), name);
    sLayerProgramInputs inputs;
    // No texture names are set in this test: the colours and amounts must reach their uniforms
    // without them.
    inputs.environmentColor = glm::vec3(0.5f, 2.0f, 3.0f);
    inputs.emissiveColor = glm::vec3(0.1f, 0.2f, 0.3f);
    inputs.diffuseColor = glm::vec4(0.4f, 0.5f, 0.6f, 0.7f);
    inputs.reflectionColor = glm::vec4(0.25f);
    inputs.transmissionColor = glm::vec4(0.8f, 0.6f, 0.4f, 0.63f);
    inputs.roughness = 0.35f;
    inputs.anisotropy = 0.45f;
    inputs.anisotropyAngleRadians = 0.785f;
    inputs.bumpAmount = 1.5f;
    inputs.refraction = glm::vec2(1.0f / 1.5f, 0.75f);
    sRenderState state;
    state.cameraPosition = glm::vec3(1.0f, 2.0f, 3.0f);
    state.frameIndex = 37;
    // The uniform is one over the size: 200 gives 0.005. A size of 0 must give 0, not infinity.
    state.refractionCopySize = glm::vec2(200.0f, 0.0f);
    state.clipPlane = glm::vec4(0.0f, 0.0f, 1.0f, -0.5f);
    state.bindMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(4.0f, 5.0f, 6.0f));
    state.modelViewProjection = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    // A rotation of 90 degrees about z after a non-uniform scale: the inverse is the inverse scale after the
    // transposed rotation.
    const glm::mat3 rotation(glm::vec3(0, 1, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 0, 1));
    const glm::mat3 scale(glm::vec3(2, 0, 0), glm::vec3(0, 4, 0), glm::vec3(0, 0, 8));
    // The translation must not reach the 3 by 3 normal matrix. The expected value is the plain
    // inverse of rotation * scale, not transposed.
    state.modelMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(7.0f, 8.0f, 9.0f)) * glm::mat4(rotation * scale);
    const glm::mat3 inverseScale(glm::vec3(0.5f, 0, 0), glm::vec3(0, 0.25f, 0), glm::vec3(0, 0, 0.125f));
    const glm::mat3 normalMatrix = inverseScale * glm::transpose(rotation);
    // A view that only moves the camera: its translation drops out, leaving the projection's rows.
    state.viewMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(-5.0f, -6.0f, -7.0f));
    // At 90 degrees and aspect 1 the first two projection rows are (1, 0, 0, 0) and (0, 1, 0, 0),
    // and the last is (0, 0, -1, 0). Half the first plus half the last gives (0.5, 0, -0.5, 0),
    // the expected uRfrM[0]. uFRM subtracts the last row instead, which turns the sign of z.
    state.projectionMatrix = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f);
    // The depth row's last component: -2 * far * near / (far - near) with near 1 and far 100,
    // about -2.02. It is the fourth component of the third row in both mappings.
    const float depthTranslation = -200.0f / 99.0f;
    JointsOnlySkeleton skeleton(3);
    // The state holds a plain pointer, so the skeleton has to live until Begin has read it.
    state.skeleton = &skeleton;

    ASSERT_TRUE(program.Begin(state, inputs));
    program.End();

    struct sRow
    {
        const char* uniform;
        std::vector<float> expected;
    };
    const sRow rows[] = {
        {"uEnC", {0.5f, 2.0f, 3.0f}},
        {"uEC", {0.1f, 0.2f, 0.3f}},
        {"uDC", {0.4f, 0.5f, 0.6f, 0.7f}},
        {"uRC", {0.25f, 0.25f, 0.25f, 0.25f}},
        {"uTC", {0.8f, 0.6f, 0.4f, 0.63f}},
        {"uRoL", {0.35f}},
        {"uAL", {0.45f}},
        {"uAA", {0.785f}},
        {"uBL", {1.5f}},
        {"uEta", {1.0f / 1.5f, 0.75f}},
        {"uFN", {37.0f}},
        {"uCP", {1.0f, 2.0f, 3.0f}},
        {"uISS", {0.005f, 0.0f}},
        {"uClP", {0.0f, 0.0f, 1.0f, -0.5f}},
        {"uMM", Floats(state.modelMatrix)},
        {"uMVPM", Floats(state.modelViewProjection)},
        {"uGBT", Floats(state.bindMatrix)},
        {"uNM", std::vector<float>(glm::value_ptr(normalMatrix), glm::value_ptr(normalMatrix) + 9)},
        {"uRfrM[0]", {0.5f, 0.0f, -0.5f, 0.0f}},
        {"uRfrM[1]", {0.0f, 0.5f, -0.5f, 0.0f}},
        {"uRfrM[2]", {0.0f, 0.0f, -1.0f, depthTranslation}},
        {"uFRM[0]", {0.5f, 0.0f, 0.5f, 0.0f}},
        {"uFRM[1]", {0.0f, 0.5f, 0.5f, 0.0f}},
        {"uFRM[2]", {0.0f, 0.0f, 1.0f, depthTranslation}},
        {"uSM[0]", Floats(skeleton.GetSkinningMatrices()[0])},
        {"uSM[2]", Floats(skeleton.GetSkinningMatrices()[2])},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.uniform);
        // An array element such as uSM[2] is looked up by its full name, because it has a location
        // of its own.
        const std::vector<float> actual = UniformFloats(name, row.uniform, row.expected.size());
        for (size_t i = 0; i < row.expected.size(); ++i)
            EXPECT_NEAR(actual[i], row.expected[i], 1e-5f) << "component " << i;
    }
}

// An area without extent used to give infinite or NaN shadow coordinates.
TEST_F(MaterialProgramGl, GroundShadowMappingIsZeroForAnAreaWithoutExtent)
{
    const GLuint name = LinkEveryUniformProgram();
    ASSERT_NE(name, 0u);
    MaterialProgram program(Context(), name);
    struct sRow
    {
        const char* name;
        float area[6]; // min x, y, z, max x, y, z
        glm::vec4 expected;
    };
    // The valid area is 4 wide and 8 high. The scales are -1/4 and -1/8, and the offsets are the
    // camera's place in it: (3 - 1) / 4 = 0.5 and (4 - 2) / 8 = 0.25. For x = 1, which is 2 short
    // of the camera, 0.5 - 0.25 * 2 gives 0, the area's edge. Swapped z limits also give zero,
    // although z enters none of the four numbers.
    const sRow rows[] = {
        {"Valid", {1, 2, 0, 5, 10, 1}, glm::vec4(-0.25f, -0.125f, 0.5f, 0.25f)},
        {"MaxXBelowMinX", {5, 2, 0, 1, 10, 1}, glm::vec4(0.0f)},
        {"MaxYBelowMinY", {1, 10, 0, 5, 2, 1}, glm::vec4(0.0f)},
        {"MinZAboveMaxZ", {1, 2, 1, 5, 10, 0}, glm::vec4(0.0f)},
        {"NoWidth", {1, 2, 0, 1, 10, 1}, glm::vec4(0.0f)},
        {"NoHeight", {1, 2, 0, 5, 2, 1}, glm::vec4(0.0f)},
    };
    // The rows share one program and the valid one comes first. Its values would still be in the
    // uniform if a bad area merely skipped the write, so the zeros must really be sent.
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        sRenderState state;
        state.cameraPosition = glm::vec3(3.0f, 4.0f, 5.0f);
        std::copy(row.area, row.area + 6, state.groundShadowArea);
        ASSERT_TRUE(program.Begin(state, sLayerProgramInputs()));
        program.End();
        const std::vector<float> actual = UniformFloats(name, "uFSM", 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(actual[size_t(i)], row.expected[i]) << "component " << i;
    }
}

TEST_F(MaterialProgramGl, LargeSkeletonsSendTheirFirstJointsAndWarnOnceEach)
{
    const GLuint name = LinkEveryUniformProgram();
    ASSERT_NE(name, 0u);
    MaterialProgram program(Context(), name);
    // Both skeletons exceed the 128 matrices of uSM, and their different sizes tell the two
    // warnings apart.
    JointsOnlySkeleton first(130);
    JointsOnlySkeleton second(129);
    LogCapture log;

    // The first skeleton is drawn twice and must not warn again; the second one must still get a
    // warning of its own.
    for (JointsOnlySkeleton* skeleton : {&first, &first, &second}) {
        sRenderState state;
        state.skeleton = skeleton;
        ASSERT_TRUE(program.Begin(state, sLayerProgramInputs()));
        program.End();
        EXPECT_EQ(Gl()->glGetError(), GLenum(GL_NO_ERROR));
        // Index 127 is the last slot of the array. Finding the skeleton's own matrix there shows
        // that the list was cut at 128 and not left out.
        EXPECT_EQ(UniformFloats(name, "uSM[127]", 16), Floats(skeleton->GetSkinningMatrices()[127]));
    }

    EXPECT_EQ(log.Captured(), QStringList({"WARNING Skeleton with 130 joints: only 128 are used for drawing",
                                           "WARNING Skeleton with 129 joints: only 128 are used for drawing"}));
}

// The variant keeps only weak handles: after its render context it drops the name (the context's GL context
// would be gone with it) and reads nothing freed.
TEST_F(MaterialProgramGl, AVariantMayOutliveItsRenderContext)
{
    // A render context of the test's own over the fixture's GL context, so it can end while GL
    // stays usable.
    auto context = std::make_unique<RenderContext>(QOpenGLContext::currentContext());
    const GLuint name = LinkEveryUniformProgram();
    ASSERT_NE(name, 0u);
    auto program = std::make_unique<MaterialProgram>(context.get(), name);
    // Large enough to cause the joint warning, which takes Begin through its use of the render
    // context after that context has gone.
    JointsOnlySkeleton skeleton(130);
    sRenderState state;
    state.skeleton = &skeleton;
    // Must come before Begin: the program then has to work, and later be destroyed, without its
    // render context.
    context.reset();

    {
        LogCapture log;
        ASSERT_TRUE(program->Begin(state, sLayerProgramInputs()));
        program->End();
        EXPECT_EQ(log.Captured().size(), 1) << "no warnings kept without a context";
    }
    program.reset();

    EXPECT_TRUE(Gl()->glIsProgram(name)) << "dropped, not deleted";
    // The program object gave up its name without deleting it, so the test has to do that itself.
    Gl()->glDeleteProgram(name);
}
