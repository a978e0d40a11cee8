/*
 * Collects GL names from different threads under one mutex and deletes them later on the GL
 * thread. The three Later methods feed one list per kind of object, DeletePending empties the
 * lists, and DeleteBuffersNow runs the same deletion on a caller's own list without the mutex.
 */
#include "render/GlDeletionQueue.h"

#include <QOpenGLExtraFunctions>

namespace {

void Queue(std::mutex& mutex, std::vector<GLuint>& names, GLuint& id)
{
    if (!id)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    // The caller's variable is cleared once the name is stored, so a second call with it queues
    // nothing.
    names.push_back(id);
    id = 0;
}

// Last queued first, and only names the driver still knows as that kind of object: a name may have been
// deleted and even reused since it was queued.
template <typename IsObject, typename Delete>
void DeleteAll(std::vector<GLuint>& names, IsObject isObject, Delete deleteObject)
{
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (*name && isObject(*name))
            deleteObject(*name);
    }
    names.clear();
}

} // namespace

void GlDeletionQueue::DeleteBufferLater(GLuint& id)
{
    Queue(m_mutex, m_buffers, id);
}

void GlDeletionQueue::DeleteTextureLater(GLuint& id)
{
    Queue(m_mutex, m_textures, id);
}

void GlDeletionQueue::DeleteProgramLater(GLuint& id)
{
    Queue(m_mutex, m_programs, id);
}

void GlDeletionQueue::DeletePending(QOpenGLExtraFunctions* functions)
{
    QOpenGLExtraFunctions* gl = functions;
    // Held until the three lists are empty; a thread queuing a name meanwhile waits.
    std::lock_guard<std::mutex> lock(m_mutex);
    DeleteAll(
        m_programs, [gl](GLuint name) { return gl->glIsProgram(name); },
        [gl](GLuint name) { gl->glDeleteProgram(name); });
    DeleteAll(
        m_textures, [gl](GLuint name) { return gl->glIsTexture(name); },
        [gl](GLuint name) { gl->glDeleteTextures(1, &name); });
    DeleteAll(
        m_buffers, [gl](GLuint name) { return gl->glIsBuffer(name); },
        [gl](GLuint name) { gl->glDeleteBuffers(1, &name); });
}

void DeleteBuffersNow(QOpenGLFunctions* functions, std::vector<GLuint>& names)
{
    QOpenGLFunctions* gl = functions;
    DeleteAll(
        names, [gl](GLuint name) { return gl->glIsBuffer(name); },
        [gl](GLuint name) { gl->glDeleteBuffers(1, &name); });
}

bool IsSameDeletionQueue(const std::weak_ptr<GlDeletionQueue>& held, const std::weak_ptr<GlDeletionQueue>& current)
{
    // Neither pointer ordering before the other means they share one owner, which can be compared
    // without locking them. Two empty pointers also compare equal, hence the test for expiry.
    return !held.owner_before(current) && !current.owner_before(held) && !held.expired();
}
