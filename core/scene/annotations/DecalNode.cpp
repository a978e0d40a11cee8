/*
 * Keeps a decal's front and back surfaces projected onto the mesh node it hangs under. A change of
 * scale, angle, offset or level of detail runs Reproject, which casts a short segment through the
 * stored anchor, lets BuildDecalMesh compute both surfaces and applies them to the node's
 * geometries. BuildDecalMesh merges, welds and subdivides the target, then projects onto the
 * result; that prepared target lives in one cache shared by all decals. The target is read under
 * the scene lock, while the slow preparation works on a copy. The child and geometry counts hide
 * the back surface while the decal is single-sided.
 */
#include "scene/annotations/DecalNode.h"

#include "geometry/BoundingBox.h"
#include "geometry/GeometryData.h"
#include "geometry/OptimizeMesh.h"
#include "geometry/SafeNormalize.h"
#include "geometry/decal/DecalMeshSubdivider.h"
#include "geometry/decal/DecalPreparedProjectors.h"
#include "geometry/decal/DecalProjector.h"
#include "materials/textures/TextureImpl.h"
#include "scene/Geometry.h"
#include "scene/GeometryDataTransfer.h"
#include "scene/Scene.h"
#include "scene/SceneMutex.h"
#include "scene/camera/Camera.h"
#include "scene/parameters/SceneLockGuard.h"
#include "scene/parameters/Vec3ParameterImpl.h"

#include "Exceptions.h"
#include "IColorParameter.h"
#include "IImage.h"
#include "IMaterial.h"
#include "IMaterialLayer.h"
#include "Loggers.h"
#include "ParameterIds.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <memory>
#include <new>

namespace {

bool IsFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The target prepared last, for every decal of every document.
Decal::PreparedProjectors g_preparedProjectors;

// The lock the target's reads take: none for a thread that holds the scene only shared (the viewport's drag, which
// must never wait), since such a thread may not ask for the exclusive hold.
ModificationLock* ReadLockOf(MeshNode& target)
{
    Scene* scene = target.GetScene();
    // A target outside a scene has no mutex to take, so it is read without a lock.
    if (!scene)
        return nullptr;
    SceneMutex& mutex = scene->GetSceneMutex();
    return mutex.IsHeldSharedByCurrentThread() && !mutex.IsHeldByCurrentThread() ? nullptr : scene;
}

// Everything the prepared target is made of: what MergeInWorld reads, and the subdivision's edge length. The
// caller holds the scene lock. sVertex is six floats without padding, so its bytes are its value.
uint64_t PreparedTargetKey(MeshNode& target, const glm::mat4& world, const glm::mat4& inverseWorld, float maximumEdge)
{
    Decal::PreparationKey key;
    key.Add(&world, sizeof(world));
    key.Add(&inverseWorld, sizeof(inverseWorld));
    key.Add(&maximumEdge, sizeof(maximumEdge));
    for (size_t index = 0; index < target.GetGeometryImplCount(); ++index) {
        Geometry* geometry = target.GetGeometryImpl(index);
        // Validity belongs in the key because MergeInWorld leaves out a geometry whose indices are
        // not valid.
        const bool valid = geometry->HasValidIndices();
        key.Add(&valid, sizeof(valid));
        key.AddList(geometry->Vertices());
        key.AddList(geometry->Indices());
    }
    return key.Get();
}

} // namespace

IScalarParameter* DecalNodeScale::GetScaleParameter()
{
    return m_pScale;
}

// DecalNodeScale gets the address of m_decalScale before that member is constructed, since base
// classes come first. That works because its constructor merely stores the pointer; it must not
// use the parameter there.
DecalNode::DecalNode(const QString& name, Scene* scene)
    : MeshNode(name, scene), DecalNodeScale(&m_decalScale),
      m_decalScale(1.0f, 0.001f, 1000.0f, 3, ParameterIds::DecalScale, this),
      m_angle(0.0f, -180.0f, 180.0f, 1, ParameterIds::DecalAngle, this),
      m_offset(0.025f, 0.0f, FLT_MAX, 3, ParameterIds::DecalOffset, this),
      m_levelOfDetail(8.0f, 1.0f, 32.0f, 0, ParameterIds::DecalLevelOfDetail, this),
      m_doubleSided(false, ParameterIds::DecalDoubleSided, this)
{
    // The decal's coordinates are its parent's: its own transform stays the identity.
    static_cast<Vec3ParameterImpl*>(Node::GetPositionParameter())->SetVisible(false);
    static_cast<Vec3ParameterImpl*>(Node::GetRotationParameter())->SetVisible(false);
    static_cast<Vec3ParameterImpl*>(Node::GetScaleParameter())->SetVisible(false);
}

