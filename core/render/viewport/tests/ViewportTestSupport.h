#pragma once

#include "GlTest.h"

#include "app/CoreInstance.h"
#include "render/viewport/CoreRenderer.h"
#include "scene/Scene.h"

#include <QImage>
#include <QOpenGLFramebufferObject>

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

    std::unique_ptr<CoreInstance> m_pInstance;
    CoreRenderer* m_pRenderer = nullptr;
    std::unique_ptr<QOpenGLFramebufferObject> m_pFramebuffer;
};

// Channel values within tolerance of the expected colour.
::testing::AssertionResult PixelNear(const QImage& image, int x, int y, const QColor& expected, int tolerance = 1);

// A UV sphere of radius 1 about the origin, its normals outwards. Its triangles face outwards (clockwise seen from
// outside), or inwards.
void MakeSphere(Geometry& geometry, bool outwards = true);
