#pragma once

#include <qopengl.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>

class GlDeletionQueue;
class QOpenGLContext;
class QOpenGLExtraFunctions;

// The renderer's GL toolbox, handed to everything that draws or owns GL objects. Owners that may die where the
// GL context is not current queue their names here; the renderer deletes them on the GL thread.
class RenderContext
{
public:
    // The context must be current.
    explicit RenderContext(QOpenGLContext* context);
    // Deletes what is pending; needs the context current.
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    QOpenGLExtraFunctions* GetFunctions() const;

    void SetViewportSize(int width, int height);
    float GetViewportWidth() const;
    float GetViewportHeight() const;
    // 1 / width and 1 / height: turn half-pixel units into clip space.
    float GetInverseViewportWidth() const;
    float GetInverseViewportHeight() const;

    // The unit quad (-1 to 1) through mvp with the texture, texture coordinates from (0, 0) at the top left to
    // extent at the bottom right, times colour; variant 0 plain, 1 sRGB. GL thread only.
    // TODO: draws nothing until the renderer brings its textured overlay program.
    void DrawTexturedQuad(const glm::mat4& mvp, GLuint texture, const glm::vec4& colour, const glm::vec2& extent,
                          uint8_t variant);

    // The queue behind the three calls below. Holders that may outlive the context keep it weakly: it dies with
    // the context, and names queued on nothing are dropped (their GL context is gone).
    std::weak_ptr<GlDeletionQueue> GetDeletionQueue() const;

    // Queue a name for deletion and set the caller's variable to 0; nothing for 0. Any thread.
    void DeleteBufferLater(GLuint& id);
    void DeleteTextureLater(GLuint& id);
    void DeleteProgramLater(GLuint& id);
    // GL thread only: programs, then textures, then buffers, each list last first, deleting only names that
    // still name such an object. Every list ends empty.
    void DeletePending();

private:
    QOpenGLExtraFunctions* m_pFunctions;
    float m_viewportSize[2] = {0.0f, 0.0f};
    float m_inverseViewportSize[2] = {0.0f, 0.0f};
    std::shared_ptr<GlDeletionQueue> m_pDeletionQueue;
};