DecalNode::~DecalNode() = default;

eSceneElementType DecalNode::GetType()
{
    return SceneElementDecalNode;
}

// Takes the hidden geometries off the base class's count. A single-sided decal holding two
// geometries reports 2 - 1 = 1 fewer; a mask without geometries needs no correction.
size_t DecalNode::GetChildCount(eSceneElementType mask) const
{
    const size_t all = MeshNode::GetChildCount(mask);
    if (!(mask & SceneElementGeometry))
        return all;
    return all - (GetGeometryImplCount() - CountedGeometries());
}

// Steps over the hidden geometries, which relies on the base class listing geometries before other
// children. With two held and one counted, index 0 stays the front surface and index 1 becomes 2,
// the first child after the geometries. It has to agree with GetChildCount.
ISceneElement* DecalNode::GetChild(size_t index, eSceneElementType mask) const
{
    if ((mask & SceneElementGeometry) && index >= CountedGeometries())
        index += GetGeometryImplCount() - CountedGeometries();
    return MeshNode::GetChild(index, mask);
}

size_t DecalNode::GetGeometryCount()
{
    return CountedGeometries();
}

IScalarParameter* DecalNode::GetAngleParameter()
{
    return &m_angle;
}

IScalarParameter* DecalNode::GetOffsetParameter()
{
    return &m_offset;
}

IScalarParameter* DecalNode::GetLevelOfDetailParameter()
{
    return &m_levelOfDetail;
}

IBooleanParameter* DecalNode::GetDoubleSidedParameter()
{
    return &m_doubleSided;
}

void DecalNode::OnParameterChanged(int id)
{
    switch (id) {
    case ParameterIds::DecalScale:
    case ParameterIds::DecalAngle:
    case ParameterIds::DecalOffset:
    case ParameterIds::DecalLevelOfDetail:
        Reproject();
        break;
    // No projection is needed here, because Reproject fills the back surface even while it is
    // hidden.
    case ParameterIds::DecalDoubleSided: {
        // The back surface joins or leaves ray casting with the count.
        SceneLockGuard lock(GetScene(), SceneModificationGeometry);
        RebuildRayTracingInstance();
        // Released before the notification, so that its receivers do not run under this guard's
        // lock.
        lock.Release();
        GetScene()->NotifyNodeChanged(this, NodeChangedDecalProjection);
        break;
    }
    default:
        MeshNode::OnParameterChanged(id);
        break;
    }
}

const glm::vec3& DecalNode::GetPosition() const
{
    return m_position;
}

const glm::vec3& DecalNode::GetDirection() const
{
    return m_direction;
}

void DecalNode::SetPosition(const glm::vec3& position)
{
    m_position = position;
}

void DecalNode::SetDirection(const glm::vec3& direction)
{
    m_direction = direction;
}

glm::vec3 DecalNode::GetWorldPosition()
{
    return glm::vec3(ParentWorldMatrix() * glm::vec4(m_position, 1.0f));
}

// A normal goes to the world by the inverse transpose, which keeps it perpendicular to the surface
// when the parent is scaled unevenly; the plain matrix would tilt it.
glm::vec3 DecalNode::GetWorldDirection()
{
    return SafeNormalize(glm::transpose(glm::mat3(ParentInverseWorldMatrix())) * m_direction);
}

// The conversion uses the parent of the moment, so the node has to be attached first; without a
// parent the world point is stored unchanged.
void DecalNode::SetWorldPosition(const glm::vec3& position)
{
    m_position = glm::vec3(ParentInverseWorldMatrix() * glm::vec4(position, 1.0f));
}

// Undoes GetWorldDirection: the transpose of the world matrix is the inverse of the inverse
// transpose, and normalizing removes the length that scaling leaves.
void DecalNode::SetWorldDirection(const glm::vec3& direction)
{
    m_direction = SafeNormalize(glm::transpose(glm::mat3(ParentWorldMatrix())) * direction);
}

// A missing geometry, material, layer or texture leaves the picture null, and DecalPictureSize
// then answers 10 x 10. A 400 x 200 picture at scale 2 gives (10, 5) * 2 = (20, 10).
glm::vec2 DecalNode::GetProjectedSize()
{
    const IImage* picture = nullptr;
    IMaterial* material = CountedGeometries() > 0 ? GetGeometryImpl(0)->GetMaterial() : nullptr;
    IMaterialLayer* layer = material && material->GetLayerCount() > 0 ? material->GetLayer(0) : nullptr;
    if (layer) {
        if (auto* texture = dynamic_cast<TextureImpl*>(layer->GetDiffuseColorParameter()->GetTexture()))
            picture = texture->GetSourceImage().get();
    }
    return DecalPictureSize(picture) * m_decalScale.GetValue();
}

