/*
 * Draws small quads through Geometry into an 8 by 8 framebuffer, or just uploads them, and checks
 * the lit pixels, the GL state and the buffer objects left behind. The fixture links a program
 * that paints white wherever it draws, so a pixel's red byte tells whether it was covered. A test
 * sets vertices and indices first and then hands over a context with SetRenderContext, after which
 * the draw chunks hold the buffer names to inspect. Old names are deleted in a rebuild or wait on
 * the render context's queue until DeletePending.
 */
#include "GlTest.h"
#include "TestMaterial.h"

#include "render/RenderState.h"
#include "scene/Geometry.h"

#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <memory>
#include <string>
#include <vector>

namespace {

// Width and height of the target in pixels. The expected rows, the probes at (2, 5) and (5, 2) and
// the diagonal's tolerance are written for 8 and need another look if this changes.
constexpr int Size = 8;

class GeometryDrawGl : public GlTest
{
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // A skip in the base leaves only the base's SetUp, and Gl() would then go through a null
        // render context.
        if (IsSkipped())
            return;
        m_white = LinkProgram("attribute vec3 aP;\nvoid main() { gl_Position = vec4(aP, 1.0); }\n",
                              "void main() { gl_FragColor = vec4(1.0); }\n");
        ASSERT_NE(m_white, 0u);
    }

    void TearDown() override
    {
        // Zero after a skip or a failed link. After a skip Context() is null as well, so this test
        // guards the call; it has to come before the base destroys the render context.
        if (m_white)
            Context()->DeleteProgramLater(m_white);
        GlTest::TearDown();
    }

    // A quad from (left, bottom) to (right, top) in clip space, facing +z, with UVs following x and y.
    static void MakeQuad(Geometry& geometry, float left, float bottom, float right, float top)
    {
        const glm::vec3 normal(0, 0, 1);
        geometry.SetVertices({{{left, bottom, 0}, normal},
                              {{right, bottom, 0}, normal},
                              {{right, top, 0}, normal},
                              {{left, top, 0}, normal}});
        // Counter-clockwise seen from +z, which is front-facing by GL's default. The two triangles
        // share the diagonal from corner 0 to corner 2.
        geometry.SetIndices({0, 1, 2, 0, 2, 3});
        geometry.SetUVSet(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    }

    // Pixels of the target, row by row from the bottom, as '#' where lit and '.' where not.
    std::string Pixels()
    {
        // Four bytes a pixel. A row takes 32 bytes, a multiple of the default pack alignment of 4,
        // so there is no padding between rows.
        std::vector<uint8_t> pixels(4 * Size * Size);
        Gl()->glReadPixels(0, 0, Size, Size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        std::string text;
        // Red alone decides: the clear colour has 0 there and the white program writes 255.
        for (int pixel = 0; pixel < Size * Size; ++pixel)
            text += pixels[4 * pixel] > 127 ? '#' : '.';
        return text;
    }

    // Needs the target bound, as the clear goes to the current framebuffer. The program stays in
    // use for the draw that follows; its one attribute, aP, is at location 0.
    void ClearWithWhiteProgram()
    {
        // The viewport belongs to the context, and binding a framebuffer object does not change
        // it.
        Gl()->glViewport(0, 0, Size, Size);
        Gl()->glClearColor(0, 0, 0, 1);
        Gl()->glClear(GL_COLOR_BUFFER_BIT);
        Gl()->glUseProgram(m_white);
    }

    GLuint m_white = 0;
};

} // namespace

TEST_F(GeometryDrawGl, PositionsOnlyFillTheTriangles)
{
    Geometry geometry(nullptr, QStringLiteral("left half"));
    MakeQuad(geometry, -1, -1, 0, 1);
    geometry.SetRenderContext(Context(), false);
    QOpenGLFramebufferObject target(Size, Size);
    ASSERT_TRUE(target.bind());
    ClearWithWhiteProgram();

    geometry.DrawPositionsOnly(0, -1, -1);

    Gl()->glUseProgram(0);
    std::string expected;
    // The quad's right edge at x = 0 maps to (0 + 1) / 2 * 8 = 4, so columns 0 to 3 are lit in
    // every row.
    for (int row = 0; row < Size; ++row)
        expected += "####....";
    EXPECT_EQ(Pixels(), expected);
    target.release();
}

TEST_F(GeometryDrawGl, WireframeDrawsEachTrianglesThreeEdges)
{
    Geometry geometry(nullptr, QStringLiteral("screen"));
    MakeQuad(geometry, -1, -1, 1, 1);
    geometry.SetRenderContext(Context(), false);
    QOpenGLFramebufferObject target(Size, Size);
    ASSERT_TRUE(target.bind());
    ClearWithWhiteProgram();

    geometry.DrawWireframe(0, -1, -1);

    Gl()->glUseProgram(0);
    ASSERT_EQ(geometry.GetDrawChunks().size(), 1u);
    const GLuint edges = geometry.GetDrawChunks()[0].edgeBuffer;
    ASSERT_NE(edges, 0u);
    // Two triangles, three edges each, two 16-bit indices an edge: 2 * 3 * 2 * 2 = 24 bytes. The
    // shared edge is stored twice, once for each triangle.
    EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER, edges), 24);
    EXPECT_EQ(ReadBufferAs<uint16_t>(GL_ELEMENT_ARRAY_BUFFER, edges, 0, 12),
              (std::vector<uint16_t>{0, 1, 1, 2, 2, 0, 0, 2, 2, 3, 3, 0}));
    // Lines, not filled triangles: the shared diagonal is lit and pixels away from every edge are not.
    const std::string pixels = Pixels();
    // Pixel (step, step) is at index step * 8 + step. The two corners are left out, and of the six
    // others one may be dark, since GL lets line rasterization differ slightly between drivers.
    int diagonal = 0;
    for (int step = 1; step < Size - 1; ++step)
        diagonal += pixels[step * Size + step] == '#' ? 1 : 0;
    EXPECT_GE(diagonal, Size - 3) << pixels;
    // Both pixels lie three columns off the diagonal and two in from the border, one in each
    // triangle, so filling would light them.
    EXPECT_EQ(pixels[5 * Size + 2], '.') << pixels;
    EXPECT_EQ(pixels[2 * Size + 5], '.') << pixels;
    target.release();
}

