/*
 * Stores one triangle mesh with its UV sets and skin, and derives bounds, world normals and ray
 * hits from it. The list setters copy their input, repair normals, UVs and a ragged index count,
 * and mark the index check and draw chunks stale. SkinningSkeleton decides the space of the
 * results: with a skeleton, vertices are blended through its joint matrices and carried by its
 * node's matrix, otherwise the owner's matrix applies. For ray casting, the attach lends Embree
 * pointers into the vectors, the skinned update re-feeds them after a pose change, and the detach
 * must come before the vectors go away.
 */
#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"

#include "geometry/BoundingBox.h"
#include "geometry/OptimizeMesh.h"
#include "geometry/SafeNormalize.h"
#include "materials/MaterialRenderState.h"
#include "scene/parameters/Finite.h"
#include "scene/MeshNode.h"
#include "scene/raycast/RayHit.h"
#include "scene/Scene.h"
#include "scene/animation/Skeleton.h"

#include "IBooleanParameter.h"
#include "IMaterial.h"
#include "IMaterialManager.h"
#include "INode.h"
#include "ISkeleton.h"
#include "Loggers.h"

#include <algorithm>
#include <cmath>

namespace {

// Handed out by reference for a set number out of range, so it needs static lifetime; Identity
// needs it too, as GetWorldMatrix returns a reference even without an owner.
const std::vector<glm::vec2> EmptyUvSet;
const glm::mat4 Identity(1.0f);
const QString MaterialKey = QStringLiteral("m");

// Non-finite normals become +z; others outside a small tolerance of unit length are normalised; zero stays.
glm::vec3 RepairNormal(const glm::vec3& normal)
{
    // Tested first because comparisons with NaN are false: the length test below would let a NaN
    // normal through unchanged.
    if (!IsFinite(normal))
        return glm::vec3(0.0f, 0.0f, 1.0f);
    const float squared = glm::dot(normal, normal);
    // The limits apply to the squared length, so lengths from about 0.99995 to 1.00005 are left
    // alone. (0, 0, 2) has 4 and becomes (0, 0, 1); (0, 0, 0) fails the first test and is not
    // divided by zero.
    if (squared > 0.0f && (squared < 0.9999f || squared > 1.0001f))
        return normal / std::sqrt(squared);
    return normal;
}

// FLT_MAX -+ 1e-6 is FLT_MAX again, so an empty box stays empty.
void Widen(sBoundingBox& box)
{
    // Gives a flat mesh some thickness: vertices that all lie at z = 0 get a box from -1e-6 to
    // 1e-6 on that axis.
    box.min -= glm::vec3(1e-6f);
    box.max += glm::vec3(1e-6f);
}

// Works on single components, so (NaN, 0.5) becomes (0, 0.5) and the good coordinate survives.
void ZeroNonFinite(std::vector<glm::vec2>& uvs)
{
    for (glm::vec2& uv : uvs) {
        for (int axis = 0; axis < 2; ++axis) {
            if (!std::isfinite(uv[axis]))
                uv[axis] = 0.0f;
        }
    }
}

// The weighted sum of the vertex's joint matrices. Joints are read in order up to the first weight that is not
// positive; a joint index outside the matrices adds nothing. False when the first weight is not positive: the
// vertex keeps its unskinned position and normal.
bool BlendSkinningMatrices(const sVertexSkinning& skin, const std::vector<glm::mat4>& matrices, glm::mat4& blended)
{
    // Written as a negated comparison so that a NaN weight also counts as not positive; the same
    // form ends the loop below.
    if (!(skin.weights[0] > 0.0f))
        return false;
    blended = glm::mat4(0.0f);
    // Weights are taken as stored, without rescaling to 1: {0.5, 0.25, 0, 0.25} stops at the third
    // slot and the sum carries 0.75.
    for (int slot = 0; slot < 4; ++slot) {
        const float weight = skin.weights[slot];
        if (!(weight > 0.0f))
            break;
        const int32_t joint = skin.joints[slot];
        if (joint >= 0 && size_t(joint) < matrices.size())
            blended += matrices[size_t(joint)] * weight;
    }
    return true;
}

// Never bound, as opposed to bound to a skeleton that is gone: the handle shares no owner with anything.
bool IsEmptyHandle(const std::weak_ptr<ISkeleton>& handle)
{
    // expired() is true in both cases and cannot tell them apart. A dead handle still refers to
    // its control block, so owner_before orders it against an empty one in one direction; two
    // empty handles are unordered in both.
    const std::weak_ptr<ISkeleton> empty;
    return !handle.owner_before(empty) && !empty.owner_before(handle);
}

} // namespace

