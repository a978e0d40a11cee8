/*
 * Turns a geometry's lists into draw chunks, keeps their GL buffers in step with the render
 * context, and draws them by material layer, by position only or as wireframe. SetRenderContext
 * comes first: it rebuilds chunks that are out of date, uploads those without buffers and writes
 * tangent frames for the material's bump UV set. The draw methods then use the chunks as they are,
 * and do nothing without GL functions. Buffer names no longer needed wait in
 * m_pendingBufferDeletes until GL functions or the deletion queue can take them.
 */
#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"

#include "geometry/OptimizeMesh.h"
#include "materials/MaterialRenderState.h"
#include "render/DrawCalls.h"
#include "render/GlDeletionQueue.h"
#include "render/MaterialProgram.h"
#include "render/PositionAttributes.h"
#include "render/RenderContext.h"
#include "render/RenderState.h"
#include "scene/MeshNode.h"

#include "IBooleanParameter.h"
#include "INode.h"
#include "ISkeleton.h"

#include <QOpenGLExtraFunctions>

void Geometry::SetRenderContext(RenderContext* context, bool lightmapMode)
{
    // The deletion queue stands for the owner of the buffer names. A null context leaves names and
    // queue alone, so coming back to the same queue finds the buffers still usable.
    if (context && !IsSameDeletionQueue(m_pDeletionQueue, context->GetDeletionQueue())) {
        // Names of a context that is gone or another mean nothing here.
        for (sDrawChunk& chunk : m_chunks)
            chunk.vertexBuffer = chunk.indexBuffer = chunk.edgeBuffer = 0;
        m_pendingBufferDeletes.clear();
        m_pDeletionQueue = context->GetDeletionQueue();
    }
    m_pRenderContext = context;
    m_pGL = context ? context->GetFunctions() : nullptr;
    // The mode decides whether UV set 3 is copied into the chunks, so switching it needs a rebuild
    // even when the geometry is unchanged.
    if (m_chunksDirty || lightmapMode != m_chunkLightmapMode) {
        m_chunkLightmapMode = lightmapMode;
        RebuildDrawChunks(lightmapMode);
    }
    const int uvSet = GetBumpUvSet(m_pMaterial);
    if (m_pGL) {
        // Chunks built without GL (by an exporter) are uploaded now, even when nothing changed since.
        DeletePendingBuffers();
        for (sDrawChunk& chunk : m_chunks) {
            if (chunk.vertexBuffer)
                continue;
            chunk.Upload(m_pGL);
            // With equal sets the block at the end is skipped, so a chunk uploaded here would keep
            // unwritten tangents. With different sets that block writes every chunk, and writing
            // here too would be wasted.
            if (uvSet == m_tangentUvSet)
                chunk.UpdateTangentFrames(m_pGL, uvSet);
        }
    }
    if (uvSet != m_tangentUvSet) {
        m_tangentUvSet = uvSet;
        for (sDrawChunk& chunk : m_chunks)
            chunk.UpdateTangentFrames(m_pGL, uvSet);
    }
}

void Geometry::RebuildDrawChunks(bool lightmapMode)
{
    // Cleared before the lists are read, so that a change marked during the rebuild stays marked
    // and brings another one.
    m_chunksDirty.exchange(false);
    for (sDrawChunk& chunk : m_chunks) {
        // The names outlive their chunks in the pending list, because this may run without GL
        // functions to delete them. Zero means no buffer.
        for (GLuint name : {chunk.vertexBuffer, chunk.indexBuffer, chunk.edgeBuffer}) {
            if (name)
                m_pendingBufferDeletes.push_back(name);
        }
    }
    m_chunks.clear();
    // The new chunks' tangent ranges are unwritten until the next SetRenderContext.
    m_tangentUvSet = -1;

    sGeometryData copy;
    // Outside lightmap mode set 3 stays empty in the fresh copy. Later steps alter only this copy,
    // never the geometry's own lists.
    CopyGeometryData(copy, this, lightmapMode);
    // Only for its one warning: the copy drops indices past the vertices by itself.
    HasValidIndices();
    copy.DropMismatchedLists();
    OptimizeMesh(copy, false);
    m_chunks = SplitIntoDrawChunks(std::move(copy), sDrawChunk::MaxVertices);

    // Without GL the chunks are still complete for GetDrawChunks; SetRenderContext uploads them
    // once it has a context.
    if (!m_pGL)
        return;
    DeletePendingBuffers();
    for (sDrawChunk& chunk : m_chunks)
        chunk.Upload(m_pGL);
}

const std::vector<sDrawChunk>& Geometry::GetDrawChunks() const
{
    return m_chunks;
}

