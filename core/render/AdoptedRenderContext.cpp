/*
 * Tells a holder when its render context changed, comparing deletion queues and not addresses,
 * which a later context could reuse.
 */
#include "render/AdoptedRenderContext.h"

#include "render/GlDeletionQueue.h"
#include "render/RenderContext.h"

bool AdoptedRenderContext::Adopt(const RenderContext* context)
{
    const std::weak_ptr<GlDeletionQueue> queue = context->GetDeletionQueue();
    if (IsSameDeletionQueue(m_pQueue, queue))
        return false;
    m_pQueue = queue;
    return true;
}

bool AdoptedRenderContext::IsGone() const
{
    return m_pQueue.expired();
}