Geometry::Geometry(MeshNode* owner, const QString& id) : m_sId(id), m_pOwner(owner) {}

Geometry::~Geometry()
{
    // Embree reads the lists in place: a geometry deleted while attached must leave its owner's scene first.
    DetachRayTracingGeometry();
    ReleaseDrawChunkBuffers();
}

eSceneElementType Geometry::GetType()
{
    return SceneElementGeometry;
}

QString Geometry::GetName()
{
    // Built at each call from the index the owner reports, so it can change while m_sId stays;
    // without an owner the result is "mesh -1".
    return QStringLiteral("mesh %1").arg(m_pOwner ? m_pOwner->GetGeometryIndex(this) : -1);
}

const QString& Geometry::GetId()
{
    return m_sId;
}

size_t Geometry::GetChildCount(eSceneElementType) const
{
    return 0;
}

ISceneElement* Geometry::GetChild(size_t, eSceneElementType) const
{
    return nullptr;
}

INode* Geometry::GetParent(eSceneElementType) const
{
    return m_pOwner;
}

IMaterial* Geometry::GetMaterial()
{
    return m_pMaterial;
}

size_t Geometry::GetVertexCount()
{
    return m_vertices.size();
}

size_t Geometry::GetIndexCount()
{
    return m_indices.size();
}

const std::vector<sVertex>& Geometry::GetVertices()
{
    return m_vertices;
}

const std::vector<uint32_t>& Geometry::GetIndices()
{
    return m_indices;
}

const std::vector<glm::vec2>& Geometry::GetUVSet(int set)
{
    return UvSet(set);
}

const std::vector<glm::vec2>& Geometry::UvSet(int set) const
{
    return set >= 0 && set < 4 ? m_uvSets[set] : EmptyUvSet;
}

const std::vector<sVertexSkinning>& Geometry::GetSkinWeights()
{
    return m_skin;
}

const glm::mat4& Geometry::GetSkinBindMatrix()
{
    return m_bindMatrix;
}

ISkeleton* Geometry::GetSkeleton()
{
    // The lock ends with this statement, so the raw pointer does not keep the skeleton alive. Code
    // in this class that works with the skeleton holds the shared_ptr from SkinningSkeleton
    // instead. The skin's length is not tested here, so a non-null result does not mean that
    // IsSkinned is true.
    return m_pSkeleton.lock().get();
}

const sBoundingBox& Geometry::GetBoundingBox()
{
    return m_bounds;
}

void Geometry::SetVertices(const std::vector<sVertex>& vertices)
{
    MarkBuffersChanged();
    // The caller may pass the geometry's own list; then just the repair and the box are redone.
    if (&vertices != &m_vertices)
        m_vertices = vertices;
    m_bounds = sBoundingBox();
    for (sVertex& vertex : m_vertices) {
        vertex.normal = RepairNormal(vertex.normal);
        Grow(m_bounds, vertex.position);
    }
    Widen(m_bounds);
    // Last, so that the owner finds the finished, widened box when it updates its ancestors.
    if (m_pOwner)
        m_pOwner->UpdateAncestorBoundingBoxes();
}

