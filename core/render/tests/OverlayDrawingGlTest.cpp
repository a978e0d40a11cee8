#include "GlTest.h"
#include "ImageComparison.h"

#include "render/TextureGl.h"

#include "SceneTypes.h"

#include <QColor>
#include <QImage>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char MIVO_RENDER_BASELINES[];

namespace {

const glm::vec4 White(1.0f);
const QColor Black(0, 0, 0);

// Overlay drawing into a small cleared framebuffer with depth, blending and culling off.
class OverlayDrawingGl : public GlTest
{
protected:
    void TearDown() override
    {
        m_target.reset();
        GlTest::TearDown();
    }

    void StartFrame(int width, int height)
    {
        m_target = std::make_unique<QOpenGLFramebufferObject>(width, height);
        ASSERT_TRUE(m_target->bind());
        Gl()->glViewport(0, 0, width, height);
        Gl()->glDisable(GL_DEPTH_TEST);
        Gl()->glDisable(GL_BLEND);
        Gl()->glDisable(GL_CULL_FACE);
        Gl()->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        Gl()->glClear(GL_COLOR_BUFFER_BIT);
        Context()->SetViewportSize(width, height);
        Context()->SetMatrices(glm::mat4(1.0f), glm::mat4(1.0f), 0.0f);
    }

    // The framebuffer top-down, as a person sees it.
    QImage Picture() const
    {
        const int width = m_target->width();
        const int height = m_target->height();
        QImage image(width, height, QImage::Format_RGBA8888);
        Gl()->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        return image.mirrored();
    }

    // One row of the picture (top-down): '#' for a lit pixel, '.' for the clear colour.
    std::string Row(int y) const
    {
        const QImage image = Picture();
        std::string row;
        for (int x = 0; x < image.width(); ++x)
            row += image.pixelColor(x, y) == Black ? '.' : '#';
        return row;
    }

    // How many pixels inside, and how many outside, the rectangle [x0, x1) x [y0, y1) (top-down) are lit.
    std::array<int, 2> LitInsideAndOutside(int x0, int y0, int x1, int y1) const
    {
        const QImage image = Picture();
        std::array<int, 2> counts = {0, 0};
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                if (image.pixelColor(x, y) != Black)
                    ++counts[inside ? 0 : 1];
            }
        }
        return counts;
    }

    GLint Integer(GLenum parameter) const
    {
        GLint value = 0;
        Gl()->glGetIntegerv(parameter, &value);
        return value;
    }

    void ExpectNothingBound() const
    {
        EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
        EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), 0);
    }

    std::unique_ptr<QOpenGLFramebufferObject> m_target;
};

// 4 x 4 cells of one texel each, first row first: cell (column c, row r) is (255 - 60 c, 255 - 60 r, 255), so
// cell (0, 0) is white.
QColor CellColour(int column, int row)
{
    return QColor(255 - 60 * column, 255 - 60 * row, 255);
}

GLuint MakeCellTexture(QOpenGLExtraFunctions* gl)
{
    std::vector<uint8_t> texels;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QColor colour = CellColour(column, row);
            texels.insert(texels.end(), {uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()), 255});
        }
    }
    const GLuint texture = CreateTexture2D(gl, 4, 4, texels.data(), GL_CLAMP_TO_EDGE, GL_NEAREST, GL_UNSIGNED_BYTE);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

} // namespace

TEST_F(OverlayDrawingGl, ScreenLinesDashInRunsOfTheDashLength)
{
    struct sRow
    {
        const char* name;
        float dash;
        std::string pixels;
    };
    const std::string before(8, '.');
    const std::string after(16, '.');
    std::string dashes;
    for (int run = 0; run < 5; ++run)
        dashes += "####....";
    const sRow rows[] = {
        {"dash 4", 4.0f, before + dashes + after},
        {"solid", 0.0f, before + std::string(40, '#') + after},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        StartFrame(64, 16);

        // From x = 8 to x = 48 along the centres of the pixel row 8 from the bottom.
        const float y = 8.5f / 16.0f * 2.0f - 1.0f;
        Context()->DrawScreenLine({-0.75f, y, 0.0f}, {0.5f, y, 0.0f}, White, 1.0f, row.dash, 0.0f);

        EXPECT_EQ(Row(7), row.pixels);
        EXPECT_EQ(Row(6), std::string(64, '.'));
        EXPECT_EQ(Row(8), std::string(64, '.'));
        ExpectNothingBound();
    }
}

