#pragma once

#include "render/DrawChunk.h"
#include "geometry/GeometryData.h"

#include "IGeometry.h"

#include <QVariantMap>

#include <embree3/rtcore.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class IMaterial;
class ISkeleton;
class MeshNode;
class QOpenGLFunctions;
class GlDeletionQueue;
class RenderContext;
class Scene;
struct sRenderState;

// One mesh of a mesh node: triangles, vertices with normals, up to four UV sets, optional skin and one
// material. See IGeometry.h.
//
// Geometry arrives from files, the clipboard, loaders and the automation server, so consumers do not trust the
// lists: indices that reach past the vertices leave the geometry without triangles (for ray casting, welding
// and drawing), and a UV set or skin list whose length differs from the vertex count counts as absent.
//
// While attached, Embree reads the vertex and index lists in place: change the buffers of an attached geometry
// only inside the scene's modification lock and rebuild the mesh node's instance before the lock ends.
class Geometry : public IGeometry
{
    Q_OBJECT

public:
    Geometry(MeshNode* owner, const QString& id);
    // Leaves its owner's ray casting; hands the chunks' GL names to the render context when one is known.
    ~Geometry() override;

    eSceneElementType GetType() override;
    QString GetName() override;
    const QString& GetId() override;
    size_t GetChildCount(eSceneElementType mask) const override;
    ISceneElement* GetChild(size_t index, eSceneElementType mask) const override;
    INode* GetParent(eSceneElementType mask) const override;

    IMaterial* GetMaterial() override;
    size_t GetVertexCount() override;
    size_t GetIndexCount() override;
    const std::vector<sVertex>& GetVertices() override;
    const std::vector<uint32_t>& GetIndices() override;
    // An empty list outside sets 0 to 3.
    const std::vector<glm::vec2>& GetUVSet(int set) override;
    const std::vector<sVertexSkinning>& GetSkinWeights() override;
    const glm::mat4& GetSkinBindMatrix() override;
    // Null also once the node that owned the skeleton has replaced or deleted it.
    ISkeleton* GetSkeleton() override;
    const sBoundingBox& GetBoundingBox() override;

    void SetVertices(const std::vector<sVertex>& vertices) override;
    // Values are not compared with the vertex count here; see the class comment.
    void SetIndices(const std::vector<uint32_t>& indices) override;
    // Ignored outside sets 0 to 3.
    void SetUVSet(int set, const std::vector<glm::vec2>& uvs) override;
    // The geometry holds the skeleton through a handle that expires with it. A skeleton that no node owns (one
    // not made by INode::CreateSkeleton) is refused with a warning: the skin is kept without skeleton.
    void SetSkin(const std::vector<sVertexSkinning>& skin, const glm::mat4& bindMatrix, ISkeleton* skeleton) override;

    // Implementation only API.
    // Read-only views for code that holds a const geometry.
    const std::vector<sVertex>& Vertices() const { return m_vertices; }
    const std::vector<uint32_t>& Indices() const { return m_indices; }
    const std::vector<glm::vec2>& UvSet(int set) const;
    const std::vector<sVertexSkinning>& Skin() const { return m_skin; }
    const glm::mat4& BindMatrix() const { return m_bindMatrix; }
    const std::weak_ptr<ISkeleton>& GetSkeletonHandle() const { return m_pSkeleton; }
    // SetSkin with a handle, as geometry data carries it; an expired handle leaves the geometry unskinned.
    void SetSkin(const std::vector<sVertexSkinning>& skin, const glm::mat4& bindMatrix,
                 std::weak_ptr<ISkeleton> skeleton);

    MeshNode* GetOwner() const;
    void SetOwner(MeshNode* owner);
    // Assigns without notification; the scene's material command and the creator call it.
    void SetMaterial(IMaterial* material);
    // A live skeleton and one skin record per vertex. Once the skeleton is gone (its node replaced or deleted it)
    // the geometry is drawn and hit at its bind positions in its owner's place; the first look that finds the
    // skeleton gone logs one warning.
    bool IsSkinned() const;
    // Every index lies below the vertex count (an empty list too). A geometry that fails it has no triangles
    // for ray casting, welding or drawing; the first check after a buffer change logs one warning.
    bool HasValidIndices();

    // Appends the records' positions and normals (normals repaired) and their texture coordinates to UV set 0,
    // zeroing non-finite ones; does not refresh the owner's boxes.
    void SetVerticesFromRecords(const std::vector<sImportVertex>& records);
    // The skeleton node's world matrix when skinned, else the owner's (the identity without owner).
    const glm::mat4& GetWorldMatrix() const;
    // Grows the box by every plain vertex position carried by the owner's world matrix.
    void ExtendBounds(sBoundingBox& box) const;

    // Linear-blend skinning of the positions into the skeleton node's coordinates. A joint index outside the
    // skeleton's matrices counts as weight 0. False, with nothing computed, when the geometry is not skinned.
    bool ComputeSkinnedPositions();
    const std::vector<glm::vec3>& GetSkinnedPositions() const;
    const sBoundingBox& GetSkinnedBoundingBox();

