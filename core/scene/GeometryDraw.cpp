#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"

#include "geometry/OptimizeMesh.h"
#include "materials/MaterialRenderState.h"
#include "render/MaterialProgram.h"
#include "render/RenderContext.h"
#include "render/RenderState.h"
#include "scene/MeshNode.h"

#include "IBooleanParameter.h"
#include "INode.h"
#include "ISkeleton.h"

#include <QOpenGLExtraFunctions>

namespace {

bool IsBuffer(QOpenGLFunctions* gl, GLuint name)
{
    return name && gl->glIsBuffer(name);
}

const void* ByteOffset(uint64_t offset)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
}

// The renderer's own programs read positions and, from chunks with skin, joints and weights.
class PositionAttributes
{
public:
    PositionAttributes(QOpenGLFunctions* gl, int position, int joints, int weights)
        : m_gl(gl), m_locations{position, joints, weights}
    {
    }

    void Point(const sDrawChunk& chunk)
    {
        const bool skinned = chunk.HasSkinStream();
        Set(0, 3, 24, 0, true);
        Set(1, 4, 32, chunk.skinOffset, skinned);
        Set(2, 4, 32, chunk.skinOffset + 16, skinned);
    }

    void Disable()
    {
        for (int location : m_locations) {
            if (location >= 0)
                m_gl->glDisableVertexAttribArray(static_cast<GLuint>(location));
        }
    }

private:
    void Set(int which, int size, int stride, uint64_t offset, bool present)
    {
        const int location = m_locations[which];
        if (location < 0)
            return;
        if (!present) {
            m_gl->glDisableVertexAttribArray(static_cast<GLuint>(location));
            return;
        }
        m_gl->glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, stride,
                                    ByteOffset(offset));
        m_gl->glEnableVertexAttribArray(static_cast<GLuint>(location));
    }

    QOpenGLFunctions* m_gl;
    int m_locations[3];
};

std::vector<uint16_t> EdgeIndices(const std::vector<uint32_t>& indices)
{
    std::vector<uint16_t> edges;
    edges.reserve(2 * indices.size());
    for (size_t first = 0; first + 2 < indices.size(); first += 3) {
        const uint16_t i0 = static_cast<uint16_t>(indices[first]);
        const uint16_t i1 = static_cast<uint16_t>(indices[first + 1]);
        const uint16_t i2 = static_cast<uint16_t>(indices[first + 2]);
        edges.insert(edges.end(), {i0, i1, i1, i2, i2, i0});
    }
    return edges;
}