TEST_F(OverlayDrawingGl, AScreenLineWhoseEndsMeetDrawsNothing)
{
    StartFrame(16, 16);
    const QImage cleared = Picture();

    Context()->DrawScreenLine({0.25f, 0.25f, 0.0f}, {0.25f, 0.25f, 0.5f}, White, 4.0f, 0.0f, 0.0f);
    Context()->DrawLine2D({-0.5f, 0.5f}, {-0.5f, 0.5f}, White, 4.0f, 2.0f, 0.0f);

    EXPECT_EQ(Picture(), cleared);
    ExpectNothingBound();
}

TEST_F(OverlayDrawingGl, WorldLinesAreCutAtTheNearPlane)
{
    struct sRow
    {
        const char* name;
        glm::vec3 p;
        glm::vec3 q;
        std::string middleRow;
    };
    // Looking down -z through a 90 degree frustum with the near plane at z = -1: (-3, 0, -3) projects to the left
    // edge, and the line to (3, 0, 1) crosses the near plane at (0, 0, -1), the centre.
    const sRow rows[] = {
        {"one end behind", {-3.0f, 0.0f, -3.0f}, {3.0f, 0.0f, 1.0f}, std::string(32, '#') + std::string(32, '.')},
        {"the other end behind", {3.0f, 0.0f, 1.0f}, {-3.0f, 0.0f, -3.0f}, std::string(32, '#') + std::string(32, '.')},
        {"both ends behind", {-3.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 2.0f}, std::string(64, '.')},
    };
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        StartFrame(64, 64);
        Context()->SetMatrices(glm::mat4(1.0f), glm::perspective(glm::half_pi<float>(), 1.0f, 1.0f, 100.0f), 1.0f);

        Context()->DrawLine(row.p, row.q, White, 2.0f, 0.0f, 0.0f);

        EXPECT_EQ(Row(31), row.middleRow);
        EXPECT_EQ(LitInsideAndOutside(0, 30, 64, 34)[1], 0) << "nothing off the line's rows";
        ExpectNothingBound();
    }
}

TEST_F(OverlayDrawingGl, TexturedQuadsShowTheTopLeftOfTheirExtent)
{
    struct sRow
    {
        const char* name;
        uint8_t variant;
        glm::vec4 colour;
        int white; // what cell (0, 0) reads in each channel; -1: 187 or 188
    };
    const sRow rows[] = {{"plain", 0, White, 255}, {"sRGB of linear 0.5", 1, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f), -1}};
    const GLuint texture = MakeCellTexture(Gl());
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        StartFrame(32, 32);

        Context()->DrawTexturedQuad(glm::mat4(1.0f), texture, row.colour, glm::vec2(0.5f, 0.25f), row.variant);

        // Cell (0, 0) fills the left half and cell (1, 0) the right, top to bottom.
        const QImage picture = Picture();
        int leftWrong = 0;
        int rightWrong = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                if (x < 16) {
                    const bool white = row.white < 0 ? pixel.red() >= 187 && pixel.red() <= 188 : pixel.red() == 255;
                    leftWrong += white && pixel.green() == pixel.red() && pixel.blue() == pixel.red() ? 0 : 1;
                } else if (row.variant == 0) {
                    rightWrong += pixel == CellColour(1, 0) ? 0 : 1;
                }
            }
        }
        EXPECT_EQ(leftWrong, 0) << qPrintable(picture.pixelColor(0, 0).name());
        EXPECT_EQ(rightWrong, 0) << qPrintable(picture.pixelColor(31, 31).name());
        ExpectNothingBound();
    }
    Gl()->glDeleteTextures(1, &texture);
}

TEST_F(OverlayDrawingGl, ARectangleFillsItsNdcCorners)
{
    StartFrame(32, 32);

    Context()->DrawRect2D({-1.0f, -1.0f}, {0.0f, 0.0f}, White);

    // The bottom-left quarter, top-down.
    EXPECT_EQ(LitInsideAndOutside(0, 16, 16, 32), (std::array<int, 2>{256, 0}));
    ExpectNothingBound();
}

