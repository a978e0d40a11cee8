#pragma once

#include "render/RenderContext.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QOpenGLExtraFunctions;
class QOpenGLFunctions_1_5;

// A current GL context of the default surface format with a render context over it, for one test. The test
// is skipped when no context can be made (no display) or it cannot read buffers back.
class GlTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QOpenGLExtraFunctions* Gl() const;
    RenderContext* Context() const { return m_renderContext.get(); }

    GLint BufferSize(GLenum target, GLuint buffer) const;
    std::vector<uint8_t> ReadBuffer(GLenum target, GLuint buffer, uint64_t offset, uint64_t size) const;
    template <typename T>
    std::vector<T> ReadBufferAs(GLenum target, GLuint buffer, uint64_t offset, size_t count) const
    {
        const std::vector<uint8_t> bytes = ReadBuffer(target, buffer, offset, count * sizeof(T));
        std::vector<T> values(count);
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(values.data()));
        return values;
    }
    // Compiles and links GLSL without a version line; aP is bound to attribute 0. 0 on failure, with the log
    // added to the test's failures.
    GLuint LinkProgram(const std::string& vertexShader, const std::string& fragmentShader) const;
    // A program with the variables of the simple material variants (aP, aTC0, uMVPM, uDC, uDT, uDTM) that
    // writes the texture, sampled through the transform rows, times the colour.
    GLuint LinkSimpleProgram() const;

private:
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    QOpenGLFunctions_1_5* m_desktop = nullptr;
    std::unique_ptr<RenderContext> m_renderContext;
};