void Geometry::SetIndices(const std::vector<uint32_t>& indices)
{
    MarkBuffersChanged();
    if (&indices != &m_indices)
        m_indices = indices;
    if (m_indices.size() % 3 != 0) {
        LogWarning() << QStringLiteral("Indices count is not a multiple of 3: %1").arg(m_indices.size());
        // Eight indices become 8 - 8 % 3 = 6, as the last two form no triangle. The attach counts
        // on whole triangles when it gives Embree size / 3.
        m_indices.resize(m_indices.size() - m_indices.size() % 3);
    }
}

void Geometry::SetUVSet(int set, const std::vector<glm::vec2>& uvs)
{
    if (set < 0 || set >= 4)
        return;
    MarkBuffersChanged();
    if (&uvs != &m_uvSets[set])
        m_uvSets[set] = uvs;
    ZeroNonFinite(m_uvSets[set]);
}

void Geometry::SetSkin(const std::vector<sVertexSkinning>& skin, const glm::mat4& bindMatrix, ISkeleton* skeleton)
{
    std::weak_ptr<ISkeleton> handle;
    if (skeleton) {
        auto* own = dynamic_cast<Skeleton*>(skeleton);
        // weak_from_this gives an empty handle for a skeleton that no shared_ptr owns, and another
        // ISkeleton class fails the cast; both show up as expired in the next test.
        handle = own ? own->weak_from_this() : std::weak_ptr<Skeleton>();
        if (handle.expired()) {
            LogWarning()
                << QStringLiteral("Geometry %1: its skeleton belongs to no node; the skin has no skeleton").arg(m_sId);
            // An empty handle reads as never bound in LockSkeleton, so no loss is reported later
            // on top of this warning.
            handle.reset();
        }
    }
    SetSkin(skin, bindMatrix, std::move(handle));
}

void Geometry::SetSkin(const std::vector<sVertexSkinning>& skin, const glm::mat4& bindMatrix,
                       std::weak_ptr<ISkeleton> skeleton)
{
    MarkBuffersChanged();
    if (&skin != &m_skin)
        m_skin = skin;
    m_bindMatrix = bindMatrix;
    // A loss already reported stays reported when the same dead handle comes back (geometry data written back).
    if (!skeleton.expired())
        m_bSkeletonLossReported = false;
    m_pSkeleton = std::move(skeleton);
    // Emptied with the box, so that the next box query skins again instead of reporting nothing.
    m_skinnedPositions.clear();
    m_skinnedBounds = sBoundingBox();
}

MeshNode* Geometry::GetOwner() const
{
    return m_pOwner;
}

void Geometry::SetOwner(MeshNode* owner)
{
    m_pOwner = owner;
}

void Geometry::SetMaterial(IMaterial* material)
{
    m_pMaterial = material;
}

bool Geometry::IsSkinned() const
{
    return SkinningSkeleton() != nullptr;
}

std::shared_ptr<ISkeleton> Geometry::LockSkeleton() const
{
    std::shared_ptr<ISkeleton> skeleton = m_pSkeleton.lock();
    // The exchange is atomic: when several threads find the skeleton gone at once, one of them
    // gets false back and logs, the others stay silent.
    if (!skeleton && !IsEmptyHandle(m_pSkeleton) && !m_bSkeletonLossReported.exchange(true))
        LogWarning() << QStringLiteral("Geometry %1 lost its skeleton; it stays at its bind positions").arg(m_sId);
    return skeleton;
}

std::shared_ptr<ISkeleton> Geometry::SkinningSkeleton() const
{
    // Equal lengths are what lets the blending code index m_skin with a vertex number. The
    // comparison comes first, so a mesh with vertices but no skin neither locks a handle nor warns
    // about a lost skeleton.
    return m_skin.size() == m_vertices.size() ? LockSkeleton() : nullptr;
}