sGeometryData DecalNode::MergeInWorld(MeshNode& target)
{
    const glm::mat4 world = target.GetWorldMatrix();
    const glm::mat4 inverseWorld = target.GetInverseWorldMatrix();
    sGeometryData merged;
    // BuildDecalMesh calls this with its own guard still held, so the same thread may take the
    // lock a second time here.
    SceneLockGuard lock(ReadLockOf(target), SceneModificationReadOnly);
    const glm::mat3 normalMatrix = glm::transpose(glm::mat3(inverseWorld));
    size_t vertexCount = 0;
    size_t indexCount = 0;
    for (size_t index = 0; index < target.GetGeometryImplCount(); ++index) {
        vertexCount += target.GetGeometryImpl(index)->Vertices().size();
        indexCount += target.GetGeometryImpl(index)->Indices().size();
    }
    // The counts include geometries that are skipped below, so the reserved room is an upper
    // bound.
    merged.vertices.reserve(vertexCount);
    merged.indices.reserve(indexCount);
    for (size_t index = 0; index < target.GetGeometryImplCount(); ++index) {
        Geometry* geometry = target.GetGeometryImpl(index);
        // Skipped before its vertices are appended, so an invalid geometry leaves no trace in the
        // merged lists.
        if (!geometry->HasValidIndices())
            continue;
        const std::vector<sVertex>& vertices = geometry->Vertices();
        const std::vector<uint32_t>& indices = geometry->Indices();
        // Taken before this geometry's vertices are added, as the shift for its indices: after a
        // first geometry of 4 vertices, index 0 of the second becomes 4.
        const auto base = uint32_t(merged.vertices.size());
        for (const sVertex& vertex : vertices) {
            merged.vertices.push_back({glm::vec3(world * glm::vec4(vertex.position, 1.0f)),
                                       SafeNormalize(normalMatrix * vertex.normal)});
        }
        // An incomplete triangle at the end is ignored: 7 indices give two triangles.
        for (size_t corner = 0; corner + 2 < indices.size(); corner += 3) {
            const uint32_t a = indices[corner], b = indices[corner + 1], c = indices[corner + 2];
            // A non-finite corner would poison the subdivision and the hit search.
            if (!IsFinite(merged.vertices[base + a].position) || !IsFinite(merged.vertices[base + b].position) ||
                !IsFinite(merged.vertices[base + c].position))
                continue;
            // Only the triangle is dropped above; its vertices stay in the list, so the indices of
            // the others remain right.
            merged.indices.insert(merged.indices.end(), {base + a, base + b, base + c});
        }
    }
    return merged;
}

