#pragma once

#include <cstdint>

class QOpenGLFunctions;

// The draw-state switches and draw calls that geometries and scene nodes make around a program's Begin and End.
// GL thread, context current.

// Face culling on or off; which faces it culls stays as it is.
void SetFaceCullingEnabled(QOpenGLFunctions* gl, bool enabled);
// Which faces culling removes.
enum class eCulledFaces
{
    Front,
    Back,
};
void SetCulledFaces(QOpenGLFunctions* gl, eCulledFaces faces);
// The first count vertices of the bound vertex buffer as one triangle fan.
void DrawTriangleFan(QOpenGLFunctions* gl, int count);
// Points the attribute at floats of the bound vertex buffer, size a vertex, stride bytes apart from byte offset
// on. A stream that is not present disables it instead, so that it keeps a constant value rather than reading
// whatever lies at the offset. Nothing for a location below 0.
void PointVertexAttribute(QOpenGLFunctions* gl, int location, int size, int stride, uint64_t offset, bool present);