bool Geometry::HasValidIndices()
{
    // The scan runs once after a buffer change and its answer is kept, since attaching and
    // optimising both ask. With 4 vertices, index 3 passes and index 4 fails the whole geometry.
    if (m_indexCheck == IndicesUnchecked) {
        const size_t count = m_vertices.size();
        const bool valid =
            std::all_of(m_indices.begin(), m_indices.end(), [count](uint32_t index) { return index < count; });
        m_indexCheck = valid ? IndicesValid : IndicesInvalid;
        if (!valid)
            LogWarning() << QStringLiteral("Geometry %1 has indices beyond its %2 vertices; it has no triangles")
                                .arg(m_sId)
                                .arg(count);
    }
    return m_indexCheck == IndicesValid;
}

void Geometry::SetVerticesFromRecords(const std::vector<sImportVertex>& records)
{
    MarkBuffersChanged();
    m_bounds = sBoundingBox();
    m_vertices.reserve(m_vertices.size() + records.size());
    m_uvSets[0].reserve(m_uvSets[0].size() + records.size());
    for (const sImportVertex& record : records) {
        // Position and texture coordinate are appended in step: if UV set 0 matched the vertex
        // list before, it still does, and is not treated as absent.
        m_vertices.push_back({record.position, RepairNormal(record.normal)});
        m_uvSets[0].push_back(record.texCoord);
        Grow(m_bounds, record.position);
    }
    Widen(m_bounds);
    ZeroNonFinite(m_uvSets[0]);
}

void Geometry::SetId(const QString& id)
{
    Scene* scene = GetScene();
    if (!scene)
        return;
    m_sId = id;
    scene->RegisterElementId(id);
}

Scene* Geometry::GetScene() const
{
    return m_pOwner ? m_pOwner->GetScene() : nullptr;
}

void Geometry::MarkBuffersChanged()
{
    // Embree is not told here: a caller that changes the lists of an attached geometry has to see
    // to the ray-casting side itself. The index check is reset for vertex changes too, because a
    // shorter vertex list can make old indices invalid.
    m_chunksDirty = true;
    m_indexCheck = IndicesUnchecked;
}

const glm::mat4& Geometry::GetWorldMatrix() const
{
    // Skinned positions come out in the skeleton node's coordinates, so that node's matrix is the
    // one that carries them to the world. A skeleton without a node falls through to the owner.
    if (const std::shared_ptr<ISkeleton> skeleton = SkinningSkeleton()) {
        // The node owns the skeleton, so it outlives this lock.
        if (INode* skeletonNode = skeleton->GetNode())
            return skeletonNode->GetWorldMatrix();
    }
    return m_pOwner ? m_pOwner->GetWorldMatrix() : Identity;
}

void Geometry::ExtendBounds(sBoundingBox& box) const
{
    // Carrying each vertex instead of the corners of m_bounds keeps the box tight under rotation:
    // a disc of radius 1 turned by 45 degrees in its plane still spans 2, while its box corners
    // would span about 2.83.
    const glm::mat4& world = m_pOwner ? m_pOwner->GetWorldMatrix() : Identity;
    for (const sVertex& vertex : m_vertices)
        Grow(box, glm::vec3(world * glm::vec4(vertex.position, 1.0f)));
}

bool Geometry::ComputeSkinnedPositions()
{
    const std::shared_ptr<ISkeleton> skeleton = SkinningSkeleton();
    if (!skeleton)
        return false;
    const size_t count = m_vertices.size();
    // resize alone may grow to exactly count: reserve first keeps the spare float Embree's loads need.
    m_skinnedPositions.reserve(count + 1);
    m_skinnedPositions.resize(count);
    m_skinnedBounds = sBoundingBox();
    const std::vector<glm::mat4>& matrices = skeleton->GetSkinningMatrices();
    glm::mat4 blended;
    for (size_t index = 0; index < count; ++index) {
        const glm::vec3& position = m_vertices[index].position;
        // Kept when the first weight is not positive: such a vertex skips the bind matrix as well
        // as the blend.
        glm::vec3 skinned = position;
        if (BlendSkinningMatrices(m_skin[index], matrices, blended))
            skinned = glm::vec3(blended * (m_bindMatrix * glm::vec4(position, 1.0f)));
        m_skinnedPositions[index] = skinned;
        Grow(m_skinnedBounds, skinned);
    }
    return true;
}

