#pragma once

#include "geometry/FlushDenormalsScope.h"

// The floating-point mode ray casting needs (see FlushDenormalsScope), set once for many casts on the thread
// that makes it and given back when it ends. The casts that take one (CastRay, Scene::IntersectRay,
// Scene::TraceTransmission) leave the mode alone, so a caller casting many rays makes one batch around its
// loop; the overloads without it make their own per call. Only the thread that made a batch may cast with it:
// another thread's mode is its own.
class RayBatch
{
public:
    RayBatch() = default;
    RayBatch(const RayBatch&) = delete;
    RayBatch& operator=(const RayBatch&) = delete;

private:
    FlushDenormalsScope m_flushDenormals;
};