// Only the state that Draw leaves is tested here: no target is bound and no pixel is read.
TEST_F(GeometryDrawGl, DoubleSidedDrawingEndsCullingBackFaces)
{
    struct sRow
    {
        const char* name;
        std::vector<bool> enabledLayers;
    };
    const sRow rows[] = {{"AllLayersTransparent", {false}}, {"OneOpaqueLayer", {true}}};
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the geometry that is given its address, so it is destroyed after it.
        TestMaterial material(true, row.enabledLayers);
        Geometry geometry(nullptr, QStringLiteral("both sides"));
        geometry.SetMaterial(&material);
        MakeQuad(geometry, -1, -1, 1, 1);
        geometry.SetRenderContext(Context(), false);
        // Starts from the opposite of what is expected, so the checks below pass only if Draw sets
        // both the switch and the mode.
        Gl()->glDisable(GL_CULL_FACE);
        Gl()->glCullFace(GL_FRONT);
        sRenderState state;

        geometry.Draw(state);

        EXPECT_TRUE(Gl()->glIsEnabled(GL_CULL_FACE));
        GLint mode = 0;
        Gl()->glGetIntegerv(GL_CULL_FACE_MODE, &mode);
        EXPECT_EQ(mode, GL_BACK);
    }
}

TEST_F(GeometryDrawGl, ChunksBuiltWithoutContextAreUploadedWithTheNextOne)
{
    Geometry geometry(nullptr, QStringLiteral("exported"));
    MakeQuad(geometry, 0, 0, 1, 1);
    // With a null context the chunks are built in memory only, and the vertex buffer's name stays
    // 0.
    geometry.SetRenderContext(nullptr, false);
    ASSERT_EQ(geometry.GetDrawChunks().size(), 1u);
    ASSERT_EQ(geometry.GetDrawChunks()[0].vertexBuffer, 0u);

    geometry.SetRenderContext(Context(), false);

    const sDrawChunk& chunk = geometry.GetDrawChunks()[0];
    EXPECT_TRUE(Gl()->glIsBuffer(chunk.vertexBuffer));
    EXPECT_TRUE(Gl()->glIsBuffer(chunk.indexBuffer));
    EXPECT_EQ(BufferSize(GL_ARRAY_BUFFER, chunk.vertexBuffer), GLint(chunk.GetVertexBufferSize()));
    // Skips 24 floats, six for each of the four vertices, and reads the next 24: first one vector
    // for each vertex, then a second one for each. UVs follow x and y, so the vectors must point
    // along +x and +y.
    const std::vector<float> frames = ReadBufferAs<float>(GL_ARRAY_BUFFER, chunk.vertexBuffer, 24 * 4, 24);
    for (int vertex = 0; vertex < 4; ++vertex) {
        SCOPED_TRACE("vertex " + std::to_string(vertex));
        EXPECT_EQ(std::vector<float>(frames.begin() + 3 * vertex, frames.begin() + 3 * vertex + 3),
                  (std::vector<float>{1, 0, 0}));
        EXPECT_EQ(std::vector<float>(frames.begin() + 12 + 3 * vertex, frames.begin() + 15 + 3 * vertex),
                  (std::vector<float>{0, 1, 0}));
    }
}

