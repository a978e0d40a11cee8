#pragma once

#include <qopengl.h>

#include <memory>

class GlDeletionQueue;
class RenderContext;

// A GL name and the deletion queue of the render context it was made under, held weakly: released off the GL
// thread it is queued there, and once that context is gone it is simply dropped. 0 for none. The kinds derive.
class GlObject
{
public:
    GlObject(const GlObject&) = delete;
    GlObject& operator=(const GlObject&) = delete;

    GLuint GetName() const { return m_name; }
    // Any thread: queues the name on its context's queue while that lives, else drops it; 0 afterwards.
    void Release();

protected:
    enum eKind
    {
        KindTexture,
        KindBuffer,
    };

    explicit GlObject(eKind kind) : m_eKind(kind) {}
    // Releases the name.
    ~GlObject();
    // The name just made under the context.
    void SetName(GLuint name, const RenderContext* context);
    // Forgets the name without queuing it: it was deleted on the GL thread.
    void ForgetName();

    GLuint m_name = 0;

private:
    eKind m_eKind;
    std::weak_ptr<GlDeletionQueue> m_pQueue;
};