// Runs in four steps: find or prepare the target in world coordinates, project onto it, carry both
// surfaces back into the target's coordinates, and append them to out. The outputs are written
// last, so a failure at an earlier step leaves them as they were.
bool DecalNode::BuildDecalMesh(sGeometryData out[2], glm::vec3& hitPoint, glm::vec3& hitNormal, MeshNode* target,
                               const glm::vec3& p0, const glm::vec3& p1, float offset, const glm::vec2& size,
                               float angle, float levelOfDetail)
{
    // The level of detail divides the decal's size below, so zero must not get through; the
    // negated comparison refuses NaN too.
    if (!target || !std::isfinite(levelOfDetail) || !(levelOfDetail > 0.0f))
        return false;
    // One hold covers the matrices, the key and the merge, so that the key describes the same
    // geometry that gets merged.
    SceneLockGuard readLock(ReadLockOf(*target), SceneModificationReadOnly);
    const glm::mat4 world = target->GetWorldMatrix();
    const glm::mat4 inverseWorld = target->GetInverseWorldMatrix();

    const sBoundingBox box = Carry(target->GetGeometryBoundingBox(), world);
    const glm::vec3 extent = IsEmpty(box) ? glm::vec3(0.0f) : box.max - box.min;
    // A box grown by an infinite corner (left out of the merge) tells nothing of the target's size either.
    const float targetEdge = IsFinite(extent) ? std::max({extent.x, extent.y, extent.z}) * 0.03125f : 0.0f;
    // The longer length wins, so a fine level of detail cannot split a large target below 1/32 of
    // its extent. Extent 64, size 10 and level 8 give max(2, 1.25) = 2; with extent 16 it is
    // max(0.5, 1.25) = 1.25.
    const float maximumEdge = std::max(targetEdge, std::max(size.x, size.y) / levelOfDetail);

    // The angle, the offset and the segment only steer the projection: a target prepared with the same
    // geometries, matrices and edge length is projected onto again.
    const uint64_t key = PreparedTargetKey(*target, world, inverseWorld, maximumEdge);
    // The projector is owned by this call until keepOnExit hands it back, so no other thread
    // projects with it meanwhile. Null means that the target has to be prepared.
    std::unique_ptr<Decal::Projector> projector = g_preparedProjectors.Take(key);
    sGeometryData merged;
    if (!projector)
        merged = MergeInWorld(*target);
    // The rest works on the copy.
    readLock.Release();
    if (!projector) {
        OptimizeMesh(merged, false);
        // A huge target subdivided for a tiny decal may need more than the usual cap, but never without bound.
        Decal::sSubdivisionLimits limits;
        // 3,000,000 merged indices are 1,000,000 triangles, which makes the cap at least
        // 2,000,000.
        limits.maximumTriangleCount = std::max(limits.maximumTriangleCount, merged.indices.size() / 3 * 2);
        Decal::MeshSubdivider subdivider(maximumEdge, limits);
        // Leaving here keeps nothing: the projector is still null and keepOnExit does not exist
        // yet.
        if (!subdivider.AddWeldedTriangles(merged.vertices, merged.indices)) {
            LogWarning() << QStringLiteral("Decal projection stopped: more than %1 triangles after subdivision")
                                .arg(limits.maximumTriangleCount);
            return false;
        }
        // The merged copy is not read again; emptying it frees its memory before the projector is
        // built.
        merged = sGeometryData();
        std::vector<sVertex> vertices;
        std::vector<uint32_t> indices;
        subdivider.TakeOutput(vertices, indices);
        projector = std::make_unique<Decal::Projector>();
        projector->SetMesh(std::move(vertices), std::move(indices));
    }
    // Kept again on every way out, the projection's results with it until the next one replaces them; not when an
    // exception leaves the projection halfway, with its working state as it was then.
    struct sKeepOnExit
    {
        uint64_t key;
        // A reference is enough because keepOnExit is declared after the projector and therefore
        // destroyed before it.
        std::unique_ptr<Decal::Projector>& projector;
        int exceptionsBefore = std::uncaught_exceptions();
        ~sKeepOnExit()
        {
            // Compared with the count at the start instead of zero, so that a call made while
            // another exception is already unwinding still counts as a normal exit.
            if (std::uncaught_exceptions() == exceptionsBefore)
                g_preparedProjectors.Keep(key, std::move(projector));
        }
    } keepOnExit{key, projector};
    // The third component carries the angle, with its sign turned. It is set on each call, since a
    // projector from the cache still holds the previous decal's values.
    projector->size = glm::vec3(size.x, size.y, -angle);
    // A miss still returns the projector to the cache, because the prepared target stays valid for
    // another segment.
    if (!projector->Project(p0, p1, offset))
        return false;

    // Both surfaces back in the target's coordinates; an offset too large for the target gives no finite point.
    sGeometryData parts[2];
    // The way back for normals is the transpose of the world matrix, the reverse of the inverse
    // transpose in MergeInWorld.
    const glm::mat3 normalMatrix = glm::transpose(glm::mat3(world));
    const std::vector<Decal::Vertex>* partVertices[2] = {&projector->GetFirstVertices(),
                                                         &projector->GetSecondVertices()};
    const std::vector<uint32_t>* partIndices[2] = {&projector->GetFirstIndices(), &projector->GetSecondIndices()};
    for (int part = 0; part < 2; ++part) {
        parts[part].indices = *partIndices[part];
        parts[part].vertices.reserve(partVertices[part]->size());
        parts[part].uvSets[0].reserve(partVertices[part]->size());
        for (const Decal::Vertex& vertex : *partVertices[part]) {
            const glm::vec3 position(inverseWorld * glm::vec4(vertex.position, 1.0f));
            if (!IsFinite(vertex.position) || !IsFinite(position)) {
                LogWarning() << QStringLiteral("Decal projection refused: non-finite positions");
                return false;
            }
            parts[part].vertices.push_back({position, SafeNormalize(normalMatrix * vertex.normal)});
            // The projector's v runs the other way from the stored one: 0.25 becomes 0.75.
            parts[part].uvSets[0].push_back(glm::vec2(vertex.uv.x, 1.0f - vertex.uv.y));
        }
    }
    // Reached once both parts have passed the finite check, so a bad back surface cannot leave a
    // front surface behind in out.
    for (int part = 0; part < 2; ++part) {
        out[part].indices.insert(out[part].indices.end(), parts[part].indices.begin(), parts[part].indices.end());
        out[part].vertices.insert(out[part].vertices.end(), parts[part].vertices.begin(), parts[part].vertices.end());
        out[part].uvSets[0].insert(out[part].uvSets[0].end(), parts[part].uvSets[0].begin(),
                                   parts[part].uvSets[0].end());
    }
    // Read before the return, when keepOnExit moves the projector away.
    hitPoint = projector->GetAnchor();
    hitNormal = projector->GetAnchorNormal();
    return true;
}

