#include "scene/Geometry.h"

#include "render/RenderState.h"

// TODO: draw chunks, upload and drawing are being written.
void Geometry::SetRenderContext(RenderContext*, bool) {}

void Geometry::RebuildDrawChunks(bool) {}

const std::vector<sDrawChunk>& Geometry::GetDrawChunks() const
{
    return m_chunks;
}

void Geometry::Draw(sRenderState&) {}

void Geometry::DrawPass(sRenderState&) {}

void Geometry::DrawPositionsOnly(int, int, int) {}

void Geometry::DrawWireframe(int, int, int) {}

void Geometry::ReleaseDrawChunkBuffers() {}

void Geometry::DeletePendingBuffers() {}