void Geometry::Draw(sRenderState& state)
{
    if (!m_pGL)
        return;
    // A single-sided material sets no culling state and draws with what it finds, which is why the
    // branches below end with back faces culled again.
    if (!IsMaterialDoubleSided(m_pMaterial)) {
        DrawPass(state);
        return;
    }
    if (AreAllLayersTransparent(m_pMaterial)) {
        // Back faces first, so that the near side of a transparent surface blends over its far side.
        SetFaceCullingEnabled(m_pGL, true);
        SetCulledFaces(m_pGL, eCulledFaces::Front);
        DrawPass(state);
        SetCulledFaces(m_pGL, eCulledFaces::Back);
        DrawPass(state);
    } else {
        SetFaceCullingEnabled(m_pGL, false);
        DrawPass(state);
        SetFaceCullingEnabled(m_pGL, true);
        SetCulledFaces(m_pGL, eCulledFaces::Back);
    }
}

void Geometry::DrawPass(sRenderState& state)
{
    if (!m_pGL)
        return;
    // Held for the draw; the state names the skeleton only while this geometry draws, null when unskinned.
    const std::shared_ptr<ISkeleton> skeleton = m_skin.empty() ? nullptr : LockSkeleton();
    if (!m_skin.empty())
        state.bindMatrix = m_bindMatrix;
    // Assigned even when null, so that the skeleton of the geometry drawn before does not linger
    // in the state.
    state.skeleton = skeleton.get();
    INode* skeletonNode = skeleton ? skeleton->GetNode() : nullptr;
    // Skinning needs a skin, a living skeleton and its node. If one is missing, the geometry draws
    // unskinned with the model matrix the caller put in the state.
    const bool skinned = skeletonNode != nullptr;
    bool lightmapped = false;
    if (skinned) {
        state.modelMatrix = skeletonNode->GetWorldMatrix();
        state.modelViewProjection = state.viewProjection * state.modelMatrix;
    } else {
        lightmapped = state.lightmapTexture != 0 && !m_uvSets[3].empty() && m_pOwner &&
                      m_pOwner->GetUsesLightmapParameter()->GetValue();
    }

    // Layers run from the last index to the first: a count of 3 gives 2, 1, 0. Testing before the
    // decrement ends the loop at zero, and a count of 0 draws nothing.
    for (size_t index = GetRenderingLayerCount(m_pMaterial); index-- > 0;) {
        MaterialLayerImpl* layer = GetRenderingLayer(m_pMaterial, index);
        MaterialProgram* program = skinned       ? GetLayerSkinnedProgram(layer, m_pRenderContext)
                                   : lightmapped ? GetLayerLightmapProgram(layer, m_pRenderContext)
                                                 : GetLayerProgram(layer, m_pRenderContext);
        if (!BeginLayerProgram(program, state, layer))
            continue;
        for (const sDrawChunk& chunk : m_chunks) {
            if (!chunk.BindTriangles(m_pGL))
                continue;
            program->SetGeometryAttributes(chunk);
            chunk.DrawTriangles(m_pGL);
        }
        program->End();
        UnbindDrawChunkBuffers(m_pGL);
    }
}

// The attribute locations come from the caller, whose own program must be in use; no material
// layer is touched.
void Geometry::DrawPositionsOnly(int positionAttribute, int jointsAttribute, int weightsAttribute)
{
    if (!m_pGL)
        return;
    PositionAttributes attributes(m_pGL, positionAttribute, jointsAttribute, weightsAttribute);
    for (const sDrawChunk& chunk : m_chunks) {
        if (!chunk.BindTriangles(m_pGL))
            continue;
        attributes.Point(chunk);
        chunk.DrawTriangles(m_pGL);
        attributes.Disable();
    }
    UnbindDrawChunkBuffers(m_pGL);
}

void Geometry::DrawWireframe(int positionAttribute, int jointsAttribute, int weightsAttribute)
{
    if (!m_pGL)
        return;
    PositionAttributes attributes(m_pGL, positionAttribute, jointsAttribute, weightsAttribute);
    for (sDrawChunk& chunk : m_chunks) {
        if (!chunk.BindEdges(m_pGL))
            continue;
        attributes.Point(chunk);
        chunk.DrawEdges(m_pGL);
        attributes.Disable();
    }
    UnbindDrawChunkBuffers(m_pGL);
}

void Geometry::ReleaseDrawChunkBuffers()
{
    const std::shared_ptr<GlDeletionQueue> queue = m_pDeletionQueue.lock();
    // If the queue is gone there is nobody to take the names, and the pending ones are simply
    // forgotten.
    if (queue) {
        for (sDrawChunk& chunk : m_chunks) {
            queue->DeleteBufferLater(chunk.vertexBuffer);
            queue->DeleteBufferLater(chunk.indexBuffer);
            queue->DeleteBufferLater(chunk.edgeBuffer);
        }
        for (GLuint& name : m_pendingBufferDeletes)
            queue->DeleteBufferLater(name);
    }
    m_pendingBufferDeletes.clear();
}

// Needs m_pGL; both callers test it first.
void Geometry::DeletePendingBuffers()
{
    DeleteBuffersNow(m_pGL, m_pendingBufferDeletes);
}
