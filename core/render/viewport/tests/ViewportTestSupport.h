#pragma once

#include "GlTest.h"

#include "app/CoreInstance.h"
#include "render/viewport/CoreRenderer.h"
#include "scene/Scene.h"

#include <QEvent>
#include <QImage>
#include <QOpenGLFramebufferObject>
#include <QString>

#include <glm/glm.hpp>

#include <memory>

class Geometry;

// A core instance of the test's application with its renderer, drawn directly into a 320 x 240 framebuffer on
// the fixture's current context.
class ViewportTest : public GlTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the renderer (ratio, material preview) and its framebuffer as Qt Quick would.
    CoreRenderer* MakeRenderer(float ratio = 1.0f, bool materialPreview = false);
    // render() with the framebuffer bound, then the picture read back (device pixels, top row first).
    QImage RenderFrame();
    void RenderFrames(int count);
    Scene& GetScene() { return m_pInstance->GetSceneImpl(); }
    // A pointer event at a logical pixel, straight to the renderer as its item forwards them.
    void Send(QEvent::Type type, const glm::vec2& at, Qt::MouseButton button = Qt::LeftButton);
    // The gizmo centre's logical pixel in the 320 x 240 view.
    glm::vec2 GizmoCentre() const;
    // The picture against the named baseline of this folder on llvmpipe, whose pictures they are; other
    // rasterizers (softpipe in the fully unwound sanitizer suites) draw the same frames for memory errors only.
    ::testing::AssertionResult MatchesViewportBaseline(const QImage& picture, const QString& name) const;

    std::unique_ptr<CoreInstance> m_pInstance;
    CoreRenderer* m_pRenderer = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> m_pFramebuffer;
};

// The test application's services with its plug-ins started, once per process: pictures (the default environment,
// the gizmo pictures, watermarks, notes and labels) decode only through them.
void StartTestPlugins();

// Channel values within tolerance of the expected colour.
::testing::AssertionResult PixelNear(const QImage& image, int x, int y, const QColor& expected, int tolerance = 1);

// A UV sphere of radius 1 about the origin, its normals outwards. Its triangles face outwards (clockwise seen from
// outside), or inwards.
void MakeSphere(Geometry& geometry, bool outwards = true);
// The box between the corners, every face facing outwards.
void MakeBox(Geometry& geometry, const glm::vec3& low, const glm::vec3& high);
