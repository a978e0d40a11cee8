#include "ViewportTestSupport.h"

#include "app/Application.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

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
