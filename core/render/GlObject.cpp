#include "render/GlObject.h"

#include "render/GlDeletionQueue.h"
#include "render/RenderContext.h"

GlObject::~GlObject()
{
    Release();
}

void GlObject::Release()
{
    // A queue that is gone took its GL context along: the name needs no deleting.
    if (const std::shared_ptr<GlDeletionQueue> queue = m_pQueue.lock()) {
        if (m_eKind == KindTexture)
            queue->DeleteTextureLater(m_name);
        else
            queue->DeleteBufferLater(m_name);
    }
    ForgetName();
}

void GlObject::SetName(GLuint name, const RenderContext* context)
{
    m_name = name;
    m_pQueue = context->GetDeletionQueue();
}

void GlObject::ForgetName()
{
    m_name = 0;
    m_pQueue.reset();
}
