/*
 * Runs a renderer against an offscreen framebuffer, feeds it synthetic mouse input, and supplies
 * test meshes, picture checks and a one-time plugin start. SetUp creates the core instance,
 * MakeRenderer takes the renderer from it and allocates the framebuffer, and drawing, input and
 * gizmo look-ups all use that renderer, so MakeRenderer has to come first. Input coordinates are
 * in the 320 x 240 view whatever the pixel ratio, while the framebuffer grows with the ratio.
 */
#include "ViewportTestSupport.h"

#include "ImageComparison.h"
#include "TestDocument.h"

#include "app/Application.h"
#include "render/viewport/GizmoMath.h"
#include "render/viewport/ViewportInteraction.h"
#include "scene/Geometry.h"

#include <QCoreApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <cmath>
#include <string>

// A path of the clone, which the build writes (mivo_path_definitions).
extern const char MIVO_VIEWPORT_BASELINES[];

void ViewportTest::SetUp()
{
    GlTest::SetUp();
    // A skip inside the base SetUp only returns from that function, so it has to be tested here
    // before the core instance is built.
    if (IsSkipped())
        return;
    m_pInstance = std::make_unique<CoreInstance>(static_cast<Application*>(QCoreApplication::instance()));
}

// Also runs after a skipped SetUp, when both pointers are still empty and reset does nothing. The
// base goes last, the reverse of SetUp.
void ViewportTest::TearDown()
{
    m_pInstance.reset();
    m_pFramebuffer.reset();
    GlTest::TearDown();
}

// A ratio of 1.5 gives a 480 x 360 framebuffer. Calling this again replaces m_pRenderer and the
// framebuffer, and later frames and events go to the new pair.
CoreRenderer* ViewportTest::MakeRenderer(float ratio, bool materialPreview)
{
    m_pRenderer = static_cast<CoreRenderer*>(m_pInstance->GetRenderer(ratio, materialPreview));
    const QSize size(int(320 * ratio), int(240 * ratio));
    // The returned framebuffer is the caller's to delete and is dropped at once; frames are drawn
    // into m_pFramebuffer, made with the same size.
    delete m_pRenderer->createFramebufferObject(size);
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    m_pFramebuffer = std::make_unique<QOpenGLFramebufferObject>(size, format);
    return m_pRenderer;
}

QImage ViewportTest::RenderFrame()
{
    m_pFramebuffer->bind();
    Gl()->glViewport(0, 0, m_pFramebuffer->width(), m_pFramebuffer->height());
    m_pRenderer->render();
    // Passing true flips the picture, so row 0 is the top as in the mouse coordinates.
    QImage image = m_pFramebuffer->toImage(true);
    m_pFramebuffer->release();
    return image.convertToFormat(QImage::Format_RGBA8888);
}

void ViewportTest::RenderFrames(int count)
{
    m_pFramebuffer->bind();
    Gl()->glViewport(0, 0, m_pFramebuffer->width(), m_pFramebuffer->height());
    for (int frame = 0; frame < count; ++frame)
        m_pRenderer->render();
    m_pFramebuffer->release();
}

// Calls the handlers directly, so their effect is complete on return and no event loop is needed.
void ViewportTest::Send(QEvent::Type type, const glm::vec2& at, Qt::MouseButton button)
{
    const QPointF point(double(at.x), double(at.y));
    if (type == QEvent::HoverMove) {
        QHoverEvent event(type, point, point);
        m_pRenderer->HoverMoveEvent(&event);
        return;
    }
    // Qt separates the button that caused an event from those held during it: a move has no
    // causing button but still reports the held one, and a release reports none held.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, point, type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
    if (type == QEvent::MouseButtonPress)
        m_pRenderer->MousePressEvent(&event);
    else if (type == QEvent::MouseMove)
        m_pRenderer->MouseMoveEvent(&event);
    else
        m_pRenderer->MouseReleaseEvent(&event);
}

// Projects the translation column of the gizmo matrix. A failed projection is recorded as a test
// failure, but the function still returns a point.
glm::vec2 ViewportTest::GizmoCentre() const
{
    glm::vec2 ndc(0.0f);
    EXPECT_TRUE(ProjectToViewportNdc(m_pRenderer->GetCameraBlock().viewProjection,
                                     glm::vec3(m_pRenderer->GetInteraction().GetGizmoMatrix()[3]), ndc));
    return ViewportNdcToScreen(ndc, glm::vec2(320.0f, 240.0f));
}