const std::vector<glm::vec3>& Geometry::GetSkinnedPositions() const
{
    return m_skinnedPositions;
}

const sBoundingBox& Geometry::GetSkinnedBoundingBox()
{
    // Positions already held are not recomputed, so a new pose shows in this box only after
    // UpdateSkinnedRayTracingGeometry or another ComputeSkinnedPositions.
    if (m_skinnedPositions.empty())
        ComputeSkinnedPositions();
    return m_skinnedBounds;
}

glm::vec3 Geometry::GetVertexNormal(int vertex)
{
    if (vertex < 0 || size_t(vertex) >= m_vertices.size())
        return glm::vec3(0.0f);
    const std::shared_ptr<ISkeleton> skeleton = SkinningSkeleton();
    return WorldNormal(size_t(vertex), skeleton.get(), NormalMatrix(skeleton.get()));
}

glm::vec3 Geometry::GetInterpolatedNormal(int triangle, float u, float v)
{
    // With 6 indices, triangle 1 ends at 3 * 1 + 2 = 5 and passes, triangle 2 would end at 8 and
    // is refused.
    if (triangle < 0 || 3 * size_t(triangle) + 2 >= m_indices.size())
        return glm::vec3(0.0f);
    // The skeleton and the matrix once for the three corners: a pick asks at every pointer move.
    const std::shared_ptr<ISkeleton> skeleton = SkinningSkeleton();
    const glm::mat3 normalMatrix = NormalMatrix(skeleton.get());
    glm::vec3 corners[3];
    for (size_t corner = 0; corner < 3; ++corner) {
        const uint32_t vertex = m_indices[3 * size_t(triangle) + corner];
        // Tested for each corner, as nothing here has asked HasValidIndices; a corner out of range
        // adds zero and the other corners decide the direction.
        corners[corner] =
            vertex < m_vertices.size() ? WorldNormal(vertex, skeleton.get(), normalMatrix) : glm::vec3(0.0f);
    }
    // Corner 1 weighs u, corner 2 weighs v and corner 0 the rest: u = 0.25 and v = 0.5 give 0.25,
    // 0.25 and 0.5 in corner order.
    return SafeNormalize(corners[0] + (corners[1] - corners[0]) * u + (corners[2] - corners[0]) * v);
}

glm::mat3 Geometry::NormalMatrix(ISkeleton* skeleton) const
{
    INode* node = skeleton ? skeleton->GetNode() : m_pOwner;
    // The inverse transpose keeps normals perpendicular under uneven scale. Scaling x by 2 turns
    // the tangent (1, -1, 0) into (2, -1, 0) and the normal (1, 1, 0) into (0.5, 1, 0); their dot
    // product is still 0.
    return glm::transpose(glm::mat3(node ? node->GetInverseWorldMatrix() : Identity));
}

glm::vec3 Geometry::WorldNormal(size_t vertex, ISkeleton* skeleton, const glm::mat3& normalMatrix) const
{
    glm::vec3 normal = m_vertices[vertex].normal;
    glm::mat4 blended;
    // A non-null skeleton must come from SkinningSkeleton, which guarantees a skin record for this
    // vertex. The order matches the positions, bind matrix and then blend; the 3x3 parts drop the
    // translation, which must not affect a direction.
    if (skeleton && BlendSkinningMatrices(m_skin[vertex], skeleton->GetSkinningMatrices(), blended))
        normal = glm::mat3(blended) * (glm::mat3(m_bindMatrix) * normal);
    return SafeNormalize(normalMatrix * normal);
}