TEST_F(GeometryDrawGl, ADestroyedGeometryHandsItsNamesToTheContext)
{
    auto geometry = std::make_unique<Geometry>(nullptr, QStringLiteral("short-lived"));
    MakeQuad(*geometry, -1, -1, 1, 1);
    geometry->SetRenderContext(Context(), false);
    Gl()->glUseProgram(m_white);
    geometry->DrawWireframe(0, -1, -1);
    Gl()->glUseProgram(0);
    // A copy, since the geometry and its chunks are gone by the time the names are checked.
    const sDrawChunk chunk = geometry->GetDrawChunks()[0];
    const GLuint names[] = {chunk.vertexBuffer, chunk.indexBuffer, chunk.edgeBuffer};

    geometry.reset();

    // The names must still exist here: the destructor only queues them, and DeletePending does the
    // deleting.
    for (GLuint name : names)
        EXPECT_TRUE(Gl()->glIsBuffer(name)) << name << " deleted outside the context's pass";
    Context()->DeletePending();
    for (GLuint name : names)
        EXPECT_FALSE(Gl()->glIsBuffer(name)) << name;
}

TEST_F(GeometryDrawGl, ARebuildDeletesTheOldNames)
{
    Geometry geometry(nullptr, QStringLiteral("edited"));
    MakeQuad(geometry, -1, -1, 1, 1);
    geometry.SetRenderContext(Context(), false);
    const GLuint oldVertexBuffer = geometry.GetDrawChunks()[0].vertexBuffer;
    const GLuint oldIndexBuffer = geometry.GetDrawChunks()[0].indexBuffer;

    geometry.SetIndices({0, 1, 2});
    // No DeletePending follows, so the old buffers must be gone when this call returns, unlike
    // those of a destroyed geometry.
    geometry.SetRenderContext(Context(), false);

    const sDrawChunk& chunk = geometry.GetDrawChunks()[0];
    // One triangle is left: three 16-bit indices make 6 bytes, where the quad had 12.
    EXPECT_EQ(BufferSize(GL_ELEMENT_ARRAY_BUFFER, chunk.indexBuffer), 6);
    // Names may be reused by the new buffers; the old ones are gone otherwise.
    for (GLuint old : {oldVertexBuffer, oldIndexBuffer}) {
        if (old != chunk.vertexBuffer && old != chunk.indexBuffer) {
            EXPECT_FALSE(Gl()->glIsBuffer(old)) << old;
        }
    }
}
