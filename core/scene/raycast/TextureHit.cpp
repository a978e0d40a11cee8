/*
 * Finds the coordinate at which a texture is read for a ray hit: the hit geometry interpolates its
 * UV, the texture's transform is applied, then each axis is wrapped in its own mode.
 */
#include "scene/raycast/TextureHit.h"

#include "materials/textures/TextureImpl.h"
#include "scene/Geometry.h"
#include "scene/raycast/RayHit.h"
#include "scene/raycast/TexCoordWrap.h"

#include <algorithm>

namespace {

void Wrap(float& t, int mode)
{
    switch (mode) {
    case 1:
        t = std::clamp(t, 0.0f, 1.0f);
        break;
    case 2:
        WrapTexCoordMirror(t);
        break;
    default:
        WrapTexCoordRepeat(t);
        break;
    }
}

} // namespace

glm::vec2 GetHitTexCoord(const TextureImpl& texture, const sRayHit& hit)
{
    if (!hit.hitGeometry)
        return glm::vec2(0.0f);
    return hit.hitGeometry->GetInterpolatedUv(texture.GetMapping(), int(hit.rayHit.hit.primID), hit.rayHit.hit.u,
                                              hit.rayHit.hit.v);
}

glm::vec2 GetMappedHitTexCoord(const TextureImpl& texture, const sRayHit& hit)
{
    return MapTexCoord(texture, GetHitTexCoord(texture, hit));
}

glm::vec2 MapTexCoord(const TextureImpl& texture, const glm::vec2& uv)
{
    // The transform goes before the wrap because it can push a coordinate out of range: an x of
    // 1.4 afterwards becomes 1 under mode 1.
    glm::vec2 mapped = texture.TransformTexCoord(uv);
    Wrap(mapped.x, texture.GetWrapX());
    Wrap(mapped.y, texture.GetWrapY());
    return mapped;
}
