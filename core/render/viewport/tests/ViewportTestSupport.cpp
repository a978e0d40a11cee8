#include "ViewportTestSupport.h"

#include "app/Application.h"
#include "scene/Geometry.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <cmath>

void ViewportTest::SetUp()
{
    GlTest::SetUp();
    if (IsSkipped())
        return;
    m_pInstance = std::make_unique<CoreInstance>(static_cast<Application*>(QCoreApplication::instance()));
}

void ViewportTest::TearDown()
{
    m_pInstance.reset();
    m_pFramebuffer.reset();
    GlTest::TearDown();
}

CoreRenderer* ViewportTest::MakeRenderer(float ratio, bool materialPreview)
{
    m_pRenderer = static_cast<CoreRenderer*>(m_pInstance->GetRenderer(ratio, materialPreview));
    const QSize size(int(320 * ratio), int(240 * ratio));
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

::testing::AssertionResult PixelNear(const QImage& image, int x, int y, const QColor& expected, int tolerance)
{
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