glm::vec2 Geometry::GetInterpolatedUv(int set, int triangle, float u, float v) const
{
    const std::vector<glm::vec2>& uvs = UvSet(set);
    // A set of the wrong length, a bad triangle number and a corner out of range end in (u, v)
    // just as an empty set does, so the caller cannot tell this fallback from a stored coordinate.
    if (uvs.empty() || uvs.size() != m_vertices.size() || triangle < 0 || 3 * size_t(triangle) + 2 >= m_indices.size())
        return glm::vec2(u, v);
    const uint32_t* corners = &m_indices[3 * size_t(triangle)];
    if (corners[0] >= uvs.size() || corners[1] >= uvs.size() || corners[2] >= uvs.size())
        return glm::vec2(u, v);
    const glm::vec2& a = uvs[corners[0]];
    return a + (uvs[corners[1]] - a) * u + (uvs[corners[2]] - a) * v;
}

void Geometry::AttachRayTracingGeometry()
{
    if (m_rayGeometryId != RTC_INVALID_GEOMETRY_ID || !m_pOwner || !m_pOwner->GetRayTracingScene())
        return;
    // Embree does not check indices against the vertex buffer, so an index past the end would make
    // it read outside the list.
    if (m_indices.size() < 3 || !HasValidIndices())
        return;
    RTCGeometry geometry = rtcNewGeometry(m_pOwner->GetRayTracingDevice(), RTC_GEOMETRY_TYPE_TRIANGLE);
    // This pointer is how IntersectFilter finds its way back to the geometry, so the object must
    // not move or die while attached.
    rtcSetGeometryUserData(geometry, this);
    rtcSetGeometryBuildQuality(geometry, RTC_BUILD_QUALITY_HIGH);
    rtcSetGeometryIntersectFilterFunction(geometry, &Geometry::IntersectFilter);
    // Remembered so that a later update knows which list Embree is reading, even after the
    // skeleton has gone.
    m_bRaySkinned = ComputeSkinnedPositions();
    if (m_bRaySkinned) {
        rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, m_skinnedPositions.data(), 0,
                                   sizeof(glm::vec3), m_skinnedPositions.size());
    } else {
        // The normal after each position pads the last vertex for Embree's 16-byte loads.
        rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, m_vertices.data(), 0,
                                   sizeof(sVertex), m_vertices.size());
    }
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, m_indices.data(), 0,
                               3 * sizeof(uint32_t), m_indices.size() / 3);
    rtcCommitGeometry(geometry);
    m_rayGeometryId = rtcAttachGeometry(m_pOwner->GetRayTracingScene(), geometry);
    // The scene holds its own reference after the attach, so giving up ours leaves the geometry
    // alive until it is detached. The scene itself is not committed here; rays meet the new
    // triangles only after that commit.
    rtcReleaseGeometry(geometry);
}

void Geometry::DetachRayTracingGeometry()
{
    if (m_rayGeometryId != RTC_INVALID_GEOMETRY_ID) {
        if (RTCScene scene = m_pOwner ? m_pOwner->GetRayTracingScene() : nullptr)
            rtcDetachGeometry(scene, m_rayGeometryId);
        // Reset even when no scene is left, so that a second detach does nothing and a later
        // attach is not turned away.
        m_rayGeometryId = RTC_INVALID_GEOMETRY_ID;
    }
    // clear() keeps the capacity, and with it the spare float for the next attach.
    m_skinnedPositions.clear();
}

bool Geometry::UpdateSkinnedRayTracingGeometry()
{
    // Runs before the attachment tests, so the skinned positions and box are refreshed for a
    // geometry that is not attached as well.
    const bool skinned = ComputeSkinnedPositions();
    // Unskinned geometry that Embree already reads in place has nothing to re-feed.
    if (!skinned && !m_bRaySkinned)
        return false;
    RTCScene scene = m_pOwner ? m_pOwner->GetRayTracingScene() : nullptr;
    if (m_rayGeometryId == RTC_INVALID_GEOMETRY_ID || !scene)
        return false;
    // rtcGetGeometry adds no reference, so there is no release to match it.
    RTCGeometry geometry = rtcGetGeometry(scene, m_rayGeometryId);
    if (!geometry)
        return false;
    if (skinned) {
        // Shared again: the positions may have moved when the vertex count grew.
        rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, m_skinnedPositions.data(), 0,
                                   sizeof(glm::vec3), m_skinnedPositions.size());
    } else {
        // The skeleton is gone: back to the bind positions, padded by the normals as in the attach.
        rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, m_vertices.data(), 0,
                                   sizeof(sVertex), m_vertices.size());
        // Emptied only after Embree has been pointed at the vertex list, as it was reading these
        // positions until then.
        m_skinnedPositions.clear();
        m_skinnedBounds = sBoundingBox();
    }
    m_bRaySkinned = skinned;
    rtcCommitGeometry(geometry);
    return true;
}

