#pragma once

#include <memory>

class GlDeletionQueue;
class RenderContext;

// The render context a holder of GL objects (textures, buffers, the renderer's programs) last worked with, known
// by the context's deletion queue and held weakly, so the holder never points at a renderer that may die first.
class AdoptedRenderContext
{
public:
    // Takes the context as the holder's. True when it held none or another one: what the holder made or was
    // given under the old context means nothing in this one and must be released or forgotten.
    bool Adopt(const RenderContext* context);
    // Whether no context was adopted or the adopted one is gone, and with it the programs of its renderer.
    bool IsGone() const;

private:
    std::weak_ptr<GlDeletionQueue> m_pQueue;
};