    // Unit world-space normal of a vertex (skinned when the geometry is); zero for a zero normal.
    glm::vec3 GetVertexNormal(int vertex);
    glm::vec3 GetInterpolatedNormal(int triangle, float u, float v);
    // (u, v) itself when the set is empty.
    glm::vec2 GetInterpolatedUv(int set, int triangle, float u, float v) const;

    // Embree: the geometry's triangles in its owner's ray-casting scene, sharing the lists.
    void AttachRayTracingGeometry();
    void DetachRayTracingGeometry();
    // Re-feeds the skinned positions, or the bind positions once the skeleton is gone; true when the owner
    // must commit its scene and instance.
    bool UpdateSkinnedRayTracingGeometry();
    unsigned GetRayGeometryId() const;
    // Decides which hits count: see the definition. Reaches the caller's record through the sRayContext
    // that CastRay passes.
    static void IntersectFilter(const RTCFilterFunctionNArguments* arguments);

    // {"m": material name}.
    QVariantMap GetState();
    // Assigns the material named (or with the GUID text) "m" and emits geometryChanged(this, 2); nothing
    // when none matches.
    void SetState(const QVariantMap& state);
    // Welds with all four UV sets into canonical order and writes the result back.
    void Optimize();

    // Drawing. lightmapMode is the renderer's request and the owner's "Uses lightmap" together. A null
    // context (the exporters) rebuilds the chunks without uploading anything; the next call with a context
    // uploads them, even when nothing changed in between.
    void SetRenderContext(RenderContext* context, bool lightmapMode);
    void RebuildDrawChunks(bool lightmapMode);
    const std::vector<sDrawChunk>& GetDrawChunks() const;
    void Draw(sRenderState& state);
    void DrawPass(sRenderState& state);
    // For the renderer's own programs; an attribute index below 0 is left out.
    void DrawPositionsOnly(int positionAttribute, int jointsAttribute, int weightsAttribute);
    void DrawWireframe(int positionAttribute, int jointsAttribute, int weightsAttribute);

    // The scene reader assigns the stored id on a full load; the scene will not issue it again. Nothing
    // without an owner (no scene to register with).
    void SetId(const QString& id);

private:
    Scene* GetScene() const;
    // The bound skeleton while it lives; null also without one. The first call that finds it gone warns.
    std::shared_ptr<ISkeleton> LockSkeleton() const;
    // LockSkeleton when the skin holds one record per vertex, else null.
    std::shared_ptr<ISkeleton> SkinningSkeleton() const;
    // What carries vertex normals into world space: the inverse transpose of the owner's world matrix, or of the
    // skeleton node's when skinned.
    glm::mat3 NormalMatrix(ISkeleton* skeleton) const;
    // A vertex normal in world space, skinned with the skeleton when there is one.
    glm::vec3 WorldNormal(size_t vertex, ISkeleton* skeleton, const glm::mat3& normalMatrix) const;
    void MarkBuffersChanged();
    // The chunks' and pending GL names go to the render context, when one is known.
    void ReleaseDrawChunkBuffers();
    void DeletePendingBuffers();

    QString m_sId;
    MeshNode* m_pOwner;
    IMaterial* m_pMaterial = nullptr;
    sBoundingBox m_bounds;
    sBoundingBox m_skinnedBounds;
    // The context of the current frame only: a geometry may outlive its renderer. Its names belong to the queue
    // of the context that made them, held weakly; another context's makes them forgotten and uploaded again.
    RenderContext* m_pRenderContext = nullptr;
    std::weak_ptr<GlDeletionQueue> m_pDeletionQueue;
    QOpenGLFunctions* m_pGL = nullptr;
    int m_tangentUvSet = -1;
    unsigned m_rayGeometryId = RTC_INVALID_GEOMETRY_ID;
    std::vector<uint32_t> m_indices;
    std::vector<sVertex> m_vertices;
    std::array<std::vector<glm::vec2>, 4> m_uvSets;
    std::vector<sVertexSkinning> m_skin;
    // Embree reads each vertex with a 16-byte load: one spare float stays reserved after the last position.
    std::vector<glm::vec3> m_skinnedPositions;
    std::weak_ptr<ISkeleton> m_pSkeleton;
    // Set by the first look that finds the skeleton gone, so that drawing frame after frame warns once.
    mutable std::atomic<bool> m_bSkeletonLossReported{false};
    // The ray-casting geometry shares the skinned positions rather than the vertices.
    bool m_bRaySkinned = false;
    glm::mat4 m_bindMatrix{1.0f};
    std::vector<sDrawChunk> m_chunks;
    std::vector<GLuint> m_pendingBufferDeletes;
    bool m_chunkLightmapMode = false;
    std::atomic<bool> m_chunksDirty{false};
    // Index validity, recomputed on the first check after a buffer change.
    enum eIndexCheck : uint8_t
    {
        IndicesUnchecked,
        IndicesValid,
        IndicesInvalid
    };
    eIndexCheck m_indexCheck = IndicesValid;
};