void UnbindBuffers(QOpenGLFunctions* gl)
{
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace

void Geometry::SetRenderContext(RenderContext* context, bool lightmapMode)
{
    m_pRenderContext = context;
    m_pGL = context ? context->GetFunctions() : nullptr;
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
    m_chunksDirty.exchange(false);
    for (sDrawChunk& chunk : m_chunks) {
        for (GLuint name : {chunk.vertexBuffer, chunk.indexBuffer, chunk.edgeBuffer}) {
            if (name)
                m_pendingBufferDeletes.push_back(name);
        }
    }
    m_chunks.clear();
    // The new chunks' tangent ranges are unwritten until the next SetRenderContext.
    m_tangentUvSet = -1;

    sGeometryData copy;
    CopyGeometryData(copy, this, lightmapMode);
    // Only for its one warning: the copy drops indices past the vertices by itself.
    HasValidIndices();
    copy.DropMismatchedLists();
    OptimizeMesh(copy, false);
    m_chunks = SplitIntoDrawChunks(std::move(copy), sDrawChunk::MaxVertices);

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
    if (!IsMaterialDoubleSided(m_pMaterial)) {
        DrawPass(state);
        return;
    }
    if (AreAllLayersTransparent(m_pMaterial)) {
        // Back faces first, so that the near side of a transparent surface blends over its far side.
        m_pGL->glEnable(GL_CULL_FACE);
        m_pGL->glCullFace(GL_FRONT);
        DrawPass(state);
        m_pGL->glCullFace(GL_BACK);
        DrawPass(state);
    } else {
        m_pGL->glDisable(GL_CULL_FACE);
        DrawPass(state);
        m_pGL->glEnable(GL_CULL_FACE);
        m_pGL->glCullFace(GL_BACK);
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
    state.skeleton = skeleton.get();
    INode* skeletonNode = skeleton ? skeleton->GetNode() : nullptr;
    const bool skinned = skeletonNode != nullptr;
    bool lightmapped = false;
    if (skinned) {
        state.modelMatrix = skeletonNode->GetWorldMatrix();
        state.modelViewProjection = state.viewProjection * state.modelMatrix;
    } else {
        lightmapped = state.lightmapTexture != 0 && !m_uvSets[3].empty() && m_pOwner &&
                      m_pOwner->GetUsesLightmapParameter()->GetValue();
    }

    for (size_t index = GetRenderingLayerCount(m_pMaterial); index-- > 0;) {
        MaterialLayerImpl* layer = GetRenderingLayer(m_pMaterial, index);
        MaterialProgram* program = skinned       ? GetLayerSkinnedProgram(layer, m_pRenderContext)
                                   : lightmapped ? GetLayerLightmapProgram(layer, m_pRenderContext)
                                                 : GetLayerProgram(layer, m_pRenderContext);
        if (!program || !program->Begin(state, layer))
            continue;
        for (const sDrawChunk& chunk : m_chunks) {
            if (!IsBuffer(m_pGL, chunk.vertexBuffer) || !IsBuffer(m_pGL, chunk.indexBuffer))
                continue;
            m_pGL->glBindBuffer(GL_ARRAY_BUFFER, chunk.vertexBuffer);
            m_pGL->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, chunk.indexBuffer);
            program->SetGeometryAttributes(chunk);
            m_pGL->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(chunk.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        }
        program->End();
        UnbindBuffers(m_pGL);
    }
}

void Geometry::DrawPositionsOnly(int positionAttribute, int jointsAttribute, int weightsAttribute)
{
    if (!m_pGL)
        return;
    PositionAttributes attributes(m_pGL, positionAttribute, jointsAttribute, weightsAttribute);
    for (const sDrawChunk& chunk : m_chunks) {
        if (!IsBuffer(m_pGL, chunk.vertexBuffer) || !IsBuffer(m_pGL, chunk.indexBuffer))
            continue;
        m_pGL->glBindBuffer(GL_ARRAY_BUFFER, chunk.vertexBuffer);
        m_pGL->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, chunk.indexBuffer);
        attributes.Point(chunk);
        m_pGL->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(chunk.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        attributes.Disable();
    }
    UnbindBuffers(m_pGL);
}

void Geometry::DrawWireframe(int positionAttribute, int jointsAttribute, int weightsAttribute)
{
    if (!m_pGL)
        return;
    PositionAttributes attributes(m_pGL, positionAttribute, jointsAttribute, weightsAttribute);
    for (sDrawChunk& chunk : m_chunks) {
        if (!chunk.edgeBuffer) {
            m_pGL->glGenBuffers(1, &chunk.edgeBuffer);
            if (chunk.edgeBuffer) {
                const std::vector<uint16_t> edges = EdgeIndices(chunk.indices);
                m_pGL->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, chunk.edgeBuffer);
                m_pGL->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t) * edges.size()),
                                    edges.data(), GL_STATIC_DRAW);
            }
        }
        if (!IsBuffer(m_pGL, chunk.vertexBuffer) || !IsBuffer(m_pGL, chunk.edgeBuffer))
            continue;
        m_pGL->glBindBuffer(GL_ARRAY_BUFFER, chunk.vertexBuffer);
        m_pGL->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, chunk.edgeBuffer);
        attributes.Point(chunk);
        m_pGL->glDrawElements(GL_LINES, static_cast<GLsizei>(2 * chunk.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        attributes.Disable();
    }
    UnbindBuffers(m_pGL);
}

void Geometry::ReleaseDrawChunkBuffers()
{
    if (!m_pRenderContext)
        return;
    for (sDrawChunk& chunk : m_chunks) {
        m_pRenderContext->DeleteBufferLater(chunk.vertexBuffer);
        m_pRenderContext->DeleteBufferLater(chunk.indexBuffer);
        m_pRenderContext->DeleteBufferLater(chunk.edgeBuffer);
    }
    for (GLuint& name : m_pendingBufferDeletes)
        m_pRenderContext->DeleteBufferLater(name);
    m_pendingBufferDeletes.clear();
}

void Geometry::DeletePendingBuffers()
{
    for (auto name = m_pendingBufferDeletes.rbegin(); name != m_pendingBufferDeletes.rend(); ++name) {
        if (*name && m_pGL->glIsBuffer(*name))
            m_pGL->glDeleteBuffers(1, &*name);
    }
    m_pendingBufferDeletes.clear();
}
