#pragma once

#include <qopengl.h>

#include <memory>
#include <mutex>
#include <vector>

class QOpenGLExtraFunctions;
class QOpenGLFunctions;

// The GL names waiting for deletion on the GL thread. The render context owns it through a shared pointer and
// objects that may outlive the context (textures held by undo commands) keep a weak one: once the context is
// gone its GL context is too, and their names are simply dropped.
class GlDeletionQueue
{
public:
    // Queue a name and set the caller's variable to 0; nothing for 0 (the mutex is not taken). Any thread.
    void DeleteBufferLater(GLuint& id);
    void DeleteTextureLater(GLuint& id);
    void DeleteProgramLater(GLuint& id);
    // GL thread only: programs, then textures, then buffers, each list last first, deleting only names that
    // still name such an object. Every list ends empty.
    void DeletePending(QOpenGLExtraFunctions* functions);

private:
    std::mutex m_mutex;
    std::vector<GLuint> m_textures;
    std::vector<GLuint> m_buffers;
    std::vector<GLuint> m_programs;
};

// GL thread: deletes the names that still name buffers at once, last first; the list ends empty. For names whose
// holder knows it is on the GL thread with their context current.
void DeleteBuffersNow(QOpenGLFunctions* functions, std::vector<GLuint>& names);

// For holders of a weak queue: whether held is current and still lives. Names made under another queue mean
// nothing in current's GL context.
bool IsSameDeletionQueue(const std::weak_ptr<GlDeletionQueue>& held, const std::weak_ptr<GlDeletionQueue>& current);