::testing::AssertionResult ViewportTest::MatchesViewportBaseline(const QImage& picture, const QString& name) const
{
    const std::string renderer = reinterpret_cast<const char*>(Gl()->glGetString(GL_RENDERER));
    // Pictures are compared only on the llvmpipe software renderer; on any other, the check
    // succeeds without reading the baseline.
    if (renderer.find("llvmpipe") == std::string::npos)
        return ::testing::AssertionSuccess();
    return MatchesBaseline(picture, QString::fromUtf8(MIVO_VIEWPORT_BASELINES) + QStringLiteral("/%1.png").arg(name));
}

::testing::AssertionResult PixelNear(const QImage& image, int x, int y, const QColor& expected, int tolerance)
{
    // The tolerance is inclusive and applies per channel: red 200 within 3 accepts 197 to 203.
    // Alpha is not compared.
    const QColor actual = image.pixelColor(x, y);
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << actual.red() << ", "
                                         << actual.green() << ", " << actual.blue() << "), expected (" << expected.red()
                                         << ", " << expected.green() << ", " << expected.blue() << ") within "
                                         << tolerance;
}

// Builds a unit sphere about Z from 17 rings of 33 vertices. The last vertex of a ring repeats the
// first one's position, which closes the seam without wrapping indices. The normals point outwards
// for either value of outwards; only the winding changes.
void MakeSphere(Geometry& geometry, bool outwards)
{
    constexpr int Rings = 16;
    constexpr int Segments = 32;
    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
    for (int ring = 0; ring <= Rings; ++ring) {
        const float theta = 3.14159265f * float(ring) / Rings;
        for (int segment = 0; segment <= Segments; ++segment) {
            const float phi = 2.0f * 3.14159265f * float(segment) / Segments;
            const glm::vec3 point(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
            vertices.push_back({point, point});
        }
    }
    for (int ring = 0; ring < Rings; ++ring) {
        for (int segment = 0; segment < Segments; ++segment) {
            // Each ring takes Segments + 1 vertices, so ring 1, segment 2 gives a = 35 and b = 68,
            // the same segment one ring further on.
            const uint32_t a = uint32_t(ring * (Segments + 1) + segment);
            const uint32_t b = a + Segments + 1;
            if (outwards)
                indices.insert(indices.end(), {a, a + 1, b, a + 1, b + 1, b});
            else
                indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    geometry.SetVertices(vertices);
    geometry.SetIndices(indices);
}

void MakeBox(Geometry& geometry, const glm::vec3& low, const glm::vec3& high)
{
    std::vector<sVertex> vertices;
    std::vector<uint32_t> indices;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-1.0f, 1.0f}) {
            glm::vec3 normal(0.0f);
            normal[axis] = side;
            // The cyclic choice keeps u, v and axis right-handed, which the winding below relies
            // on: axis 1 gives u = 2 and v = 0.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            // Each face gets its own four vertices because corners shared between faces need
            // different normals: 24 vertices and 36 indices in all.
            const uint32_t first = uint32_t(vertices.size());
            for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 1)}) {
                glm::vec3 point(0.0f);
                point[axis] = side > 0.0f ? high[axis] : low[axis];
                point[u] = corner.x > 0.0f ? high[u] : low[u];
                point[v] = corner.y > 0.0f ? high[v] : low[v];
                vertices.push_back({point, normal});
            }
            // Front faces are clockwise seen from outside; (u, v) turns towards +axis.
            if (side < 0.0f)
                indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
            else
                indices.insert(indices.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
        }
    }
    geometry.SetVertices(vertices);
    geometry.SetIndices(indices);
}

void StartTestPlugins()
{
    TestApplicationContext();
    // The static initialiser runs once per process, so any number of tests may call this and the
    // plugins start only the first time.
    static const bool started = [] {
        static_cast<Application*>(QCoreApplication::instance())->StartPlugins();
        return true;
    }();
    (void)started;
}
