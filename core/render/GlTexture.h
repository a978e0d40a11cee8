#pragma once

#include "render/GlObject.h"

// A texture name (see GlObject).
class GlTexture : public GlObject
{
public:
    GlTexture() : GlObject(KindTexture) {}

    // GL thread, context current: a new name under the context, the old one released first.
    void Create(RenderContext* context);
    // GL thread, context current: deletes the texture at once when the name still names one, and forgets it.
    void Delete(RenderContext* context);
};