TEST_F(OverlayDrawingGl, SpritesCoverTheirPixelSizeAndTurnAnticlockwise)
{
    struct sRow
    {
        const char* name;
        float angle;
        int whiteX; // where the texture's top-left cell lands, top-down
        int whiteY;
    };
    const sRow rows[] = {{"upright", 0.0f, 16, 16}, {"turned by 90 degrees", 90.0f, 16, 40}};
    const GLuint texture = MakeCellTexture(Gl());
    for (const sRow& row : rows) {
        SCOPED_TRACE(row.name);
        StartFrame(64, 64);

        Context()->DrawSprite({0.0f, 0.0f}, {32.0f, 32.0f}, row.angle, texture, White);

        EXPECT_EQ(LitInsideAndOutside(16, 16, 48, 48), (std::array<int, 2>{32 * 32, 0}));
        const QImage picture = Picture();
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(picture.pixelColor(row.whiteX + x, row.whiteY + y), QColor(Qt::white)) << x << ", " << y;
        }
        ExpectNothingBound();
    }
    Gl()->glDeleteTextures(1, &texture);
}

TEST_F(OverlayDrawingGl, AnEmptyBoxDrawsNothing)
{
    StartFrame(32, 32);
    const QImage cleared = Picture();

    Context()->DrawBox(sBoundingBox(), glm::mat4(1.0f), White);
    Context()->DrawBox({{0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}}, glm::mat4(1.0f), White);

    EXPECT_EQ(Picture(), cleared);
    ExpectNothingBound();
    // The same call with a real box does draw.
    Context()->DrawBox({glm::vec3(-0.5f), glm::vec3(0.5f)}, glm::mat4(1.0f), White);
    EXPECT_NE(Picture(), cleared);
}

TEST_F(OverlayDrawingGl, TheGridMatchesItsBaselineWithTheAxesInTheirColours)
{
    constexpr int Width = 160;
    constexpr int Height = 120;
    StartFrame(Width, Height);
    // Near the origin: the grid reaches behind the camera, where its lines are cut at the near plane.
    const glm::mat4 view = glm::lookAt(glm::vec3(15.0f, -20.0f, 12.0f), glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::mat4 projection = glm::perspective(glm::radians(45.0f), float(Width) / Height, 1.0f, 1000.0f);
    Context()->SetMatrices(view, projection, 1.0f);

    Context()->DrawGrid();

    const QImage picture = Picture();
    struct sAxis
    {
        glm::vec3 point;
        QColor colour;
    };
    const sAxis axes[] = {{{5.0f, 0.0f, 0.0f}, QColor(255, 0, 0)},
                          {{0.0f, 5.0f, 0.0f}, QColor(0, 255, 0)},
                          {{0.0f, 0.0f, 5.0f}, QColor(0, 0, 255)}};
    for (const sAxis& axis : axes) {
        SCOPED_TRACE(qPrintable(axis.colour.name()));
        const glm::vec4 clip = projection * view * glm::vec4(axis.point, 1.0f);
        const int x = int(std::floor((clip.x / clip.w + 1.0f) * 0.5f * Width));
        const int y = Height - 1 - int(std::floor((clip.y / clip.w + 1.0f) * 0.5f * Height));
        // A one-pixel line covers a pixel next to its projected point when it passes the point's corner.
        int exact = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx)
                exact += picture.pixelColor(x + dx, y + dy) == axis.colour ? 1 : 0;
        }
        EXPECT_GT(exact, 0) << "around " << x << ", " << y;
    }
    ExpectNothingBound();

    // The baseline is llvmpipe's; other rasterizers (softpipe in the fully unwound sanitizer suites) differ in coverage
    // and keep to the probes.
    const std::string renderer = reinterpret_cast<const char*>(Gl()->glGetString(GL_RENDERER));
    if (renderer.find("llvmpipe") != std::string::npos) {
        const QString baseline = QString::fromUtf8(MIVO_RENDER_BASELINES) + QStringLiteral("/grid.png");
        EXPECT_TRUE(MatchesBaseline(picture, baseline));
    }
}