// The cache is shared, so this affects every decal; the next projection prepares its target
// afresh.
void DecalNode::ForgetPreparedTarget()
{
    g_preparedProjectors.Clear();
}

MeshNode* DecalNode::ParentMeshNode() const
{
    auto* parent = qobject_cast<Node*>(GetParent(SceneElementAllNodes));
    // The cast is static, so IsMeshNode has to be asked first.
    return parent && parent->IsMeshNode() ? static_cast<MeshNode*>(parent) : nullptr;
}

size_t DecalNode::CountedGeometries() const
{
    // The minimum covers a node not yet filled: without geometries it counts 0 even when
    // double-sided.
    return std::min(GetGeometryImplCount(), size_t(m_doubleSided.GetValue() ? 2 : 1));
}

glm::mat4 DecalNode::ParentWorldMatrix() const
{
    auto* parent = qobject_cast<Node*>(GetParent(SceneElementAllNodes));
    return parent ? parent->GetWorldMatrix() : glm::mat4(1.0f);
}

glm::mat4 DecalNode::ParentInverseWorldMatrix() const
{
    auto* parent = qobject_cast<Node*>(GetParent(SceneElementAllNodes));
    return parent ? parent->GetInverseWorldMatrix() : glm::mat4(1.0f);
}

// The new hit point and normal are discarded, so the stored anchor does not drift over repeated
// edits.
void DecalNode::Reproject()
{
    MeshNode* target = ParentMeshNode();
    if (!target)
        return;
    SceneLockGuard lock(GetScene(), SceneModificationGeometry);
    const glm::vec3 anchor = GetWorldPosition();
    const glm::vec3 direction = GetWorldDirection();
    // Half the segment's length, tied to the far plane to follow the scene's scale: a far plane of
    // 10000 gives 0.01 to either side of the anchor along its normal.
    const float reach = GetScene()->GetCameraImpl().GetFarZParameter()->GetValue() * 1e-6f;
    sGeometryData surfaces[2];
    glm::vec3 hitPoint(0.0f), hitNormal(0.0f);
    // Running out of memory and the program's own exceptions end in a log line, before either
    // geometry is touched; other exceptions pass through.
    try {
        if (!BuildDecalMesh(surfaces, hitPoint, hitNormal, target, anchor - reach * direction,
                            anchor + reach * direction, m_offset.GetValue(), GetProjectedSize(), m_angle.GetValue(),
                            m_levelOfDetail.GetValue()))
            return;
    } catch (const std::bad_alloc&) {
        LogWarning() << QStringLiteral("Decal projection failed: %1").arg(QStringLiteral("out of memory"));
        return;
    } catch (const Exception& exception) {
        LogWarning() << QStringLiteral("Decal projection failed: %1").arg(exception.GetErrorText());
        return;
    }
    // Goes by the geometries held, not those counted, so that the hidden back surface is current
    // when double-sided is switched on.
    for (size_t index = 0; index < std::min<size_t>(2, GetGeometryImplCount()); ++index)
        ApplyGeometryData(surfaces[index], GetGeometryImpl(index));
}

glm::vec2 DecalPictureSize(const IImage* image)
{
    // A side of zero or less is treated like no picture, which also keeps the divisions below from
    // dividing by zero.
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return glm::vec2(10.0f);
    const float width = float(image->GetWidth());
    const float height = float(image->GetHeight());
    // 400 x 200 gives (10, 5), 200 x 400 gives (5, 10), and a square takes the second formula with
    // (10, 10).
    if (height < width)
        return glm::vec2(10.0f, 10.0f * height / width);
    return glm::vec2(10.0f * width / height, 10.0f);
}
