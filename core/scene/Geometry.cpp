#include "scene/Geometry.h"

#include "scene/Finite.h"
#include "scene/MeshNode.h"
#include "scene/Scene.h"

#include "Loggers.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

const std::vector<glm::vec2> EmptyUvSet;

// Non-finite normals become +z; others outside a small tolerance of unit length are normalised; zero stays.
glm::vec3 RepairNormal(const glm::vec3& normal)
{
    if (!IsFinite(normal))
        return glm::vec3(0.0f, 0.0f, 1.0f);
    const float squared = glm::dot(normal, normal);
    if (squared > 0.0f && (squared < 0.9999f || squared > 1.0001f))
        return normal / std::sqrt(squared);
    return normal;
}

void Grow(sBoundingBox& box, const glm::vec3& point)
{
    box.min = glm::min(box.min, point);
    box.max = glm::max(box.max, point);
}

// FLT_MAX -+ 1e-6 is FLT_MAX again, so an empty box stays empty.
void Widen(sBoundingBox& box)
{
    box.min -= glm::vec3(1e-6f);
    box.max += glm::vec3(1e-6f);
}

void ZeroNonFinite(std::vector<glm::vec2>& uvs)
{
    for (glm::vec2& uv : uvs) {
        for (int axis = 0; axis < 2; ++axis) {
            if (!std::isfinite(uv[axis]))
                uv[axis] = 0.0f;
        }
    }
}

} // namespace

Geometry::Geometry(MeshNode* owner, const QString& id) : m_sId(id), m_pOwner(owner) {}

Geometry::~Geometry()
{
    ReleaseDrawChunkBuffers();
}

eSceneElementType Geometry::GetType()
{
    return SceneElementGeometry;
}

QString Geometry::GetName()
{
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
    return m_pSkeleton;
}

const sBoundingBox& Geometry::GetBoundingBox()
{
    return m_bounds;
}

void Geometry::SetVertices(const std::vector<sVertex>& vertices)
{
    MarkBuffersChanged();
    if (&vertices != &m_vertices)
        m_vertices = vertices;
    m_bounds = sBoundingBox();
    for (sVertex& vertex : m_vertices) {
        vertex.normal = RepairNormal(vertex.normal);
        Grow(m_bounds, vertex.position);
    }
    Widen(m_bounds);
    if (m_pOwner)
        m_pOwner->UpdateAncestorBoundingBoxes();
}

void Geometry::SetIndices(const std::vector<uint32_t>& indices)
{
    MarkBuffersChanged();
    if (&indices != &m_indices)
        m_indices = indices;
    if (m_indices.size() % 3 != 0) {
        qDebug() << "Warning: indices count is not a multiple of 3:" << m_indices.size();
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
    MarkBuffersChanged();
    if (&skin != &m_skin)
        m_skin = skin;
    m_bindMatrix = bindMatrix;
    m_pSkeleton = skeleton;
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
    return m_pSkeleton && m_skin.size() == m_vertices.size();
}

bool Geometry::HasValidIndices()
{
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
        m_vertices.push_back({record.position, RepairNormal(record.normal)});
        m_uvSets[0].push_back(record.texCoord);
        Grow(m_bounds, record.position);
    }
    Widen(m_bounds);
    ZeroNonFinite(m_uvSets[0]);
}

Scene* Geometry::GetScene() const
{
    return m_pOwner ? m_pOwner->GetScene() : nullptr;
}

void Geometry::MarkBuffersChanged()
{
    m_chunksDirty = true;
    m_indexCheck = IndicesUnchecked;
}

// TODO: the queries, skinning, ray casting, state and welding below are being written.
const glm::mat4& Geometry::GetWorldMatrix() const
{
    static const glm::mat4 identity(1.0f);
    return identity;
}

void Geometry::ExtendBounds(sBoundingBox&) const {}

void Geometry::ComputeSkinnedPositions() {}

const std::vector<glm::vec3>& Geometry::GetSkinnedPositions() const
{
    return m_skinnedPositions;
}

const sBoundingBox& Geometry::GetSkinnedBoundingBox()
{
    return m_skinnedBounds;
}

glm::vec3 Geometry::GetVertexNormal(int)
{
    return glm::vec3(0.0f);
}

glm::vec3 Geometry::GetInterpolatedNormal(int, float, float)
{
    return glm::vec3(0.0f);
}

glm::vec2 Geometry::GetInterpolatedUv(int, int, float u, float v) const
{
    return glm::vec2(u, v);
}

void Geometry::AttachRayTracingGeometry() {}

void Geometry::DetachRayTracingGeometry() {}

bool Geometry::UpdateSkinnedRayTracingGeometry()
{
    return false;
}

unsigned Geometry::GetRayGeometryId() const
{
    return m_rayGeometryId;
}

void Geometry::IntersectFilter(const RTCFilterFunctionNArguments*) {}

QVariantMap Geometry::GetState()
{
    return QVariantMap();
}

void Geometry::SetState(const QVariantMap&) {}

void Geometry::Optimize() {}