unsigned Geometry::GetRayGeometryId() const
{
    return m_rayGeometryId;
}

// Shadow and occlusion rays see only geometry that renders and whose node casts shadows; a back face counts
// only with a double-sided material. Embree's geometric normal points out of the back of our faces: an
// accepted hit carries it turned round, and the caller's record gets the geometry and the side met.
void Geometry::IntersectFilter(const RTCFilterFunctionNArguments* arguments)
{
    // Only single rays carry a record; nothing traces packets through the scene.
    if (arguments->N != 1 || arguments->valid[0] == 0)
        return;
    auto* geometry = static_cast<Geometry*>(arguments->geometryUserPtr);
    // The cast is unchecked: a ray cast through this scene has to bring an sRayContext with a
    // record, not a bare Embree context.
    sRayHit* record = reinterpret_cast<const sRayContext*>(arguments->context)->record;
    IMaterial* material = geometry->m_pMaterial;
    if (record->occlusion &&
        !(HasRenderingLayer(material) && geometry->m_pOwner->GetCastsShadowsParameter()->GetValue())) {
        // Rejects this one hit; Embree carries on along the ray and may call the filter again for
        // another.
        arguments->valid[0] = 0;
        return;
    }
    RTCRayN* ray = arguments->ray;
    RTCHitN* hit = arguments->hit;
    const unsigned count = arguments->N;
    float& normalX = RTCHitN_Ng_x(hit, count, 0);
    float& normalY = RTCHitN_Ng_y(hit, count, 0);
    float& normalZ = RTCHitN_Ng_z(hit, count, 0);
    // Only the sign matters, so the normal need not have unit length. A ray along (0, 0, -1)
    // meeting Embree's normal (0, 0, 1) gives -1, a back face; an exact 0 counts as front.
    const float facing = normalX * RTCRayN_dir_x(ray, count, 0) + normalY * RTCRayN_dir_y(ray, count, 0) +
                         normalZ * RTCRayN_dir_z(ray, count, 0);
    const bool backFace = facing < 0.0f;
    if (backFace && !IsMaterialDoubleSided(material)) {
        arguments->valid[0] = 0;
        return;
    }
    normalX = -normalX;
    normalY = -normalY;
    normalZ = -normalZ;
    // Written only for accepted hits. In a closest-hit query each accepted hit shortens the ray,
    // so the last one to write here is the nearest.
    record->backFace = backFace ? 1 : 0;
    record->hitGeometry = geometry;
}

QVariantMap Geometry::GetState()
{
    QVariantMap state;
    state.insert(MaterialKey, m_pMaterial ? m_pMaterial->GetName() : QString());
    return state;
}

void Geometry::SetState(const QVariantMap& state)
{
    Scene* scene = GetScene();
    if (!scene)
        return;
    IMaterial* material = scene->GetMaterialManager()->FindMaterial(state.value(MaterialKey).toString());
    if (!material)
        return;
    // Assigned before the signal, so that listeners already read the new material.
    m_pMaterial = material;
    emit scene->geometryChanged(this, GeometryChangedMaterial);
}

void Geometry::Optimize()
{
    if (!HasValidIndices())
        return;
    sGeometryData data;
    CopyGeometryData(data, this, true);
    // A list whose length differs from the vertex count has no value for each vertex, so it leaves
    // the copy before the weld works vertex by vertex.
    data.DropMismatchedLists();
    OptimizeMesh(data, true);
    ApplyGeometryData(data, this);
}
